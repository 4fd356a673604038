/*
 * Reads a plan's policy row and counts a board's unexpired active cards through the backend
 * client, each as a coroutine. limits awaits the two in turn and folds them into TierLimits. Every
 * failure becomes a neutral value, no policy or a count of 0, so callers always get limits.
 */
#include "tierservice.h"

#include "backend/backendclient.h"
#include "backend/postgrestquery.h"
#include "backend/timestamp.h"
#include "common/clock.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
// The decoded row of the active-card count: one member "id", a text.
bool isIdRow(const QJsonValue &value)
{
    return value.isObject() && value.toObject().value(QStringLiteral("id")).isString();
}
}  // namespace

TierService::TierService(BackendClient *client, Clock *clock) : m_client(client), m_clock(clock) { }

QCoro::Task<std::optional<TierPolicyDTO>> TierService::fetchPolicy(QString tier)
{
    // The pointer is read before the first suspension and kept in the coroutine frame.
    BackendClient *client = m_client;
    const auto row = co_await client->select(
        PostgrestQuery(QStringLiteral("tier_policies")).select(QStringLiteral("*")).eq(QStringLiteral("tier"), tier),
        true);
    if (!row)
        co_return std::nullopt;
    co_return TierPolicyDTO::fromJson(*row);
}

QCoro::Task<qint64> TierService::countActiveCards(QString boardId)
{
    BackendClient *client = m_client;
    // The time comes from the injected clock, and the server compares expires_at against this
    // text.
    const QString now = Timestamp::format(m_clock->now());
    const auto rows = co_await client->select(PostgrestQuery(QStringLiteral("cards"))
                                                  .select(QStringLiteral("id"))
                                                  .eq(QStringLiteral("board_id"), boardId)
                                                  .eq(QStringLiteral("is_active"), QStringLiteral("true"))
                                                  .gt(QStringLiteral("expires_at"), now));
    if (!rows || !rows->isArray())
        co_return 0;
    const QJsonArray array = rows->toArray();
    // One malformed row voids the whole answer, so a partial count is never returned.
    for (const QJsonValue &row : array) {
        if (!isIdRow(row))
            co_return 0;  // an answer that does not decode counts as a failure
    }
    co_return array.size();
}

QCoro::Task<TierLimits> TierService::limits(QString tier, QString boardId)
{
    // A copy of the two pointers lives in the frame, so the second call after a suspension does
    // not go through this.
    TierService self = *this;
    const auto policy = co_await self.fetchPolicy(tier);
    const qint64 count = co_await self.countActiveCards(boardId);
    co_return TierLimits::from(tier, policy, count);
}
