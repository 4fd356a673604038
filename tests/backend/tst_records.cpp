/*
 * Checks that a default Result is a failure, and checks JSON decoding and encoding of the card,
 * user, tier-policy and board records. fromJson returns an empty optional when a required member
 * is missing, null or of the wrong type, and skips unknown members. Optional members may be null
 * or absent. toJson writes only the optionals that are present, so decoding what was written gives
 * an equal record. Most card cases copy validCard and change one member.
 */
#include "backend/boarddto.h"
#include "backend/carddto.h"
#include "backend/tierpolicydto.h"
#include "backend/userdto.h"
#include "backend/result.h"
#include "transfers/uploadcoordinator.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// Invalid JSON or a top-level value that is not an object yields an empty QJsonObject.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A card that decodes, with every required member, a null file_url and an unknown "extra" member
// that fromJson must skip.
QJsonObject validCard()
{
    return obj(R"({"id":"c1","board_id":"b1","type":"file","title":"a.png",
        "content":{"fileName":"a.png","fileType":"image/png"},"file_url":null,"file_size":12,
        "expires_at":"2026-12-11T10:25:18.123456+00:00","is_active":true,"reactivation_count":0,
        "auto_expired_due_to_downgrade":false,"created_at":"2026-12-11T07:25:18+00:00","extra":"ignored"})");
}
}  // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A result nobody set (what QCoro::waitFor holds before a task ends) is a
    // failure of its own kind, whatever its value type; success is only ever given.
    void defaultResultsAreUnsetFailures()
    {
        const Result<int> value;
        QVERIFY(!value.ok());
        QCOMPARE(value.error().kind, BackendError::Kind::Unset);
        const VoidResult nothing;
        QVERIFY(!nothing.ok());
        QCOMPARE(nothing.error().kind, BackendError::Kind::Unset);
        // UploadResult's error reaches its BackendError through backendError(), which is tested
        // before its kind is read.
        const UploadResult upload;
        QVERIFY(!upload.ok());
        QVERIFY(upload.error().backendError() && upload.error().backendError()->kind == BackendError::Kind::Unset);
        // Done {} is the value that makes a VoidResult a success; even a default CardDTO makes an
        // UploadResult one.
        QVERIFY(VoidResult(Done {}).ok());
        QVERIFY(UploadResult(CardDTO {}).ok());
    }

    void cardDecodes()
    {
        const auto card = CardDTO::fromJson(validCard());
        QVERIFY(card);
        QCOMPARE(card->fileSize, std::optional<qint64>(12));
        // A null file_url decodes to an empty optional, not an empty string.
        QVERIFY(!card->fileUrl);
        QCOMPARE(card->content->fileName, std::optional<QString>(QStringLiteral("a.png")));
        QVERIFY(!card->content->memo);
        // expiresAt keeps the server's text, microseconds included, rather than a parsed time.
        QCOMPARE(card->expiresAt, QStringLiteral("2026-12-11T10:25:18.123456+00:00"));
    }

    // Columns are the content value (Undefined meaning the member is removed), whether the card
    // decodes, whether it has content, and the expected text and memo. A bare string becomes text,
    // and a null member counts as absent. Null or missing content leaves the card valid without
    // content. A member of the wrong type, or content that is neither string nor object, rejects
    // the whole card.
    void cardContentShapes_data()
    {
        QTest::addColumn<QJsonValue>("content");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("hasContent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("memo");
        QTest::newRow("bare string") << QJsonValue(QStringLiteral("hello")) << true << true << "hello" << QString();
        QTest::newRow("only memo") << QJsonValue(obj(R"({"memo":"m"})")) << true << true << QString() << "m";
        QTest::newRow("null member") << QJsonValue(obj(R"({"text":null,"memo":"m"})")) << true << true << QString()
                                     << "m";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true << false << QString() << QString();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << true << false << QString() << QString();
        QTest::newRow("wrong member type")
            << QJsonValue(obj(R"({"text":5})")) << false << false << QString() << QString();
        QTest::newRow("number") << QJsonValue(3) << false << false << QString() << QString();
    }
    void cardContentShapes()
    {
        QFETCH(QJsonValue, content);
        QFETCH(bool, decodes);
        QFETCH(bool, hasContent);
        QFETCH(QString, text);
        QFETCH(QString, memo);
        // Each row edits a fresh copy of the valid card, so only the content member differs.
        QJsonObject o = validCard();
        if (content.isUndefined())
            o.remove(QStringLiteral("content"));
        else
            o.insert(QStringLiteral("content"), content);
        const auto card = CardDTO::fromJson(o);
        QCOMPARE(card.has_value(), decodes);
        if (!decodes)
            return;
        QCOMPARE(card->content.has_value(), hasContent);
        if (hasContent) {
            QCOMPARE(card->content->text.value_or(QString()), text);
            QCOMPARE(card->content->memo.value_or(QString()), memo);
            // Neither a string nor a memo-only object fills the file members.
            QVERIFY(!card->content->fileName && !card->content->fileType);
        }
    }

    void contentEncodesOnlyPresentMembersAsObject()
    {
        CardContent memoOnly;
        memoOnly.memo = QStringLiteral("m");
        // Unset members are left out, not written as null.
        QCOMPARE(memoOnly.toJson(), obj(R"({"memo":"m"})"));
        // A bare-string card is written back in the object shape.
        const auto fromString = CardContent::fromJson(QJsonValue(QStringLiteral("t")));
        QCOMPARE(fromString->toJson(), obj(R"({"text":"t"})"));
    }

    // Each of the eight required members is both removed and set to null, giving sixteen rows.
    // Five type mismatches follow: file_size must be a whole number, so "12" and 1.5 fail.
    // is_active must be a bool, and title a string. archived_at is absent from validCard, but a
    // bool there still rejects the card.
    void cardRejects_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");  // Undefined: removed
        for (const char *required : {"id", "board_id", "type", "title", "expires_at", "is_active", "reactivation_count",
                                     "auto_expired_due_to_downgrade"}) {
            // addRow builds a distinct row name for each member.
            QTest::addRow("missing %s", required) << QString::fromLatin1(required) << QJsonValue(QJsonValue::Undefined);
            QTest::addRow("null %s", required) << QString::fromLatin1(required) << QJsonValue(QJsonValue::Null);
        }
        QTest::newRow("file_size as string") << "file_size" << QJsonValue(QStringLiteral("12"));
        QTest::newRow("file_size fractional") << "file_size" << QJsonValue(1.5);
        QTest::newRow("is_active as number") << "is_active" << QJsonValue(1);
        QTest::newRow("title as number") << "title" << QJsonValue(7);
        QTest::newRow("archived_at as bool") << "archived_at" << QJsonValue(true);
    }
    void cardRejects()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QJsonObject o = validCard();
        if (value.isUndefined())
            o.remove(member);
        else
            o.insert(member, value);
        QVERIFY(!CardDTO::fromJson(o));
    }

    void userOptionalAndRequired()
    {
        const auto minimal = UserDTO::fromJson(obj(R"({"id":"u","username":"kim","tier":"free"})"));
        QVERIFY(minimal);
        QVERIFY(!minimal->email && !minimal->createdAt && !minimal->tierExpiredAt);
        // tier is required: missing or null, the user is rejected.
        QVERIFY(!UserDTO::fromJson(obj(R"({"id":"u","username":"kim"})")));
        QVERIFY(!UserDTO::fromJson(obj(R"({"id":"u","username":"kim","tier":null})")));
        // Absent optionals are not written at all.
        const QJsonObject written = minimal->toJson();
        QVERIFY(!written.contains(QStringLiteral("email")));
        QVERIFY(!written.contains(QStringLiteral("created_at")));
        // The written object equals the input exactly, so no other member is added.
        QCOMPARE(written, obj(R"({"id":"u","username":"kim","tier":"free"})"));
    }

    void tierPolicy()
    {
        // A null max_file_size_mb decodes the same as an absent one.
        const auto bare = TierPolicyDTO::fromJson(obj(R"({"id":"p","tier":"free","max_active_nodes":3,
            "available_durations":[3,24],"reactivation_window_days":3,"max_file_size_mb":null})"));
        QVERIFY(bare);
        QVERIFY(!bare->maxFileSizeMb && !bare->allowedFileTypes);
        QCOMPARE(bare->availableDurations, (QList<qint64> {3, 24}));
        // One string among the durations rejects the whole policy.
        QVERIFY(!TierPolicyDTO::fromJson(obj(R"({"id":"p","tier":"free","max_active_nodes":3,
            "available_durations":[3,"24"],"reactivation_window_days":3})")));
        // allowed_file_types as a string rather than a list is rejected.
        QVERIFY(!TierPolicyDTO::fromJson(obj(R"({"id":"p","tier":"free","max_active_nodes":3,
            "available_durations":[3],"reactivation_window_days":3,"allowed_file_types":"*"})")));
    }

    void roundTrips()
    {
        const auto card = CardDTO::fromJson(validCard());
        // Writing and decoding again gives an equal card, with the unknown "extra" member already
        // dropped at the first decode.
        QCOMPARE(CardDTO::fromJson(card->toJson()), card);
        const auto board = BoardDTO::fromJson(obj(R"({"id":"b","user_id":"u","title":"My Canvas"})"));
        QVERIFY(board);
        QCOMPARE(BoardDTO::fromJson(board->toJson()), board);
        // A board with only an id lacks required members and is rejected.
        QVERIFY(!BoardDTO::fromJson(obj(R"({"id":"b"})")));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
