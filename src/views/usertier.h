#pragma once

#include "board/tierlimits.h"
#include "session/sessionstore.h"

#include <QString>

// The plan to load the board under: the signed-in user's tier, or the
// default plan when there is no user or no tier any more.
inline QString userTier(const SessionStore *session)
{
    const auto &user = session->user();
    return user && !user->tier.isEmpty() ? user->tier : QString::fromLatin1(TierLimits::kDefaultTier);
}
