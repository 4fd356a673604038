/*
 * Checks the text upload window as a signed-in shell opens it, finding its widgets by object name
 * with child<> and comparing their state. The cases cover the title field cutting typed text
 * without splitting a character, and the upload button refusing blank or oversized text while the
 * counter label tracks length. They also cover Escape closing the window so that reopening starts
 * fresh, and a server refusal keeping the window, title and text until a retry succeeds and closes
 * it.
 */
#include "shellfixture.h"

#include "views/upload/textuploadwindow.h"
#include "widgetlookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

class TestTextUploadWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The cap is 20 UTF-16 units. 21 'a' keeps 20. The emoji takes two units, so 19 'a' plus the
    // emoji is 21 units; the emoji is dropped whole, leaving 19. The emoji plus 18 'a' is exactly
    // 20 units and stays intact.
    void titleIsCutOnACharacter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("21 ASCII") << QString(21, QLatin1Char('a')) << QString(20, QLatin1Char('a'));
        QTest::newRow("emoji across the limit")
            << QString(19, QLatin1Char('a')) + QString::fromUtf8("😀") << QString(19, QLatin1Char('a'));
        QTest::newRow("emoji inside") << QString::fromUtf8("😀") + QString(18, QLatin1Char('a'))
                                      << QString::fromUtf8("😀") + QString(18, QLatin1Char('a'));
    }
    void titleIsCutOnACharacter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        ShellFixture f;
        f.signIn();
        f.shell->openTextUpload();
        // Reading the text straight back shows the cut happens in the field as it is set, not
        // later at upload.
        child<QLineEdit>(f.shell->textUpload(), "titleField")->setText(typed);
        QCOMPARE(child<QLineEdit>(f.shell->textUpload(), "titleField")->text(), kept);
    }

    void blankTextIsRefusedAndTheCounterCounts()
    {
        ShellFixture f;
        f.signIn();
        // Space, newline and tab only: whitespace alone counts as blank, so the button starts
        // disabled.
        f.shell->openTextUpload(QStringLiteral(" \n\t "));
        TextUploadWindow *w = f.shell->textUpload();
        QCOMPARE(w->windowTitle(), QStringLiteral("텍스트 업로드"));
        QVERIFY(!child<QPushButton>(w, "uploadButton")->isEnabled());
        child<QPlainTextEdit>(w, "textEdit")->setPlainText(QStringLiteral("메모"));
        QVERIFY(child<QPushButton>(w, "uploadButton")->isEnabled());
        // "메모" is two characters. The limit is shown with a thousands separator.
        QCOMPARE(child<QLabel>(w, "counterLabel")->text(), QStringLiteral("2 / 65,536"));
        // One character over the 65,536 limit disables the button again.
        child<QPlainTextEdit>(w, "textEdit")->setPlainText(QString(65'537, QLatin1Char('x')));
        QVERIFY(!child<QPushButton>(w, "uploadButton")->isEnabled());
        // counterText is static, so the over-limit label is checked without a window.
        QCOMPARE(TextUploadWindow::counterText(65'537), QStringLiteral("65,537 / 65,536"));
        // Escape closes it; shown again it starts afresh.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        // The same window object is reused, and the passed text replaces what was there before
        // Escape.
        f.shell->openTextUpload(QStringLiteral("new"));
        QCOMPARE(child<QPlainTextEdit>(w, "textEdit")->toPlainText(), QStringLiteral("new"));
    }

    void aRefusalKeepsTheWindowAndTheText()
    {
        ShellFixture f;
        // A plan whose active cards are used up.
        f.up.backend.server.on(
            "GET", QStringLiteral("/rest/v1/tier_policies"),
            FakeResponse::json(
                200, BoardFixtures::policyRow(QStringLiteral("free"), 0, QJsonArray {3, 24}, 3, 50, QJsonArray {"*"})));
        f.signIn();
        f.shell->openTextUpload(QStringLiteral("잊으면 안 되는 메모"));
        TextUploadWindow *w = f.shell->textUpload();
        child<QLineEdit>(w, "titleField")->setText(QStringLiteral("메모"));
        QTest::mouseClick(child<QPushButton>(w, "uploadButton"), Qt::LeftButton);
        // The refusal arrives asynchronously, so the error label is polled until it fills.
        QTRY_VERIFY(!child<QLabel>(w, "errorLabel")->text().isEmpty());
        QVERIFY(w->isVisible());
        QVERIFY(child<QLabel>(w, "errorLabel")->isVisible());
        QCOMPARE(child<QPlainTextEdit>(w, "textEdit")->toPlainText(), QStringLiteral("잊으면 안 되는 메모"));
        QCOMPARE(child<QLineEdit>(w, "titleField")->text(), QStringLiteral("메모"));
        // The window shows the same message the node model holds, not a separate one.
        QCOMPARE(f.nodes.errorMessageText(), child<QLabel>(w, "errorLabel")->text());
        // The refused upload never reached the card insert endpoint.
        QCOMPARE(f.up.cardInserts().size(), 0);

        // With room again the same text goes up and the window closes.
        f.up.backend.server.on(
            "GET", QStringLiteral("/rest/v1/tier_policies"),
            FakeResponse::json(
                200, BoardFixtures::policyRow(QStringLiteral("free"), 3, QJsonArray {3, 24}, 3, 50, QJsonArray {"*"})));
        // Same window, same text and title: only the policy route has changed before this second
        // click.
        QTest::mouseClick(child<QPushButton>(w, "uploadButton"), Qt::LeftButton);
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(f.up.cardInserts().size(), 1);
        // The title typed before the refusal is the one sent with the card.
        QCOMPARE(f.up.cardInserts().first().json()[QLatin1String("title")].toString(), QStringLiteral("메모"));
    }
};

QTEST_MAIN(TestTextUploadWindow)
#include "tst_textuploadwindow.moc"
