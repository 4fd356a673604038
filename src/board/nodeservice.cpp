/*
 * Builds the JSON bodies for card and board rows and runs the requests for them through
 * BackendClient: select, insert, update and delete against PostgREST tables, plus listing and
 * removal in the storage bucket. The body builders are static and take `now` as an argument. The
 * coroutines read the clock once and pass its value in, so a single request uses one instant
 * throughout. Reads go through RecordDecoding, and card lists go through readableCards, which
 * drops rows it cannot read instead of failing. Every coroutine follows the copy-before-wait rule
 * stated above them.
 */
#include "nodeservice.h"

#include "backend/backendclient.h"
#include "backend/backenderror.h"
#include "backend/postgrestquery.h"
#include "backend/recorddecoding.h"
#include "backend/timestamp.h"
#include "common/clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

// Warnings about card rows that were left out are logged under this category.
Q_LOGGING_CATEGORY(lcCards, "corvane.cards")

namespace {
const QString kBoards = QStringLiteral("boards");
const QString kCards = QStringLiteral("cards");
const QString kId = QStringLiteral("id");
const QString kUpdatedAt = QStringLiteral("updated_at");

QString bucket()
{
    // The bucket name is a Latin-1 constant, turned into a QString on each call.
    return QString::fromLatin1(NodeService::kBucket);
}

PostgrestQuery cardById(const QString &cardId)
{
    // PostgREST equality filter on the id, so every update and delete targets exactly that card's
    // row.
    return PostgrestQuery(kCards).eq(kId, cardId);
}

// One row that does not read as a card (a member missing, null or of the
// wrong type, a number past what 64 bits hold) is left out, not the whole
// board: the rest is listed and counted. A card listed twice is listed once.
Result<QList<CardDTO>> readableCards(const QJsonValue &rows)
{
    // Only an answer that is not an array fails the whole read; bad elements inside it are
    // skipped.
    if (!rows.isArray())
        return BackendError::decode();
    const QJsonArray array = rows.toArray();
    QList<CardDTO> cards;
    cards.reserve(array.size());
    QSet<QString> seen;
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto card = CardDTO::fromJson(array.at(i));
        if (!card) {
            qCWarning(lcCards) << "card row" << i << "left out: it does not read as a card";
            continue;
        }
        // The first occurrence of an id wins, and later rows with that id are dropped even if
        // their contents differ.
        if (seen.contains(card->id)) {
            qCWarning(lcCards) << "card row" << i << "left out: its id came earlier in the list";
            continue;
        }
        seen.insert(card->id);
        cards.append(std::move(*card));
    }
    return cards;
}
}  // namespace

NodeService::NodeService(BackendClient *client, Clock *clock) : m_client(client), m_clock(clock) { }

