/*
 * Builds the effective limits from a plan's policy row and resolves the plan name and the
 * reactivation window, falling back to the struct's defaults.
 */
#include "tierlimits.h"

TierLimits TierLimits::from(const QString &tier, const std::optional<TierPolicyDTO> &policy, qint64 currentActiveNodes)
{
    TierLimits limits;
    limits.tier = tier;
    limits.currentActiveNodes = currentActiveNodes;
    // Without a row every limit keeps its member default: 3 active cards, durations {3, 24}, 50
    // MB, any type.
    if (policy) {
        // A row's own values hold, even an empty duration list; only the two
        // nullable members fall back to their defaults.
        limits.maxActiveNodes = policy->maxActiveNodes;
        limits.availableDurations = policy->availableDurations;
        limits.maxFileSizeMB = policy->maxFileSizeMb.value_or(kDefaultMaxFileSizeMB);
        limits.allowedFileTypes = policy->allowedFileTypes.value_or(defaultFileTypes());
    }
    return limits;
}

QString TierLimits::effectiveTier(const QString &tier)
{
    return tier.isEmpty() ? QString::fromLatin1(kDefaultTier) : tier;
}

QString TierLimits::effectiveTier(const std::optional<UserDTO> &user)
{
    return effectiveTier(user ? user->tier : QString());
}

qint64 TierLimits::reactivationWindowDays(const std::optional<TierPolicyDTO> &policy)
{
    return policy ? policy->reactivationWindowDays : kDefaultReactivationWindowDays;
}

bool TierLimits::allowsExtension(const QString &lowerExtension) const
{
    // With {"pdf", "png"}, "pdf" and "" pass and "exe" fails; a "*" entry passes everything.
    return allowedFileTypes.contains(QStringLiteral("*")) || lowerExtension.isEmpty()
        || allowedFileTypes.contains(lowerExtension);
}
