#include "nodeactionpolicy.h"

namespace NodeActionPolicy {

QSet<Action> availableActions(const NodeVM &node)
{
    QSet<Action> actions;
    if (node.status == NodeStatus::Active && !node.isExpired)
        actions.insert(Action::Edit);
    if (node.canReactivate)
        actions.insert(Action::Reactivate);
    return actions;
}

}  // namespace NodeActionPolicy
