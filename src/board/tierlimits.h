#pragma once

#include "backend/tierpolicydto.h"
#include "backend/userdto.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The effective plan limits the program works with. Defaults apply
// field by field when there is no policy row or the row leaves a field null.
struct TierLimits {
    static constexpr qint64 kDefaultMaxActiveNodes = 3;
    static constexpr qint64 kDefaultMaxFileSizeMB = 50;
    static constexpr qint64 kDefaultReactivationWindowDays = 3;

    // The plan of a user whose tier is unknown or empty.
    static constexpr const char *kDefaultTier = "free";

    QString tier = QLatin1String(kDefaultTier);
    qint64 maxActiveNodes = kDefaultMaxActiveNodes;
    qint64 currentActiveNodes = 0;
    QList<qint64> availableDurations = defaultDurations();
    qint64 maxFileSizeMB = kDefaultMaxFileSizeMB;
    QStringList allowedFileTypes = defaultFileTypes();

    bool operator==(const TierLimits &) const = default;

    static QList<qint64> defaultDurations() { return {3, 24}; }
    static QStringList defaultFileTypes() { return {QStringLiteral("*")}; }

    // The plan to work under: `tier`, or the default plan when it is empty.
    static QString effectiveTier(const QString &tier);
    // The signed-in user's plan, or the default plan without a user.
    static QString effectiveTier(const std::optional<UserDTO> &user);

    // The limits for `tier` from its policy (none: the default plan) with
    // `currentActiveNodes` active cards.
    static TierLimits from(const QString &tier, const std::optional<TierPolicyDTO> &policy, qint64 currentActiveNodes);
    // The node store's reactivation window: the policy's, or 3 days.
    static qint64 reactivationWindowDays(const std::optional<TierPolicyDTO> &policy);

    // --- how the limits are applied (the checks belong to the upload and the node store) ---
    // maxFileSizeMB × 1024 × 1024.
    qint64 maxFileSizeBytes() const { return maxFileSizeMB * 1024 * 1024; }
    bool isTooLarge(qint64 bytes) const { return bytes > maxFileSizeBytes(); }
    // True for "*", for no extension, or for a listed extension; `lowerExtension`
    // is the file's extension in lower case without the dot ("" for none).
    bool allowsExtension(const QString &lowerExtension) const;
    bool canCreateCard() const { return currentActiveNodes < maxActiveNodes; }
    bool offersDuration(qint64 hours) const { return availableDurations.contains(hours); }
};
