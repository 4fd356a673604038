#pragma once

#include <QString>

// What may be done with a card.
enum class NodeStatus { Active, ExpiredArchived, PermanentlyDeleted };

namespace NodeStatuses {
// "active", "expiredArchived", "permanentlyDeleted" (the terminal program's JSON).
inline QString name(NodeStatus status)
{
    switch (status) {
    case NodeStatus::Active:
        return QStringLiteral("active");
    case NodeStatus::ExpiredArchived:
        return QStringLiteral("expiredArchived");
    case NodeStatus::PermanentlyDeleted:
        break;
    }
    return QStringLiteral("permanentlyDeleted");
}
}  // namespace NodeStatuses
