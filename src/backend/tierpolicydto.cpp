/*
 * Converts a tier_policies row between JSON and TierPolicyDTO. fromJson reads every member through
 * one JsonFields. It rejects the row when any required member is missing or null, or any member
 * has the wrong type. toJson always writes the required members and leaves absent optionals out,
 * so absent stays absent when read back.
 */
#include "tierpolicydto.h"

#include "jsonfields.h"

#include <QJsonArray>

std::optional<TierPolicyDTO> TierPolicyDTO::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonFields f(value.toObject());
    TierPolicyDTO t;
    t.id = f.requiredString("id");
    t.tier = f.requiredString("tier");
    t.maxActiveNodes = f.requiredInteger("max_active_nodes");
    t.availableDurations = f.requiredIntegerArray("available_durations");
    t.reactivationWindowDays = f.requiredInteger("reactivation_window_days");
    t.maxFileSizeMb = f.optionalInteger("max_file_size_mb");
    t.allowedFileTypes = f.optionalStringArray("allowed_file_types");
    t.createdAt = f.optionalString("created_at");
    t.updatedAt = f.optionalString("updated_at");
    // Checked once after all reads, because the reads themselves only record failure.
    if (!f.ok())
        return std::nullopt;
    return t;
}

QJsonObject TierPolicyDTO::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("tier"), tier);
    o.insert(QLatin1String("max_active_nodes"), maxActiveNodes);
    QJsonArray durations;
    for (qint64 d : availableDurations)
        durations.append(d);
    o.insert(QLatin1String("available_durations"), durations);
    o.insert(QLatin1String("reactivation_window_days"), reactivationWindowDays);
    JsonWrite::optional(o, "max_file_size_mb", maxFileSizeMb);
    if (allowedFileTypes)
        o.insert(QLatin1String("allowed_file_types"), QJsonArray::fromStringList(*allowedFileTypes));
    JsonWrite::optional(o, "created_at", createdAt);
    JsonWrite::optional(o, "updated_at", updatedAt);
    return o;
}
