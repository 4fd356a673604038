/*
 * Tests the upload queue model against a fake backend: how drops join and dedupe in the queue, how
 * prepare() loads the board and plan limits, and how startUpload() goes through the queue file by
 * file, reporting progress and keeping unsent files after a failure. Each test builds its own
 * fixture, so no state carries from one test to the next. Most tests use ModelFixture, which
 * enqueues and then awaits prepare() before any upload. Coroutines are driven to completion with
 * QCoro::waitFor. Held-back fake responses pause a running upload, so a test can act on the model
 * while the upload is still in flight.
 */
#include "uploadfixture.h"

#include "transfers/uploadqueuemodel.h"

#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

using Phase = UploadQueueModel::Phase;

namespace {
// A model whose board and limits are loaded, with `files` queued.
struct ModelFixture : UploadFixture {
    // Built on the fixture's coordinator and session. It is held by unique_ptr so that
    // modelGoneMidUpload can destroy the model while one of its tasks is still pending.
    std::unique_ptr<UploadQueueModel> model = std::make_unique<UploadQueueModel>(coordinator(), session());

    // Enqueues first, which moves the model to Form, and then awaits prepare(). When this returns,
    // the board and limits are loaded, or the model has already reached Failed.
    void prepared(const QList<DropItem> &queued)
    {
        model->enqueue(queued);
        QCoro::waitFor(model->prepare());
    }
    // Awaits the whole upload run and returns the task's result. The tests treat true as every
    // queued file stored and false as a run that stopped early or was refused.
    bool upload() { return QCoro::waitFor(model->startUpload()); }
};
}  // namespace

class TestUploadModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty drop leaves the model Idle. Duplicates keep their first position, both within one
    // drop and across drops: {a,a} then {b,a} gives {a,b}. phaseChanged fires once, for Idle to
    // Form. reset() clears the queue and the memo and puts hours back to 3.
    void queueRules()
    {
        UploadFixture f;
        UploadQueueModel model(f.coordinator(), f.session());
        const DropItem a = f.file(QStringLiteral("a.pdf"), "a");
        const DropItem b = f.file(QStringLiteral("b.pdf"), "b");
        QSignalSpy phases(&model, &UploadQueueModel::phaseChanged);

        model.enqueue({});
        QCOMPARE(model.phase(), Phase::Idle);
        model.enqueue({a, a});
        model.enqueue({b, a});
        QCOMPARE(model.phase(), Phase::Form);
        QCOMPARE(model.queue(), (QList<DropItem> {a, b}));
        QCOMPARE(phases.size(), 1);

        model.setMemo(QStringLiteral("m"));
        model.setHours(24);
        model.reset();
        QCOMPARE(model.phase(), Phase::Idle);
        QVERIFY(model.queue().isEmpty());
        QVERIFY(model.memo().isEmpty());
        QCOMPARE(model.hours(), 3);  // limits unknown: [3, 24]
    }

    // The policy row offers only 24 and 72 hours with node limit 20, and the cards endpoint
    // returns two rows. After prepare, currentActiveNodes is 2 and hours has moved to the first
    // offered duration.
    void prepareLoadsBoardAndLimits()
    {
        ModelFixture f;
        f.backend.server.on(
            "GET", QStringLiteral("/rest/v1/tier_policies"),
            FakeResponse::json(200,
                               BoardFixtures::policyRow("pro", 20, QJsonArray {24, 72}, 7, 500, QJsonArray {"pdf"})));
        f.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                            FakeResponse::json(200, QJsonArray {QJsonObject {{"id", "x"}}, QJsonObject {{"id", "y"}}}));
        QVERIFY(!f.model->canUpload());  // limits unknown
        f.prepared({f.file(QStringLiteral("a.pdf"), "a")});
        QCOMPARE(f.model->boardId(), BoardFixtures::kBoardId);
        QVERIFY(f.model->limits());
        QCOMPARE(f.model->limits()->maxActiveNodes, 20);
        QCOMPARE(f.model->limits()->currentActiveNodes, 2);
        QCOMPARE(f.model->hours(), 24);  // no 3 on offer: the first duration
        QVERIFY(f.model->canUpload());
        f.model->enqueue({f.file(QStringLiteral("b.txt"), "b")});
        QVERIFY(!f.model->canUpload());  // txt is not allowed on this plan
    }

    // The board request's connection is dropped, so prepare ends in Failed with no limits. The
    // test also checks that no POST to boards is sent as a way around the missing board.
    void prepareWithoutBoardFails()
    {
        ModelFixture f;
        f.backend.server.on("GET", QStringLiteral("/rest/v1/boards"), FakeResponse::closeConnection());
        f.prepared({f.file(QStringLiteral("a.pdf"), "a")});
        QCOMPARE(f.model->phase(), Phase::Failed);
        QCOMPARE(f.model->errorMessage(), QString::fromUtf8("보드를 불러오지 못했습니다."));
        QVERIFY(!f.model->hasLimits());
        QCOMPARE(f.backend.server.countOf("POST", QStringLiteral("/rest/v1/boards")), 0);
    }

    // Two files of very different sizes each count for half of the progress. Progress hits exactly
    // 0.5 after the 300 000-byte file even though the second file is only 2 bytes, so overall
    // progress is weighted per file, not per byte.
    void uploadsEveryFileInOrder()
    {
        ModelFixture f;
        const DropItem a = f.file(QStringLiteral("a.pdf"), QByteArray(300'000, 'a'));
        const DropItem b = f.file(QStringLiteral("b.png"), "bb");
        f.prepared({a, b});
        f.model->setMemo(QStringLiteral("메모"));
        QList<double> progress;
        connect(f.model.get(), &UploadQueueModel::progressChanged, this, [&] { progress << f.model->progress(); });

        QVERIFY(f.upload());
        // After success the queue is kept as it was and progress sits at 1.0. Only the next drop
        // or a reset replaces the queue.
        QCOMPARE(f.model->phase(), Phase::Done);
        QCOMPARE(f.model->progress(), 1.0);
        QCOMPARE(f.model->queue(), (QList<DropItem> {a, b}));  // kept until the next reset
        QCOMPARE(f.model->limits()->currentActiveNodes, 2);
        const auto inserts = f.cardInserts();
        QCOMPARE(inserts.size(), 2);
        QCOMPARE(inserts.at(0).json().toObject().value("title").toString(), QStringLiteral("a.pdf"));
        QCOMPARE(inserts.at(1).json().toObject().value("title").toString(), QStringLiteral("b.png"));
        // The memo set on the form reaches the content of every card row, checked here on the
        // second file.
        QCOMPARE(inserts.at(1).json().toObject().value("content").toObject().value("memo").toString(),
                 QString::fromUtf8("메모"));
        QCOMPARE(f.storageUploads().size(), 2);
        // The 300 000-byte payload must arrive whole inside the storage request's multipart body.
        QVERIFY(f.storageUploads().at(0).body.contains(QByteArray(300'000, 'a')));
        // Overall progress only grows, and the first file fills the first half.
        QVERIFY(progress.contains(0.5));
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress.at(i) >= progress.at(i - 1));
    }

    // With three files, the second storage upload is refused. The queue keeps the refused file and
    // everything after it. Progress stays where the failure left it, and the node count rose by
    // one for the single stored file. A retry then resumes from the refused file.
    void failureKeepsTheRestAndRetryStartsThere()
    {
        ModelFixture f;
        const DropItem one = f.file(QStringLiteral("1.pdf"), "one");
        const DropItem two = f.file(QStringLiteral("2.pdf"), "two");
        const DropItem three = f.file(QStringLiteral("3.pdf"), "three");
        f.prepared({one, two, three});
        // The first storage upload answers 200 and the second 400, so file one is stored and file
        // two is refused.
        f.storageStatuses = {200, 400};

        QVERIFY(!f.upload());
        QCOMPARE(f.model->phase(), Phase::Failed);
        QCOMPARE(f.model->errorMessage(), QString::fromUtf8("업로드에 실패했습니다"));
        QCOMPARE(f.model->queue(), (QList<DropItem> {two, three}));
        const double progressAtFailure = f.model->progress();
        QVERIFY(progressAtFailure >= 1.0 / 3 && progressAtFailure <= 2.0 / 3);  // not reset by the failure
        QCOMPARE(f.model->limits()->currentActiveNodes, 1);

        // An empty drop after the failure leaves the remaining queue in place, and that queue is
        // still uploadable.
        f.model->enqueue({});
        QVERIFY(f.model->canUpload());
        QVERIFY(f.upload());
        QCOMPARE(f.model->phase(), Phase::Done);
        QVERIFY(f.model->errorMessage().isEmpty());
        const auto uploads = f.storageUploads();
        QCOMPARE(uploads.size(), 4);  // one, two (refused), two again, three
        // Each match includes the blank line before the part data and the CRLF after it, so the
        // retried bodies are checked to hold exactly "two" and then "three".
        QVERIFY(uploads.at(2).body.contains("\r\n\r\ntwo\r\n"));
        QVERIFY(uploads.at(3).body.contains("\r\n\r\nthree\r\n"));
        QCOMPARE(f.cardInserts().size(), 4);  // the refused file's card stays; the retry makes a new one
    }

    // Deleting the first file's local copy makes its read fail before anything is stored. The
    // error names the file, no card row is inserted, and the whole queue is kept because no file
    // completed.
    void firstFileFailingKeepsTheWholeQueue()
    {
        ModelFixture f;
        const DropItem one = f.file(QStringLiteral("1.pdf"), "one");
        const DropItem two = f.file(QStringLiteral("2.pdf"), "two");
        f.prepared({one, two});
        QFile::remove(one.url.toLocalFile());

        QVERIFY(!f.upload());
        QCOMPARE(f.model->phase(), Phase::Failed);
        QCOMPARE(f.model->errorMessage(), QString::fromUtf8("“1.pdf” 파일을 읽을 수 없습니다."));
        QCOMPARE(f.model->queue(), (QList<DropItem> {one, two}));
        QCOMPARE(f.cardInserts().size(), 0);
    }

    void runningCountStopsAtThePlanLimit()
    {
        // Another client filled the board after the limits were loaded: the
        // server's count is not re-read, so the running count alone decides.
        ModelFixture f;
        // One existing card plus the two uploaded files gives a running count of 3.
        f.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                            FakeResponse::json(200, QJsonArray {QJsonObject {{"id", "x"}}}));
        f.prepared({f.file(QStringLiteral("a.pdf"), "a"), f.file(QStringLiteral("b.pdf"), "b")});
        QVERIFY(f.upload());
        QCOMPARE(f.model->limits()->currentActiveNodes, 3);
        // A later drop after Done opens a fresh form, but the queue check rejects it with the
        // node-limit error for the free plan. That check uses the running count and does not ask
        // the server again.
        f.model->enqueue({f.file(QStringLiteral("c.pdf"), "c")});
        QCOMPARE(f.model->phase(), Phase::Form);
        QVERIFY(!f.model->canUpload());
        QCOMPARE(*UploadCoordinator::validateQueue(f.model->queue(), *f.model->limits()),
                 UploadError::nodeLimitReached("free", 3));
    }

    // Files handed over while an upload runs leave it alone, are seen at
    // once, and join the queue when it ends: a fresh form after a success,
    // behind the failed file after a failure. Never dropped.
    void handedOverWhileUploading_data()
    {
        // Each row is the status the held storage upload finally gets: 200 stores the file, 400
        // refuses it.
        QTest::addColumn<int>("storageStatus");
        QTest::newRow("upload succeeds") << 200;
        QTest::newRow("upload fails") << 400;
    }
    // The storage POST is held until release(), which pins the model in Uploading while b is
    // dropped twice. The duplicate collapses into a single waiting entry, waitingChanged fires
    // once, and backgrounded is cleared. A second startUpload during the run returns false at
    // once.
    void handedOverWhileUploading()
    {
        QFETCH(int, storageStatus);
        ModelFixture f;
        const DropItem a = f.file(QStringLiteral("a.pdf"), "a");
        const DropItem b = f.file(QStringLiteral("b.pdf"), "b");
        f.prepared({a});
        // The file's bytes are answered only when the test says so.
        f.fault = [storageStatus](const RecordedRequest &r) -> std::optional<FakeResponse> {
            // Any request that is not a storage POST gets nullopt and is left to the fixture's
            // normal handling.
            if (r.method != "POST" || !r.path.startsWith(QLatin1String(ModelFixture::kStoragePrefix)))
                return std::nullopt;
            // A success body carries a Key, and a refusal carries a storage-style statusCode body;
            // heldBack() keeps either response unsent until release().
            return FakeResponse::json(storageStatus,
                                      storageStatus < 300 ? QByteArray(R"({"Key":"k"})")
                                                          : QByteArray(R"({"statusCode":"403"})"))
                .heldBack();
        };
        // The task starts at once and is already Uploading when startUpload returns; it is awaited
        // only after the release below.
        auto task = f.model->startUpload();
        QCOMPARE(f.model->phase(), Phase::Uploading);
        f.model->setBackgrounded(true);
        QSignalSpy waiting(f.model.get(), &UploadQueueModel::waitingChanged);
        f.model->enqueue({b, b});
        QCOMPARE(f.model->queue(), QList<DropItem> {a});
        QCOMPARE(f.model->waiting(), QList<DropItem> {b});
        QCOMPARE(waiting.size(), 1);
        QVERIFY(!f.model->backgrounded());  // the sheet shows what waits
        QVERIFY(!QCoro::waitFor(f.model->startUpload()));  // one upload at a time
        // Waits until the storage request is actually being held, so b is known to have arrived
        // while the file's bytes were in flight.
        QTRY_COMPARE(f.backend.server.heldCount(), 1);
        QCOMPARE(f.model->phase(), Phase::Uploading);
        QVERIFY(f.backend.server.release());

        const bool stored = QCoro::waitFor(std::move(task));
        QCOMPARE(stored, storageStatus == 200);
        QCOMPARE(f.storageUploads().size(), 1);  // b did not slip into the running upload
        QCOMPARE(f.model->waitingCount(), 0);
        // On success, the waiting files become a fresh Form queue with progress back at 0. On
        // failure, they go behind the failed file, giving {a, b}.
        if (stored) {
            QCOMPARE(f.model->phase(), Phase::Form);
            QCOMPARE(f.model->queue(), QList<DropItem> {b});
            QCOMPARE(f.model->progress(), 0.0);
        } else {
            QCOMPARE(f.model->phase(), Phase::Failed);
            QCOMPARE(f.model->queue(), (QList<DropItem> {a, b}));
        }
        QVERIFY(f.model->canUpload());
    }

    // A new drop after success starts a fresh queue.
    void aDropAfterSuccessStartsAfresh()
    {
        ModelFixture f;
        const DropItem a = f.file(QStringLiteral("a.pdf"), "a");
        f.prepared({a});
        QVERIFY(f.upload());
        QCOMPARE(f.model->phase(), Phase::Done);
        const DropItem c = f.file(QStringLiteral("c.pdf"), "c");
        // a was uploaded earlier, yet after Done it is accepted again alongside c: the old queue
        // is not used for deduplication.
        f.model->enqueue({a, c});
        QCOMPARE(f.model->phase(), Phase::Form);
        QCOMPARE(f.model->queue(), (QList<DropItem> {a, c}));
        QCOMPARE(f.model->progress(), 0.0);
    }

    // The memo and the expiry are the ones the upload started with, for every
    // file of it, whatever the form says meanwhile.
    void theFormIsReadOnceWhenTheUploadStarts()
    {
        ModelFixture f;
        f.prepared({f.file(QStringLiteral("a.pdf"), "a"), f.file(QStringLiteral("b.pdf"), "b")});
        f.model->setMemo(QStringLiteral("first"));
        f.model->setHours(24);
        // The first PATCH to cards is held back, which pauses the run after the first file has
        // started. The second PATCH is answered at once.
        f.backend.server.on(
            "PATCH", QStringLiteral("/rest/v1/cards"),
            {FakeResponse::json(200, QJsonArray {}).heldBack(), FakeResponse::json(200, QJsonArray {})});
        auto task = f.model->startUpload();
        QTRY_COMPARE(f.backend.server.heldCount(), 1);
        // These edits land while the run is paused, so they must not reach either file's row.
        f.model->setMemo(QStringLiteral("changed"));
        f.model->setHours(3);
        QVERIFY(f.backend.server.release());
        QVERIFY(QCoro::waitFor(std::move(task)));
        const auto inserts = f.cardInserts();
        QCOMPARE(inserts.size(), 2);
        for (const RecordedRequest &insert : inserts) {
            const QJsonObject row = insert.json().toObject();
            QCOMPARE(row["content"].toObject()["memo"].toString(), QStringLiteral("first"));
            // Every row keeps memo "first" and expires 24 hours after the fixture's fixed clock,
            // not 3 hours.
            QCOMPARE(row["expires_at"].toString(), Timestamp::format(BoardFixtures::testNow().addSecs(24 * 3600)));
        }
    }

    // The board and limits prepared for one user are never used for the next.
    void aChangeOfUserForgetsBoardAndLimits()
    {
        ModelFixture f;
        f.prepared({f.file(QStringLiteral("a.pdf"), "a")});
        QVERIFY(f.model->hasLimits());
        // Another user signs in with nothing to tell the queue: what was
        // prepared for the one before is not used for them.
        const QJsonObject other {{"id", "7d1e2f3a-4b5c-4d6e-8f90-a1b2c3d4e5f6"}, {"username", "lee"}, {"tier", "free"}};
        // The fake pin-login and verify endpoints let the session sign in as a different user,
        // without telling the model.
        f.backend.server.on(
            "POST", QStringLiteral("/functions/v1/pin-login"),
            FakeResponse::json(200, QJsonObject {{"success", true}, {"tokenHash", "th"}, {"user", other}}));
        f.backend.server.on("POST", QStringLiteral("/auth/v1/verify"),
                            FakeResponse::json(200,
                                               TestBackend::sessionJson(QStringLiteral("a2"), QStringLiteral("r2"),
                                                                        QDateTime::currentSecsSinceEpoch() + 3600)));
        QVERIFY(QCoro::waitFor(f.session()->signIn(QStringLiteral("lee"), QStringLiteral("1234"))));
        // The board was prepared for the previous user, so startUpload returns false and inserts
        // no card.
        QVERIFY(!QCoro::waitFor(f.model->startUpload()));
        QVERIFY(f.cardInserts().isEmpty());

        // forgetUser clears the board, limits and queue and returns to Idle. With nothing
        // prepared, a further startUpload still fails without touching storage.
        f.model->forgetUser();
        QVERIFY(!f.model->hasLimits());
        QVERIFY(f.model->boardId().isEmpty());
        QVERIFY(f.model->queue().isEmpty());
        QCOMPARE(f.model->phase(), Phase::Idle);
        QVERIFY(!QCoro::waitFor(f.model->startUpload()));
        QVERIFY(f.storageUploads().isEmpty());
    }

    // The card PATCH is held and the model is then destroyed under the running task. After
    // release, the pending task must finish with false instead of touching the freed model.
    void modelGoneMidUpload()
    {
        ModelFixture f;
        f.prepared({f.file(QStringLiteral("a.pdf"), "a")});
        f.backend.server.on("PATCH", QStringLiteral("/rest/v1/cards"),
                            FakeResponse::json(200, QJsonArray {}).heldBack());
        auto task = f.model->startUpload();
        // The run must get through storage before it reaches the held PATCH, so the wait is
        // allowed up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.server.heldCount(), 1, 30000);
        f.model.reset();
        QVERIFY(f.backend.server.release());
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
    }
};

QTEST_GUILESS_MAIN(TestUploadModel)
#include "tst_uploadmodel.moc"