QString NodeService::titleOrUntitled(const QString &title)
{
    // Only an empty title is replaced; a title made only of spaces is kept.
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

QString NodeService::storageFolder(const QString &userId, const QString &cardId)
{
    // For example, user "u1" and card "c9" give "uploads/u1/c9". removeStoredFiles lists files
    // under this prefix.
    return QStringLiteral("uploads/") + userId + QLatin1Char('/') + cardId;
}

OrderedJson NodeService::contentJson(const CardContent &content)
{
    // Only the members that are set are written, so empty content gives {} and no member is sent
    // as null.
    OrderedJson o;
    if (content.text)
        o.add(QStringLiteral("text"), *content.text);
    if (content.fileName)
        o.add(QStringLiteral("fileName"), *content.fileName);
    if (content.fileType)
        o.add(QStringLiteral("fileType"), *content.fileType);
    if (content.memo)
        o.add(QStringLiteral("memo"), *content.memo);
    return o;
}

OrderedJson NodeService::cardInsert(const QString &boardId, const QString &type, const QString &title,
                                    const CardContent &content, const std::optional<qint64> &fileSize,
                                    const std::optional<QString> &fileType, qint64 hours, const QDateTime &now)
{
    OrderedJson body;
    body.add(QStringLiteral("board_id"), boardId)
        .add(QStringLiteral("type"), type)
        .add(QStringLiteral("title"), titleOrUntitled(title))
        .add(QStringLiteral("content"), contentJson(content))
        .add(QStringLiteral("position"), OrderedJson().add(QStringLiteral("x"), 0).add(QStringLiteral("y"), 0))
        .add(QStringLiteral("size"),
             OrderedJson().add(QStringLiteral("width"), 260).add(QStringLiteral("height"), 100));
    // file_url is absent at creation: the upload writes it once the file is stored.
    if (fileSize)
        body.add(QStringLiteral("file_size"), QJsonValue(double(*fileSize)));
    if (fileType)
        body.add(QStringLiteral("file_type"), *fileType);
    // The expiry is `hours` after `now`, so 24 hours expires one day after creation.
    body.add(QStringLiteral("expires_at"), Timestamp::format(now.addSecs(hours * 3600)))
        .add(QStringLiteral("is_active"), true)
        // archived_at, permanent_delete_at: absent at creation.
        .add(QStringLiteral("reactivation_count"), 0)
        // last_reactivated_at: absent at creation.
        .add(QStringLiteral("auto_expired_due_to_downgrade"), false);
    return body;
}

OrderedJson NodeService::archiveUpdate(qint64 windowDays, const QDateTime &now)
{
    // archived_at and updated_at use the same text, and permanent_delete_at is windowDays later.
    // For example, 30 gives now plus 30 days.
    const QString nowText = Timestamp::format(now);
    return OrderedJson()
        .add(QStringLiteral("is_active"), false)
        .add(QStringLiteral("archived_at"), nowText)
        .add(QStringLiteral("permanent_delete_at"), Timestamp::format(now.addSecs(windowDays * 86400)))
        .add(kUpdatedAt, nowText);
}

OrderedJson NodeService::reactivationUpdate(const CardDTO &card, const QDateTime &now)
{
    const QString nowText = Timestamp::format(now);
    // A reactivated card always gets 24 hours. The archive fields are sent as null so that they
    // are cleared on the server, and the count is one more than the card's current count.
    return OrderedJson()
        .add(QStringLiteral("is_active"), true)
        .add(QStringLiteral("expires_at"), Timestamp::format(now.addSecs(86400)))
        .add(QStringLiteral("archived_at"), QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("permanent_delete_at"), QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("auto_expired_due_to_downgrade"), false)
        .add(QStringLiteral("reactivation_count"), QJsonValue(double(card.reactivationCount + 1)))
        .add(QStringLiteral("last_reactivated_at"), nowText)
        .add(kUpdatedAt, nowText);
}

CardContent NodeService::makeEditedContent(const std::optional<CardContent> &existing,
                                           const std::optional<QString> &text, const std::optional<QString> &memo)
{
    CardContent out;
    // Any existing text or memo is replaced, not merged. Only the file's name and type carry over
    // from `existing`.
    out.text = text;
    if (existing) {
        out.fileName = existing->fileName;
        out.fileType = existing->fileType;
    }
    if (memo) {
        // White space and newlines at both ends; nothing left means no memo.
        const QString trimmed = memo->trimmed();
        // For example, "  note\n" becomes "note", while "   " leaves no memo, and the old memo is
        // not kept either.
        if (!trimmed.isEmpty())
            out.memo = trimmed;
    }
    return out;
}

// Each coroutine copies what it needs out of `this` before its first wait, so
// that a service value that goes away while a request runs is never read again.

QCoro::Task<Result<BoardDTO>> NodeService::fetchOrCreateBoard(QString userId)
{
    BackendClient *client = m_client;
    // The limit of 1 means only the first board in the given order is used, even if the user has
    // several.
    const auto rows = co_await client->select(PostgrestQuery(kBoards)
                                                  .select(QStringLiteral("*"))
                                                  .eq(QStringLiteral("user_id"), userId)
                                                  .order(QStringLiteral("created_at"), false, true)
                                                  .limit(1));
    if (!rows)
        co_return rows.error();
    const auto boards = RecordDecoding::list<BoardDTO>(*rows);
    if (!boards)
        co_return boards.error();
    // If no board exists, one is inserted with a default title and viewport, and the inserted row
    // is read back as the result.
    if (!boards->isEmpty())
        co_return boards->first();

    const QByteArray body = OrderedJson()
                                .add(QStringLiteral("user_id"), userId)
                                .add(QStringLiteral("title"), QStringLiteral("My Canvas"))
                                .add(QStringLiteral("viewport"),
                                     OrderedJson()
                                         .add(QStringLiteral("x"), 0.0)
                                         .add(QStringLiteral("y"), 0.0)
                                         .add(QStringLiteral("zoom"), 1.0))
                                .bytes();
    const auto inserted = co_await client->insert(PostgrestQuery(kBoards).select(QStringLiteral("*")), body, true);
    if (!inserted)
        co_return inserted.error();
    co_return RecordDecoding::one<BoardDTO>(*inserted);
}

QCoro::Task<Result<QList<CardDTO>>> NodeService::fetchCards(QString boardId)
{
    BackendClient *client = m_client;
    const auto rows = co_await client->select(PostgrestQuery(kCards)
                                                  .select(QStringLiteral("*"))
                                                  .eq(QStringLiteral("board_id"), boardId)
                                                  .order(QStringLiteral("created_at"), true, true));
    if (!rows)
        co_return rows.error();
    // A failed request passes its error through. A successful one still fails only if the answer
    // is not an array.
    co_return readableCards(*rows);
}

QCoro::Task<Result<CardDTO>> NodeService::createCard(QString boardId, QString type, QString title, CardContent content,
                                                     std::optional<qint64> fileSize, std::optional<QString> fileType,
                                                     qint64 hours)
{
    BackendClient *client = m_client;
    // The clock is read before the wait, so the expiry is measured from when the call was made.
    const QByteArray body
        = cardInsert(boardId, type, title, content, fileSize, fileType, hours, m_clock->now()).bytes();
    const auto inserted = co_await client->insert(PostgrestQuery(kCards).select(QStringLiteral("*")), body, true);
    if (!inserted)
        co_return inserted.error();
    co_return RecordDecoding::one<CardDTO>(*inserted);
}

// Static and handed the client pointer, so it never reads a NodeService. The update's answer body
// is ignored, and success gives Done.
QCoro::Task<VoidResult> NodeService::patchCard(BackendClient *client, QString cardId, QByteArray body)
{
    const auto answer = co_await client->update(cardById(cardId), body);
    if (!answer)
        co_return answer.error();
    co_return Done {};
}

QCoro::Task<VoidResult> NodeService::setFileUrl(QString cardId, QString fileUrl)
{
    BackendClient *client = m_client;
    const QByteArray body = OrderedJson()
                                .add(QStringLiteral("file_url"), fileUrl)
                                .add(kUpdatedAt, Timestamp::format(m_clock->now()))
                                .bytes();
    VoidResult patched = co_await patchCard(client, cardId, body);
    co_return patched;
}

QCoro::Task<VoidResult> NodeService::editCard(QString cardId, QString title, CardContent content)
{
    BackendClient *client = m_client;
    const QByteArray body = OrderedJson()
                                .add(QStringLiteral("title"), titleOrUntitled(title))
                                .add(QStringLiteral("content"), contentJson(content))
                                .add(kUpdatedAt, Timestamp::format(m_clock->now()))
                                .bytes();
    VoidResult patched = co_await patchCard(client, cardId, body);
    co_return patched;
}

QCoro::Task<VoidResult> NodeService::deleteCard(CardDTO card, QString userId)
{
    // The service is copied, so that the storage cleanup after the wait reads the copy and not
    // `this`.
    NodeService self = *this;
    const auto answer = co_await self.m_client->remove(cardById(card.id));
    if (!answer)
        co_return answer.error();
    // Stored files are removed only for file cards, and only after the row is deleted.
    // removeStoredFiles returns nothing, so a storage failure leaves the result Done.
    if (card.type == QLatin1String("file"))
        co_await NodeService(self).removeStoredFiles(userId, card.id);
    co_return Done {};
}

QCoro::Task<void> NodeService::removeStoredFiles(QString userId, QString cardId)
{
    BackendClient *client = m_client;
    const QString prefix = storageFolder(userId, cardId);
    const auto listed = co_await client->storageList(bucket(), prefix);
    // A listing error ends the cleanup silently. Each listed entry's "name" is joined to the
    // card's folder prefix.
    if (!listed)
        co_return;
    QStringList paths;
    for (const QJsonValue &entry : *listed)
        paths << prefix + QLatin1Char('/') + entry.toObject().value(QStringLiteral("name")).toString();
    // An empty listing sends no remove request at all.
    if (paths.isEmpty())
        co_return;
    co_await client->storageRemove(bucket(), paths);
}

QCoro::Task<VoidResult> NodeService::archiveCard(QString cardId, qint64 windowDays)
{
    BackendClient *client = m_client;
    // The archive window starts at the clock's current time, read before the request is sent.
    const QByteArray body = archiveUpdate(windowDays, m_clock->now()).bytes();
    VoidResult patched = co_await patchCard(client, cardId, body);
    co_return patched;
}

QCoro::Task<VoidResult> NodeService::reactivateCard(CardDTO card)
{
    BackendClient *client = m_client;
    // The new count comes from the `card` passed in, so it is one more than the count in that
    // copy, not a value read from the server.
    const QByteArray body = reactivationUpdate(card, m_clock->now()).bytes();
    VoidResult patched = co_await patchCard(client, card.id, body);
    co_return patched;
}
