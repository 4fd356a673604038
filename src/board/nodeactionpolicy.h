#pragma once

#include "nodevm.h"

#include <QSet>

// What can be done with a card, decided here alone: the dashboard's row, its
// context menu, the keyboard, the viewer and the terminal client all ask,
// none decides for itself.
namespace NodeActionPolicy {

enum class Action {
    Open,  // the viewer
    Download,  // a file card's bytes, while it is active
    CopyText,  // a note's whole text
    CopyLink,  // a file card's web address
    QrCode,  // that address as a code
    Edit,  // title and text or memo, while active and not expired
    Reactivate,  // where the card's rules allow it
    Delete,
};

QSet<Action> availableActions(const NodeVM &node);
bool offers(const NodeVM &node, Action action);

}  // namespace NodeActionPolicy
