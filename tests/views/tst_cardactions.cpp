/*
 * Tests the PIN confirmation sheet, the action presenters and the node edit form against
 * ShellFixture's fake backend. SheetFixture signs in, shows a host widget and opens a
 * PinConfirmSheet on it. Every resultReady is collected into a list, so tests read outcomes from
 * that list and from the count of POSTs to the verify RPC. Each test sets the server's answers.
 * Held-back answers keep the sheet verifying until releaseHeld(). The edit form tests build
 * NodeEditForm alone and check the title cut at twenty UTF-16 units and when Save is enabled.
 */
#include "shellfixture.h"

#include "views/cards/actionpresenters.h"
#include "views/cards/nodeeditform.h"
#include "views/cards/pinconfirmsheet.h"
#include "views/design/pinfield.h"

#include "board/nodeactionmodel.h"
#include "board/pinconfirmresult.h"
#include "widgetlookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Lets PinConfirmResult be held in a QVariant, as Qt's meta-type system needs for this type.
Q_DECLARE_METATYPE(PinConfirmResult)

namespace {

// Path of the verify RPC; tests count POSTs to it to learn how many verifications the sheet sent.
const QString kVerify = QStringLiteral("/rest/v1/rpc/verify_user_pin");

struct SheetFixture : ShellFixture {
    QWidget host;
    std::unique_ptr<PinConfirmSheet> sheet;
    QList<PinConfirmResult> results;
    SheetFixture()
    {
        signIn();
        host.show();
        sheet = std::make_unique<PinConfirmSheet>(session.auth(), &host);
        // Results are appended in order. An empty list means the sheet has not finished, and a
        // size of one means exactly one outcome was reported.
        QObject::connect(sheet.get(), &PinConfirmSheet::resultReady,
                         [this](const PinConfirmResult &r) { results.append(r); });
        sheet->open();
    }
};

}  // namespace

class TestCardActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fourthDigitVerifiesOnce()
    {
        SheetFixture f;
        // The answer is held back, so the request stays open and the sheet stays verifying while
        // the rest of the test presses keys at it.
        f.up.backend.server.on(
            "POST", kVerify,
            FakeResponse::json(200, QByteArray(R"({"success":false,"code":"invalid_pin","remaining_attempts":3})"))
                .heldBack());
        // With no digits typed, the confirm button starts disabled.
        QVERIFY(!child<QPushButton>(f.sheet.get(), "confirmButton")->isEnabled());
        QTest::keyClicks(child<PinField>(f.sheet.get(), "pinField"), QStringLiteral("123"));
        QCOMPARE(f.up.backend.server.countOf("POST", kVerify), 0);
        QTest::keyClick(child<PinField>(f.sheet.get(), "pinField"), Qt::Key_Return);  // three digits: nothing
        // The fourth digit alone starts verification; neither Return nor submit() is needed.
        QTest::keyClicks(child<PinField>(f.sheet.get(), "pinField"), QStringLiteral("4"));
        QTRY_COMPARE(f.up.backend.server.countOf("POST", kVerify), 1);
        // While the request is open, both the field and Cancel are disabled.
        QVERIFY(!child<PinField>(f.sheet.get(), "pinField")->isEnabled()
                && !child<QPushButton>(f.sheet.get(), "cancelButton")->isEnabled());
        // Return, submit() and Escape during verification must neither send a second request nor
        // emit a result.
        QTest::keyClick(child<PinField>(f.sheet.get(), "pinField"), Qt::Key_Return);
        f.sheet->submit();
        // Escape does nothing while verifying.
        QTest::keyClick(f.sheet.get(), Qt::Key_Escape);
        QVERIFY(f.results.isEmpty());
        // One pass of the event loop lets any queued second request go out before the count is
        // checked.
        QTest::qWait(0);
        QCOMPARE(f.up.backend.server.countOf("POST", kVerify), 1);
        // Releasing the held wrong-PIN answer ends verification, and the field comes back enabled.
        f.releaseHeld();
        QTRY_VERIFY(child<PinField>(f.sheet.get(), "pinField")->isEnabled());
    }

    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("result");  // -1: none, the sheet stays
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("message");
        QTest::newRow("verified") << QByteArray(R"({"success":true})") << int(PinConfirmResult::Kind::Confirmed)
                                  << qint64(0) << QString();
        QTest::newRow("locked, minutes given")
            << QByteArray(R"({"success":false,"code":"pin_locked","remaining_minutes":5})")
            << int(PinConfirmResult::Kind::Locked) << qint64(5) << QString();
        // Without remaining_minutes, a lock is reported as 30 minutes.
        QTest::newRow("locked, no minutes") << QByteArray(R"({"success":false,"code":"pin_locked"})")
                                            << int(PinConfirmResult::Kind::Locked) << qint64(30) << QString();
        // Wrong and unknown answers leave the sheet open with a status message instead of a
        // result; the wrong-PIN message takes its count from remaining_attempts, here 2.
        QTest::newRow("wrong") << QByteArray(R"({"success":false,"code":"invalid_pin","remaining_attempts":2})") << -1
                               << qint64(0) << QStringLiteral("잘못된 PIN입니다. 2번의 기회가 남았습니다.");
        QTest::newRow("unknown code") << QByteArray(R"({"success":false,"code":"odd"})") << -1 << qint64(0)
                                      << QStringLiteral("PIN 확인에 실패했습니다. 다시 시도해주세요.");
    }
    void outcomes()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, result);
        QFETCH(qint64, minutes);
        QFETCH(QString, message);
        SheetFixture f;
        f.up.backend.server.on("POST", kVerify, FakeResponse::json(200, answer));
        QTest::keyClicks(child<PinField>(f.sheet.get(), "pinField"), QStringLiteral("1234"));
        // The field is enabled again once any answer has been handled, so this wait fits every
        // row.
        QTRY_VERIFY(child<PinField>(f.sheet.get(), "pinField")->isEnabled());
        if (result < 0) {
            QVERIFY(f.results.isEmpty());
            // After a refused PIN the field is emptied and gets focus back for another try, and
            // emptying it does not start a new verification.
            QVERIFY(child<PinField>(f.sheet.get(), "pinField")->text().isEmpty());
            QCOMPARE(f.sheet->focusWidget(), child<PinField>(f.sheet.get(), "pinField"));
            QCOMPARE(child<QLabel>(f.sheet.get(), "statusLabel")->text(), message);
            QCOMPARE(f.up.backend.server.countOf("POST", kVerify), 1);  // clearing the field sends nothing
        } else {
            QCOMPARE(f.results.size(), 1);
            QCOMPARE(int(f.results[0].kind), result);
            QCOMPARE(f.results[0].remainingMinutes, minutes);
        }
    }

    void escapeCancelsWhileIdle()
    {
        SheetFixture f;
        QTest::keyClick(f.sheet.get(), Qt::Key_Escape);
        QCOMPARE(f.results.size(), 1);
        QCOMPARE(f.results[0].kind, PinConfirmResult::Kind::Cancelled);
    }

    // At the active-card limit, three of three, a reactivation request shows a one-button notice
    // through the dialogs and opens no PIN sheet.
    void reactivationAtTheLimitShowsTheNoticeOnly()
    {
        ShellFixture f;
        f.signIn();
        QWidget host;
        NodeActionModel actions(&f.nodes, &f.session);
        ActionPresenters presenters(&actions, &f.session, &f.dialogs, &host, ActionPresenters::Editing::InSheet);
        // The limits are copied from the store and only the two counts are changed, so every other
        // limit stays as loaded.
        TierLimits full = f.nodes.limits();
        full.maxActiveNodes = 3;
        full.currentActiveNodes = 3;
        f.nodes.setLimits(full);
        const NodeVM node(BoardFixtures::card(BoardFixtures::cardRow("e")), f.up.clock.now());
        actions.requestReactivate(node);
        QVERIFY(!host.findChild<PinConfirmSheet *>(QStringLiteral("pinSheet")));
        QCOMPARE(f.dialogs.questions.size(), 1);
        QCOMPARE(f.dialogs.questions[0].title, QStringLiteral("재활성화할 수 없어요"));
        QCOMPARE(f.dialogs.questions[0].text,
                 QStringLiteral("활성 파일 한도에 도달했습니다 (3/3). 재활성화하려면 다른 파일을 삭제하세요."));
        QCOMPARE(f.dialogs.questions[0].buttons, QStringList {"확인"});
        QVERIFY(!actions.notice());  // the "확인" closed it
    }

    // Escape on the first PIN sheet cancels the whole edit and leaves no PIN request, edit, notice
    // or busy state. A second edit with a verified PIN then opens the edit sheet with the card's
    // text.
    void editGoesThroughThePinAndCancelLeavesTheRest()
    {
        ShellFixture f;
        f.signIn();
        QWidget host;
        host.show();
        NodeActionModel actions(&f.nodes, &f.session);
        ActionPresenters presenters(&actions, &f.session, &f.dialogs, &host, ActionPresenters::Editing::InSheet);
        const NodeVM node(BoardFixtures::card(BoardFixtures::cardRow("t")), f.up.clock.now());
        actions.requestEdit(node);
        QVERIFY(child<PinConfirmSheet>(&host, "pinSheet")->isVisible());
        QTest::keyClick(child<PinConfirmSheet>(&host, "pinSheet"), Qt::Key_Escape);
        QVERIFY(!actions.pinRequest());
        QVERIFY(!actions.editing() && !actions.notice() && !actions.isBusy());
        // The sheet is not removed the moment Escape is handled, so its absence is awaited.
        QTRY_VERIFY(!host.findChild<PinConfirmSheet *>(QStringLiteral("pinSheet")));

        f.up.backend.server.on("POST", kVerify, FakeResponse::json(200, QByteArray(R"({"success":true})")));
        actions.requestEdit(node);
        QTest::keyClicks(child<PinField>(child<PinConfirmSheet>(&host, "pinSheet"), "pinField"),
                         QStringLiteral("1234"));
        // The edit state arrives only after the server's verify answer, so it is awaited.
        QTRY_VERIFY(actions.editing().has_value());
        QVERIFY(child<QDialog>(&host, "editSheet")->isVisible());
        auto *form = child<QDialog>(&host, "editSheet")->findChild<NodeEditForm *>();
        QVERIFY(form);
        // The accessible name of the text box is what tells a text card's form from a file card's
        // here.
        QCOMPARE(child<QPlainTextEdit>(form, "textEdit")->accessibleName(),
                 QStringLiteral("내용"));  // a text card's form
        QCOMPARE(child<QPlainTextEdit>(form, "textEdit")->toPlainText(), QStringLiteral("note t"));
    }

    void editFormTitleAndSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Thirty ASCII letters are cut to the first twenty.
        QTest::newRow("30 ASCII") << QString(30, QLatin1Char('a')) << QString(20, QLatin1Char('a'));
        // A character of two UTF-16 units at positions 20 and 21 does not fit: 19 units stay.
        QTest::newRow("emoji at the cut") << QString(19, QLatin1Char('a')) + QString::fromUtf8("😀")
                + QStringLiteral("b") << QString(19, QLatin1Char('a'));
        QTest::newRow("short") << QStringLiteral("제목") << QStringLiteral("제목");
    }
    void editFormTitleAndSave()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // A file form in a sheet with an empty title and memo; only the title field and its
        // counter are checked.
        NodeEditForm form(NodeEditForm::Content::File, NodeEditForm::Placement::Sheet, QString(), QString());
        form.titleField()->setText(typed);
        QCOMPARE(form.titleField()->text(), kept);
        // The counter shows kept UTF-16 units out of 20, for example 19/20 in the emoji row.
        QCOMPARE(child<QLabel>(&form, "counterLabel")->text(), QStringLiteral("%1/20").arg(kept.size()));
    }

    void editFormSaveRules()
    {
        // A title of spaces alone keeps Save disabled.
        NodeEditForm file(NodeEditForm::Content::File, NodeEditForm::Placement::Sheet, QStringLiteral("  "), QString());
        QVERIFY(!child<QPushButton>(&file, "saveButton")->isEnabled());  // a blank title
        file.titleField()->setText(QStringLiteral("  name "));
        QVERIFY(child<QPushButton>(&file, "saveButton")->isEnabled());  // an empty memo is fine
        QCOMPARE(child<QPlainTextEdit>(&file, "textEdit")->placeholderText(),
                 QStringLiteral("파일에 대한 간단한 설명을 작성하세요"));
        QSignalSpy saved(&file, &NodeEditForm::saved);
        child<QPlainTextEdit>(&file, "textEdit")->setPlainText(QStringLiteral("memo\n"));
        child<QPushButton>(&file, "saveButton")->click();
        QCOMPARE(saved.count(), 1);
        // Saved values are trimmed: "  name " is sent as name and "memo\n" as memo.
        QCOMPARE(saved[0][0].toString(), QStringLiteral("name"));
        QCOMPARE(saved[0][1].toString(), QStringLiteral("memo"));

        // For a text card it is the body, not the title, that must not be blank: a body of a
        // space, a newline and a space keeps Save off.
        NodeEditForm text(NodeEditForm::Content::Text, NodeEditForm::Placement::Sheet, QStringLiteral("title"),
                          QStringLiteral(" \n "));
        QVERIFY(!child<QPushButton>(&text, "saveButton")->isEnabled());  // a blank text
        child<QPlainTextEdit>(&text, "textEdit")->setPlainText(QStringLiteral("body"));
        QVERIFY(child<QPushButton>(&text, "saveButton")->isEnabled());
    }
};

QTEST_MAIN(TestCardActions)
#include "tst_cardactions.moc"
