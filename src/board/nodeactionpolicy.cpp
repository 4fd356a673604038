/*
 * Decides which actions a card offers from its status, expiry, kind and link. Every question goes
 * through availableActions, which builds the whole set from scratch on each call.
 */
#include "nodeactionpolicy.h"

#include "textcopymodel.h"

namespace NodeActionPolicy {

QSet<Action> availableActions(const NodeVM &node)
{
    // Open and Delete are offered for every card, whatever its state.
    QSet<Action> actions {Action::Open, Action::Delete};
    const bool live = node.status == NodeStatus::Active && !node.isExpired;
    if (live && !node.isText && node.fileURL().has_value())
        actions.insert(Action::Download);
    if (node.canCopyText())
        actions.insert(Action::CopyText);
    // A card with a link gets CopyLink and QrCode together, or neither.
    if (TextCopyModel::linkOf(node))
        actions << Action::CopyLink << Action::QrCode;
    if (live)
        actions.insert(Action::Edit);
    if (node.canReactivate)
        actions.insert(Action::Reactivate);
    return actions;
}

bool offers(const NodeVM &node, Action action)
{
    return availableActions(node).contains(action);
}

}  // namespace NodeActionPolicy
