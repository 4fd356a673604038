/*
 * Checks the text card copy model against a fake clipboard that records each write and a fake
 * clock that runs scheduled calls only when advanced. Each test gets a fresh clock and model from
 * init. A successful copy writes the card's text, sets copiedNodeId and leaves one hide call
 * waiting 1.5 s on the clock. A newer copy restarts that wait, reset clears the id at once, and
 * deleting the model withdraws the waiting call. The last case writes through the real system
 * clipboard instead of the fake.
 */
#include "board/textcopymodel.h"
#include "platform/systemtextclipboard.h"

#include "boardfixtures.h"
#include "fakeclipboard.h"
#include "fakeclock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace BoardFixtures;

namespace {
// Builds a text card view model at the fixture time; lifeSecs sets its remaining life, so a
// negative value such as -10 gives a card that is already expired when the view model is built.
NodeVM textNode(const QString &id, const QString &text, qint64 lifeSecs = 3600)
{
    CardDTO c = card(cardRow(id, "text", 60, lifeSecs));
    c.content->text = text;
    return NodeVM(c, testNow());
}
}  // namespace

class TestTextCopy : public QObject {
    Q_OBJECT

    FakeClipboard clipboard;
    // Rebuilt in init so that each test starts at testNow with no pending calls.
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<TextCopyModel> model;

private Q_SLOTS:
    void init()
    {
        // The clipboard member lives across all tests, so its record of writes is emptied here
        // instead of being rebuilt.
        clipboard.written.clear();
        clock = std::make_unique<FakeClock>(testNow());
        // The model gets raw pointers to the clipboard and clock, so it is made after the new
        // clock.
        model = std::make_unique<TextCopyModel>(&clipboard, clock.get());
    }
    // Only the model is released here; the clock stays until the next init replaces it, so the
    // model never outlives the clock it points at.
    void cleanup() { model.reset(); }

