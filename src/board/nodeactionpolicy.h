#pragma once

#include "nodevm.h"

#include <QSet>

// Which guarded actions a card offers: editing while it is active and not
// expired, reactivation when the card's rules allow it.
namespace NodeActionPolicy {

enum class Action { Edit, Reactivate };

QSet<Action> availableActions(const NodeVM &node);

}  // namespace NodeActionPolicy
