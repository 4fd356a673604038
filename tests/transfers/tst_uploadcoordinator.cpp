/*
 * Tests UploadCoordinator on its own. The static checks order their refusals as size, then type,
 * then active count. The failure texts users see and the storage object names are covered as well.
 * Against the UploadFixture fake server, uploadFile must send a card insert, a storage upload and
 * a PATCH with the public URL, in that order. A failure after the insert deletes the card, and a
 * refusal sends nothing. createTextCard inserts a text card with no file fields and keeps to the
 * same plan limit.
 */
#include "uploadfixture.h"

#include "transfers/uploadcoordinator.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

// Lets a QTest data column hold std::optional<UploadError>.
Q_DECLARE_METATYPE(std::optional<UploadError>)

namespace {
// Describes a file only by name, type and recorded size. Nothing exists at the /tmp path, so it is
// used only where nothing is read.
DropItem itemOf(const QString &name, qint64 size)
{
    return DropItem {QUrl::fromLocalFile(QStringLiteral("/tmp/") + name), name, DropItem::mimeTypeForFileName(name),
                     size};
}
}  // namespace

class TestUploadCoordinator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The limit is 10 × 1,048,576 = 10,485,760 bytes: exactly that passes and one byte more fails.
    // A file that is both too big and of a refused type reports size, extensions match regardless
    // of case, a name with no extension passes, and "*" in the list admits any type.
    void validate_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<std::optional<UploadError>>("expected");
        const qint64 limit = 10 * 1048576;
        const QStringList pdfPng {"pdf", "png"};
        QTest::newRow("exactly the limit") << limit << "a.pdf" << pdfPng << std::optional<UploadError>();
        QTest::newRow("one byte more") << limit + 1 << "a.pdf" << pdfPng
                                       << std::optional(UploadError::fileTooLarge(10));
        QTest::newRow("size before type")
            << limit + 1 << "a.txt" << pdfPng << std::optional(UploadError::fileTooLarge(10));
        QTest::newRow("upper-case extension") << qint64(1) << "Report.PDF" << pdfPng << std::optional<UploadError>();
        QTest::newRow("no extension") << qint64(1) << "notes" << pdfPng << std::optional<UploadError>();
        QTest::newRow("not allowed") << qint64(1) << "a.txt" << pdfPng
                                     << std::optional(UploadError::unsupportedType(pdfPng));
        QTest::newRow("star allows all") << qint64(1) << "a.exe" << QStringList {"pdf", "*"}
                                         << std::optional<UploadError>();
    }
    void validate()
    {
        QFETCH(qint64, size);
        QFETCH(QString, name);
        QFETCH(QStringList, allowed);
        QFETCH(std::optional<UploadError>, expected);
        // The limits carry a 10 MB ceiling, which matches the fileTooLarge(10) rows.
        QCOMPARE(UploadCoordinator::validate(size, name, limitsOf(3, 0, 10, allowed)), expected);
    }

    void validateQueue()
    {
        // With 8 active and room for 10, two files make 10 and pass, while three make 11 and hit
        // the limit.
        const TierLimits limits = limitsOf(10, 8);
        const QList<DropItem> two {itemOf("a.pdf", 1), itemOf("b.pdf", 1)};
        QCOMPARE(UploadCoordinator::validateQueue(two, limits), std::nullopt);
        QCOMPARE(UploadCoordinator::validateQueue(two + QList<DropItem> {itemOf("c.pdf", 1)}, limits),
                 std::optional(UploadError::nodeLimitReached(QStringLiteral("free"), 10)));
        // A refused file is named before the count.
        const QList<DropItem> withHuge {itemOf("a.pdf", 1), itemOf("b.pdf", 51 * 1048576), itemOf("c.pdf", 1)};
        // The 51 MiB file is over the 50 MB ceiling and is reported even though the count (8 + 3)
        // is also over.
        QCOMPARE(UploadCoordinator::validateQueue(withHuge, limits), std::optional(UploadError::fileTooLarge(50)));
    }

    void descriptions_data()
    {
        QTest::addColumn<UploadFailure>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("too large") << UploadFailure(UploadError::fileTooLarge(50))
                                   << QString::fromUtf8("파일 크기가 너무 큽니다. 최대 50MB까지 업로드할 수 있습니다.");
        QTest::newRow("type") << UploadFailure(UploadError::unsupportedType({"pdf", "png"}))
                              << QString::fromUtf8("지원하지 않는 파일 형식입니다. 허용 형식: pdf, png");
        QTest::newRow("limit")
            << UploadFailure(UploadError::nodeLimitReached("free", 3))
            << QString::fromUtf8(
                   "활성 파일은 3개까지만 생성할 수 있습니다. 기존 파일을 삭제하거나 만료된 뒤 다시 시도해 주세요.");
        QTest::newRow("board") << UploadFailure(UploadError::boardUnavailable())
                               << QString::fromUtf8("보드를 불러오지 못했습니다.");
        // A storage rejection always shows the generic text, whatever its status. A backend error,
        // as in the row below, shows the server's own message.
        QTest::newRow("storage rejection")
            << UploadFailure(UploadService::rejection(413, "too big")) << QString::fromUtf8("업로드에 실패했습니다");
        BackendError plain = BackendError::fromHttp(409, R"({"code":"23505","message":"duplicate key"})");
        QTest::newRow("backend error: its own text") << UploadFailure(plain) << QStringLiteral("duplicate key");
        QTest::newRow("unreadable file") << UploadFailure::fileUnreadable(QStringLiteral("a.pdf"))
                                         << QString::fromUtf8("“a.pdf” 파일을 읽을 수 없습니다.");
    }
    void descriptions()
    {
        QFETCH(UploadFailure, failure);
        QFETCH(QString, message);
        QCOMPARE(UploadCoordinator::userMessage(failure), message);
    }

    void objectNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("pattern");
        // A name is the millisecond time, an underscore, 8 hex digits and the last extension in
        // lower case, so "a.tar.GZ" ends in ".gz".
        QTest::newRow("upper-case extension") << "photo.JPG"
                                              << "^1765448718000_[0-9a-f]{8}\\.jpg$";
        QTest::newRow("no extension") << "README"
                                      << "^1765448718000_[0-9a-f]{8}$";
        QTest::newRow("only the last extension") << "a.tar.GZ"
                                                 << "^1765448718000_[0-9a-f]{8}\\.gz$";
        QTest::newRow("korean extension") << "보고서.한글"
                                          << "^1765448718000_[0-9a-f]{8}\\.한글$";
        // Characters that would change the upload's address leave the extension out.
        QTest::newRow("percent in the extension") << "a.%1fx"
                                                  << "^1765448718000_[0-9a-f]{8}$";
        QTest::newRow("space in the extension") << "a.p df"
                                                << "^1765448718000_[0-9a-f]{8}$";
    }
    void objectNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, pattern);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1765448718000, Qt::UTC);
        const QString name = UploadCoordinator::objectName(fileName, now);
        QVERIFY2(QRegularExpression(pattern).match(name).hasMatch(), qPrintable(name));
        // Two calls at the same instant still differ, so the hex part is not derived from the time
        // alone.
        QVERIFY(name != UploadCoordinator::objectName(fileName, now));
    }

    void uploadFileWritesCardFileAndUrl()
    {
        UploadFixture f;
        // "%PDF data" is 9 bytes, which is the file_size the insert must carry.
        const DropItem item = f.file(QStringLiteral("보고서.PDF"), "%PDF data");
        const auto result = QCoro::waitFor(f.coordinator().uploadFile(
            BoardFixtures::kUserId, BoardFixtures::kBoardId, item, QStringLiteral(" memo "), 24, limitsOf(3, 2), {}));
        QVERIFY(result.ok());

        const auto requests = f.backend.server.requests();
        // Exactly three requests, in order: the card insert, the storage upload and the PATCH.
        QCOMPARE(requests.size(), 3);
        const QJsonObject insert = requests.at(0).json().toObject();
        QCOMPARE(requests.at(0).path, QStringLiteral("/rest/v1/cards"));
        QCOMPARE(insert.value("type").toString(), QStringLiteral("file"));
        QCOMPARE(insert.value("title").toString(), QString::fromUtf8("보고서.PDF"));
        // The memo keeps its spaces, and the file name keeps its original case.
        QCOMPARE(insert.value("content").toObject(),
                 (QJsonObject {{"fileName", QString::fromUtf8("보고서.PDF")},
                               {"fileType", "application/pdf"},
                               {"memo", " memo "}}));
        QCOMPARE(insert.value("file_size").toInteger(), qint64(9));
        QCOMPARE(insert.value("file_type").toString(), QStringLiteral("application/pdf"));
        QCOMPARE(insert.value("expires_at").toString(), QStringLiteral("2026-12-12T10:25:18Z"));

        // Objects go under the user's id, then the card id "card-1" that the fake insert returned.
        const QString folder
            = QStringLiteral("/storage/v1/object/user-files/uploads/%1/card-1/").arg(BoardFixtures::kUserId);
        QVERIFY2(requests.at(1).path.startsWith(folder), qPrintable(requests.at(1).path));
        const QString name = requests.at(1).path.mid(folder.size());
        // The name begins with the fixture clock's time in milliseconds and keeps the lower-cased
        // ".pdf".
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^%1_[0-9a-f]{8}\\.pdf$").arg(BoardFixtures::testNow().toMSecsSinceEpoch()))
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
        // The multipart part names the same object, gives the file's type and then its bytes.
        QVERIFY(requests.at(1).body.contains("filename=\"" + name.toUtf8()
                                             + "\"\r\nContent-Type: application/pdf\r\n\r\n%PDF data\r\n"));

        QCOMPARE(requests.at(2).method, QByteArray("PATCH"));
        QCOMPARE(requests.at(2).param(QStringLiteral("id")), QStringLiteral("eq.card-1"));
        // The PATCH targets card-1 and stores the public URL of the very object just uploaded.
        QCOMPARE(requests.at(2).json().toObject().value("file_url").toString(),
                 f.backend.server.url().toString()
                     + QStringLiteral("/storage/v1/object/public/user-files/uploads/%1/card-1/%2")
                           .arg(BoardFixtures::kUserId, name));
    }

    void emptyMemoIsLeftOut()
    {
        UploadFixture f;
        const auto result = QCoro::waitFor(f.coordinator().uploadFile(BoardFixtures::kUserId, BoardFixtures::kBoardId,
                                                                      f.file(QStringLiteral("a.png"), "abc"), QString(),
                                                                      3, limitsOf(3, 0), {}));
        QVERIFY(result.ok());
        // An empty memo leaves no memo key at all in the content.
        QVERIFY(!f.cardInserts().first().json().toObject().value("content").toObject().contains("memo"));
    }

    // What failed after the card was made takes the card (and its folder) back.
    void failureAfterTheInsertRemovesTheCard_data()
    {
        QTest::addColumn<int>("storageStatus");
        QTest::addColumn<bool>("growFile");
        QTest::newRow("storage rejection") << 400 << false;
        QTest::newRow("file grew after it was queued") << 200 << true;
    }
    void failureAfterTheInsertRemovesTheCard()
    {
        QFETCH(int, storageStatus);
        QFETCH(bool, growFile);
        UploadFixture f;
        // Sets the status the fake storage answers to the upload with.
        f.storageStatuses = {storageStatus};
        // The delete answers 204 and the folder listing is empty, so the cleanup after the failure
        // can finish.
        f.backend.server.on("DELETE", QStringLiteral("/rest/v1/cards"), FakeResponse::json(204, QByteArray()));
        f.backend.server.on("POST", QStringLiteral("/storage/v1/object/list/user-files"),
                            FakeResponse::json(200, QByteArray("[]")));
        const DropItem item = f.file(QStringLiteral("a.png"), "abc");
        if (growFile) {
            // Grows after the checks: between the card's insert and the upload.
            f.onCardInsert = [path = item.url.toLocalFile()] {
                QFile file(path);
                QVERIFY(file.open(QIODevice::Append));
                file.write("more");
            };
        }
        const auto result = QCoro::waitFor(f.coordinator().uploadFile(BoardFixtures::kUserId, BoardFixtures::kBoardId,
                                                                      item, QString(), 3, limitsOf(3, 0), {}));
        QVERIFY(!result.ok());
        // The grown file is reported as unreadable and not as a storage error.
        if (growFile)
            QCOMPARE(result.error().description(),
                     UploadFailure::fileUnreadable(QStringLiteral("a.png")).description());
        else
            QVERIFY(result.error().isStorageRejection());
        // One insert, no PATCH, and a single delete that takes back card-1.
        QCOMPARE(f.cardInserts().size(), 1);
        QCOMPARE(f.requests("PATCH", QStringLiteral("/rest/v1/cards")).size(), 0);
        const auto deletes = f.requests("DELETE", QStringLiteral("/rest/v1/cards"));
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().param(QStringLiteral("id")), QStringLiteral("eq.card-1"));
    }

    void refusalsSendNothing_data()
    {
        QTest::addColumn<DropItem>("item");
        QTest::addColumn<TierLimits>("limits");
        QTest::addColumn<UploadError>("error");
        // The size recorded in the item counts, not the bytes handed over.
        QTest::newRow("recorded size too large")
            << itemOf("a.png", 2 * 1048576 + 1) << limitsOf(3, 0, 2) << UploadError::fileTooLarge(2);
        QTest::newRow("type") << itemOf("a.exe", 1) << limitsOf(3, 0, 2, {"png"})
                              << UploadError::unsupportedType({"png"});
        QTest::newRow("running count at the limit")
            << itemOf("a.png", 1) << limitsOf(3, 3) << UploadError::nodeLimitReached("free", 3);
    }
    void refusalsSendNothing()
    {
        QFETCH(DropItem, item);
        QFETCH(TierLimits, limits);
        QFETCH(UploadError, error);
        UploadFixture f;
        const auto result = QCoro::waitFor(f.coordinator().uploadFile(BoardFixtures::kUserId, BoardFixtures::kBoardId,
                                                                      item, QString(), 3, limits, {}));
        QVERIFY(!result.ok());
        QVERIFY(result.error().uploadError());
        QCOMPARE(*result.error().uploadError(), error);
        // A refusal sends no request at all, not even the card insert.
        QVERIFY(f.backend.server.requests().isEmpty());
    }

    // The coordinator does not trim the body: "  body\n" is stored as given, and a blank title
    // still gets the default title.
    void textCards()
    {
        UploadFixture f;
        QVERIFY(QCoro::waitFor(f.coordinator().createTextCard(BoardFixtures::kBoardId, limitsOf(3, 2), QString(),
                                                              QStringLiteral("  body\n"), 3))
                    .ok());
        const QJsonObject insert = f.cardInserts().first().json().toObject();
        QCOMPARE(insert.value("type").toString(), QStringLiteral("text"));
        QCOMPARE(insert.value("title").toString(), QString::fromUtf8("텍스트"));
        QCOMPARE(insert.value("content").toObject(), (QJsonObject {{"text", "  body\n"}}));
        for (const char *absent : {"file_url", "file_size", "file_type", "archived_at", "permanent_delete_at"})
            QVERIFY2(!insert.contains(QLatin1String(absent)), absent);

        // At three of three active the second card is refused, and the insert count stays at one.
        const auto refused = QCoro::waitFor(f.coordinator().createTextCard(
            BoardFixtures::kBoardId, limitsOf(3, 3), QStringLiteral("t"), QStringLiteral("x"), 3));
        QVERIFY(!refused.ok());
        QCOMPARE(*refused.error().uploadError(), UploadError::nodeLimitReached("free", 3));
        QCOMPARE(f.cardInserts().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUploadCoordinator)
#include "tst_uploadcoordinator.moc"
