/*
 * Builds JSON rows shaped like the backend's board, card and tier-policy answers, with fixed ids
 * and with times set relative to one fixed instant, so the board tests can compare against known
 * values. boardRow and cardRow stamp every time through pgTime relative to testNow, and card turns
 * such a row into a CardDTO.
 */
#pragma once

#include "backend/carddto.h"
#include "backend/timestamp.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Rows as the backend sends them, for the board tests.
namespace BoardFixtures {

// These are default ids: boardRow uses both unless given others, and every cardRow carries
// kBoardId as its board_id.
inline const QString kUserId = QStringLiteral("0b6c7f1e-8c3a-4a51-9d0e-3f5a2b1c4d6e");
inline const QString kBoardId = QStringLiteral("b0a4d000-0000-4000-8000-000000000001");

// The instant the fake clocks of the board tests stand at.
inline QDateTime testNow()
{
    return QDateTime(QDate(2026, 12, 11), QTime(10, 25, 18), Qt::UTC);
}

// PostgREST's own rendering of a timestamptz: "+00:00", micro seconds.
inline QString pgTime(const QDateTime &t)
{
    // Qt prints only milliseconds, so the fixed digits 456 are appended to give six fractional
    // digits. A whole second such as testNow() ends in ":18.000456+00:00".
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("456+00:00");
}

inline QJsonObject boardRow(const QString &id = kBoardId, const QString &userId = kUserId)
{
    return QJsonObject {{"id", id},
                        {"user_id", userId},
                        {"title", "My Canvas"},
                        {"viewport", QJsonObject {{"x", 0}, {"y", 0}, {"zoom", 1}}},
                        {"created_at", pgTime(testNow().addDays(-10))},
                        {"updated_at", pgTime(testNow().addDays(-10))}};
}

// An active text card created `ageSecs` before now, expiring `lifeSecs` after now.
inline QJsonObject cardRow(const QString &id, const QString &type = QStringLiteral("text"), qint64 ageSecs = 60,
                           qint64 lifeSecs = 3600, const QDateTime &now = testNow())
{
    QJsonObject content;
    // Only the type "text" gets a text body. Any other type gets file content named after the id,
    // so id "f1" gives "f1.png".
    if (type == QLatin1String("text"))
        content = QJsonObject {{"text", QStringLiteral("note %1").arg(id)}};
    else
        content = QJsonObject {{"fileName", id + QStringLiteral(".png")}, {"fileType", "image/png"}};
    QJsonObject row {
        {"id", id},
        {"board_id", kBoardId},
        {"type", type},
        {"title", type == QLatin1String("text") ? QStringLiteral("Note ") + id : id + QStringLiteral(".png")},
        {"content", content},
        {"position", QJsonObject {{"x", 0}, {"y", 0}}},
        {"size", QJsonObject {{"width", 260}, {"height", 100}}},
        {"file_url", QJsonValue::Null},
        {"thumbnail_url", QJsonValue::Null},
        {"file_size", type == QLatin1String("text") ? QJsonValue(QJsonValue::Null) : QJsonValue(2048)},
        {"file_type", type == QLatin1String("text") ? QJsonValue(QJsonValue::Null) : QJsonValue("image/png")},
        {"expires_at", pgTime(now.addSecs(lifeSecs))},
        {"is_active", true},
        {"archived_at", QJsonValue::Null},
        {"permanent_delete_at", QJsonValue::Null},
        {"reactivation_count", 0},
        {"last_reactivated_at", QJsonValue::Null},
        {"auto_expired_due_to_downgrade", false},
        {"created_at", pgTime(now.addSecs(-ageSecs))},
        {"updated_at", pgTime(now.addSecs(-ageSecs))}};
    return row;
}

inline CardDTO card(const QJsonObject &row)
{
    // The decoded result is dereferenced directly, so callers pass rows that CardDTO::fromJson
    // accepts.
    return *CardDTO::fromJson(row);
}

// maxMb and types default to JSON null, so a policy row can leave both unset.
inline QJsonObject policyRow(const QString &tier, qint64 maxActive, const QJsonArray &durations, qint64 windowDays,
                             const QJsonValue &maxMb = QJsonValue::Null, const QJsonValue &types = QJsonValue::Null)
{
    return QJsonObject {{"id", QStringLiteral("policy-") + tier},
                        {"tier", tier},
                        {"max_active_nodes", maxActive},
                        {"available_durations", durations},
                        {"reactivation_window_days", windowDays},
                        {"max_file_size_mb", maxMb},
                        {"allowed_file_types", types}};
}

}  // namespace BoardFixtures