    void copiesTheTextAndShowsFeedback()
    {
        QSignalSpy changed(model.get(), &TextCopyModel::copiedNodeIdChanged);
        QVERIFY(!model->copiedNodeId());
        // The text reaches the clipboard unchanged, with its newline and trailing space, so
        // nothing is trimmed on the way.
        QVERIFY(model->copy(textNode("t1", "hello\nworld ")));
        QCOMPARE(clipboard.written, QStringList {"hello\nworld "});
        QCOMPARE(model->copiedNodeId(), std::optional<QString>("t1"));
        QVERIFY(model->isShowingFeedback("t1"));
        // The single pending call is the scheduled hide of the feedback.
        QCOMPARE(clock->pendingCalls(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(TextCopyModel::feedbackText(), QStringLiteral("텍스트를 복사했어요."));
    }

    void feedbackEndsAfterOneAndAHalfSeconds()
    {
        QSignalSpy changed(model.get(), &TextCopyModel::copiedNodeIdChanged);
        QVERIFY(model->copy(textNode("t1", "x")));
        // At 1499 ms the hide has not fired; one more millisecond reaches the 1500 ms delay
        // exactly.
        clock->advance(1499);
        QCOMPARE(model->copiedNodeId(), std::optional<QString>("t1"));
        clock->advance(1);
        QVERIFY(!model->copiedNodeId());
        // Two notifications: one when the id is set, one when the hide clears it.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(clock->pendingCalls(), 0);
    }

    void copyingAgainRestartsTheFeedback()
    {
        QVERIFY(model->copy(textNode("t1", "x")));
        clock->advance(1000);
        // t2 is copied at 1000 ms, so its hide falls at 2500 ms; the first copy's hide at 1500 ms
        // must not clear t2, which the check at 2000 ms shows.
        QVERIFY(model->copy(textNode("t2", "y")));
        QCOMPARE(model->copiedNodeId(), std::optional<QString>("t2"));
        clock->advance(1000);  // 2 s after the first copy
        QCOMPARE(model->copiedNodeId(), std::optional<QString>("t2"));
        clock->advance(500);  // 1.5 s after the second
        QVERIFY(!model->copiedNodeId());

        // The same card twice: still set until 1.5 s after the second copy.
        QVERIFY(model->copy(textNode("t1", "x")));
        // Same card at 0 ms and 1400 ms: the hide moves to 2900 ms, so the id is still set at 2800
        // ms and gone at 2900 ms.
        clock->advance(1400);
        QVERIFY(model->copy(textNode("t1", "x")));
        clock->advance(1400);
        QCOMPARE(model->copiedNodeId(), std::optional<QString>("t1"));
        clock->advance(100);
        QVERIFY(!model->copiedNodeId());
        // Four successful copies, four writes: copying the same card again still writes again.
        QCOMPARE(clipboard.written.size(), 4);
    }

    void nothingIsCopiedFromCardsThatCannotBe_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("expired") << 0;
        QTest::newRow("file card") << 1;
        QTest::newRow("empty text") << 2;
        QTest::newRow("archived") << 3;
    }
    void nothingIsCopiedFromCardsThatCannotBe()
    {
        QFETCH(int, which);
        NodeVM node;
        if (which == 0) {
            // A life of -10 s makes the card expired at testNow.
            node = textNode("t", "x", -10);
        } else if (which == 1) {
            // A file card is refused even with text set, so the card's kind decides, not only
            // whether text exists.
            CardDTO c = card(cardRow("f", "file"));
            c.content->text = QStringLiteral("text");
            node = NodeVM(c, testNow());
        } else if (which == 2) {
            node = textNode("t", "");
        } else {
            // Inactive and archived at the fixture time.
            CardDTO c = card(cardRow("a"));
            c.isActive = false;
            c.archivedAt = pgTime(testNow());
            node = NodeVM(c, testNow());
        }
        // A successful copy first, so the checks below can show that a refused copy leaves the
        // earlier feedback in place instead of clearing it.
        QVERIFY(model->copy(textNode("before", "b")));
        clipboard.written.clear();
        QVERIFY(!model->copy(node));
        QVERIFY(clipboard.written.isEmpty());
        QCOMPARE(model->copiedNodeId(), std::optional<QString>("before"));
    }

    void resetClearsAtOnceAndTheCancelledHideDoesNothing()
    {
        QVERIFY(model->copy(textNode("t1", "x")));
        // The spy is made after the copy, so only signals from reset on are counted.
        QSignalSpy changed(model.get(), &TextCopyModel::copiedNodeIdChanged);
        model->reset();
        QVERIFY(!model->copiedNodeId());
        QCOMPARE(changed.size(), 1);
        // By 2000 ms the hide from the copy would have run; the count staying at 1 shows it
        // announces nothing after reset.
        clock->advance(2000);
        QCOMPARE(changed.size(), 1);
        model->reset();  // idle: nothing to announce
        QCOMPARE(changed.size(), 1);
    }

    // The hide waits on the model: once the model is gone, nothing of it
    // is left waiting on the clock.
    void aReleasedModelLeavesNothingWaiting()
    {
        // Made with new so that the exact moment of destruction is under the test's control.
        auto *m = new TextCopyModel(&clipboard, clock.get());
        QVERIFY(m->copy(textNode("t1", "x")));
        QCOMPARE(clock->pendingCalls(), 1);
        delete m;
        // Deleting the model takes its waiting hide off the clock, so the advance below has
        // nothing of the deleted model to run.
        QCOMPARE(clock->pendingCalls(), 0);
        clock->advance(2000);
    }

    void theSystemClipboardGetsPlainText()
    {
        // Different text is set first, so the comparison can only pass through the new write.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        SystemTextClipboard().writeText(QStringLiteral("새 텍스트"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("새 텍스트"));
    }
};

// QTEST_MAIN creates a GUI application object, which the system clipboard case needs.
QTEST_MAIN(TestTextCopy)
#include "tst_textcopy.moc"
