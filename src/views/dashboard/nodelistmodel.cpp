/*
 * Keeps a flat list model in step with the node store. It holds three things: the store's current
 * list, a matching list of expiry texts worked out at a given time, and a hash from card id to
 * row. When the store signals a change, takeNodes compares the new list with the held one and
 * announces one of four changes: a single block inserted, a single block removed, new contents in
 * the same rows, or a full reset. Download and copy-feedback changes only announce the affected
 * rows' roles, which are found through the id hash. m_list, m_expiry and m_rows must stay the same
 * length and in the same order, so each change path keeps all three aligned before its end call.
 */
#include "views/dashboard/nodelistmodel.h"

#include "board/displaytext.h"
#include "board/nodeactionpolicy.h"
#include "board/nodestore.h"
#include "board/textcopymodel.h"
#include "common/clock.h"
#include "transfers/downloadmodel.h"

namespace {

// The block [first, first + count) of `longer` is what `shorter` lacks, in
// the same order around it; -1 when the two differ otherwise.
qsizetype blockDifference(const QList<NodeVM> &shorter, const QList<NodeVM> &longer)
{
    // count is how much longer `longer` is, and 0 when the sizes match. For example, shorter [a,d]
    // and longer [a,b,c,d] give count 2.
    const qsizetype count = longer.size() - shorter.size();
    qsizetype first = 0;
    // first becomes the length of the shared prefix; in the example above it stops at 1.
    while (first < shorter.size() && shorter.at(first).id() == longer.at(first).id()) {
        ++first;
    }
    // Each remaining item of `shorter` must match `longer` shifted by count. In the example, d at
    // index 1 matches longer[3], so 1 is returned. If the sizes are equal and every id matches, or
    // the extra block sits at the end, the result is shorter.size().
    for (qsizetype i = first; i < shorter.size(); ++i) {
        if (shorter.at(i).id() != longer.at(i + count).id()) {
            return -1;
        }
    }
    return first;
}

}  // namespace

NodeListModel::NodeListModel(NodeStore *nodes, DownloadModel *downloads, TextCopyModel *copy, QObject *parent)
    : QAbstractListModel(parent), m_nodes(nodes), m_downloads(downloads), m_copy(copy)
{
    // The copy model is optional, so its signal is connected only when one is given; data() checks
    // m_copy for the same reason.
    if (m_copy) {
        connect(m_copy, &TextCopyModel::copiedNodeIdChanged, this, &NodeListModel::onCopiedChanged);
    }
    // m_expiry is still empty here, so refreshTimes treats it as fresh: it fills every entry and
    // announces no rows.
    m_list = m_nodes->nodes();
    refreshTimes(m_nodes->clock()->now());
    indexRows();
    connect(m_nodes, &NodeStore::nodesChanged, this, &NodeListModel::takeNodes);
    connect(m_downloads, &DownloadModel::stateChanged, this, &NodeListModel::onDownloadChanged);
}

int NodeListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_list.size());
}

QHash<int, QByteArray> NodeListModel::roleNames() const
{
    // The base class's role names are kept, and each custom role is added under its own name.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(NodeIdRole, "nodeId");
    names.insert(DownloadKindRole, "downloadKind");
    names.insert(DownloadFractionRole, "downloadFraction");
    names.insert(ExpiryTextRole, "expiryText");
    names.insert(ExpiryUrgentRole, "expiryUrgent");
    names.insert(SizeTextRole, "sizeText");
    names.insert(CopyFeedbackRole, "copyFeedback");
    names.insert(FileKindRole, "fileKind");
    names.insert(ShowsDownloadRole, "showsDownload");
    names.insert(OffersReactivationRole, "offersReactivation");
    return names;
}

QVariant NodeListModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and any index with a parent are rejected, so row() is in range for both
    // m_list and m_expiry below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return QVariant();
    }
    const NodeVM &node = m_list.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return DisplayText::line(node.title);
    case NodeIdRole:
        return node.id();
    case DownloadKindRole: {
        // Download state is read live from the download model rather than cached here, so
        // onDownloadChanged only has to announce the row.
        const std::optional<DownloadState> state = m_downloads->state(node.id());
        return state ? int(state->kind) : -1;
    }
    case DownloadFractionRole: {
        const std::optional<DownloadState> state = m_downloads->state(node.id());
        // With no state or no fraction this returns an invalid QVariant; while downloading, the
        // view and delegate read that as an unknown fraction and show the spinner.
        return state && state->fraction ? QVariant(*state->fraction) : QVariant();
    }
    case ExpiryTextRole:
        // Expiry values come from the cache, so they change only when takeNodes or refreshTimes
        // rebuilds it.
        return m_expiry.at(index.row()).text;
    case ExpiryUrgentRole:
        return m_expiry.at(index.row()).isUrgent;
    case SizeTextRole:
        return node.sizeText;
    case CopyFeedbackRole:
        // Text feedback is checked before link feedback, so if both hold for a node, the text
        // message is shown.
        if (m_copy && m_copy->isShowingFeedback(node.id())) {
            return TextCopyModel::feedbackText();
        }
        if (m_copy && m_copy->isShowingLinkFeedback(node.id())) {
            return TextCopyModel::linkFeedbackText();
        }
        return QString();
    case FileKindRole:
        return int(node.kind);
    case ShowsDownloadRole:
        return NodeActionPolicy::offers(node, NodeActionPolicy::Action::Download);
    case OffersReactivationRole:
        return NodeActionPolicy::offers(node, NodeActionPolicy::Action::Reactivate);
    default:
        return QVariant();
    }
}

void NodeListModel::takeNodes()
{
    const QList<NodeVM> &incoming = m_nodes->nodes();
    // now is read once, so every expiry computed in this call uses the same moment.
    const QDateTime now = m_nodes->clock()->now();
    auto expiries = [&now](const QList<NodeVM> &nodes, qsizetype from, qsizetype count) {
        QList<NodeFormatting::Expiry> out;
        out.reserve(count);
        for (qsizetype i = from; i < from + count; ++i) {
            out.append(NodeFormatting::expiry(nodes.at(i).expiresAt, now));
        }
        return out;
    };

    // Shrink case. If incoming is the held list with one contiguous block taken out, only that
    // removal is announced. For example, held [a,b,c,d] and incoming [a,d] give first 1 and count
    // 2, so rows 1 to 2 are removed.
    if (incoming.size() < m_list.size()) {
        const qsizetype first = blockDifference(incoming, m_list);
        if (first >= 0) {
            const qsizetype count = m_list.size() - incoming.size();
            beginRemoveRows(QModelIndex(), int(first), int(first + count - 1));
            m_list = incoming;
            // The kept rows keep their cached expiries; only the removed block's entries are
            // dropped.
            m_expiry.remove(first, count);
            indexRows();
            endRemoveRows();
            return;
        }
    } else if (incoming.size() > m_list.size()) {
        // Growth case. The new rows' expiries are computed from incoming and inserted at the same
        // positions, so m_expiry stays aligned with m_list.
        const qsizetype first = blockDifference(m_list, incoming);
        if (first >= 0) {
            const qsizetype count = incoming.size() - m_list.size();
            beginInsertRows(QModelIndex(), int(first), int(first + count - 1));
            const QList<NodeFormatting::Expiry> added = expiries(incoming, first, count);
            m_list = incoming;
            for (qsizetype i = 0; i < count; ++i) {
                m_expiry.insert(first + i, added.at(i));
            }
            indexRows();
            endInsertRows();
            // Rows that stayed may have changed (a load brings fresh cards).
            if (!m_list.isEmpty()) {
                Q_EMIT dataChanged(index(0), index(int(m_list.size()) - 1));
            }
            return;
        }
    } else if (blockDifference(m_list, incoming) == m_list.size()) {
        // The same cards in the same order: their contents may have changed.
        m_list = incoming;
        // Same ids in the same order: m_rows is still valid and needs no rebuild, but every expiry
        // is recomputed at now and all rows are announced.
        m_expiry = expiries(m_list, 0, m_list.size());
        if (!m_list.isEmpty()) {
            Q_EMIT dataChanged(index(0), index(int(m_list.size()) - 1));
        }
        return;
    }
    // Any other change, such as a reorder, a replacement or several blocks at once, resets the
    // model and rebuilds the expiries and the id index.
    beginResetModel();
    m_list = incoming;
    m_expiry = expiries(m_list, 0, m_list.size());
    indexRows();
    endResetModel();
}

void NodeListModel::indexRows()
{
    m_rows.clear();
    m_rows.reserve(m_list.size());
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        // If two cards share an id, the later row replaces the earlier one in the hash.
        m_rows.insert(m_list.at(i).id(), int(i));
    }
}

void NodeListModel::refreshTimes(const QDateTime &now)
{
    // fresh means m_expiry does not line up with m_list, as in the constructor. In that case every
    // entry is written and no row is announced. Otherwise only rows whose computed expiry differs
    // are rewritten and announced, with just the two expiry roles.
    const bool fresh = m_expiry.size() != m_list.size();
    if (fresh) {
        m_expiry.resize(m_list.size());
    }
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        NodeFormatting::Expiry expiry = NodeFormatting::expiry(m_list.at(i).expiresAt, now);
        if (!fresh && expiry == m_expiry.at(i)) {
            continue;
        }
        m_expiry[i] = std::move(expiry);
        if (!fresh) {
            const QModelIndex changed = index(int(i));
            Q_EMIT dataChanged(changed, changed, {ExpiryTextRole, ExpiryUrgentRole});
        }
    }
}

void NodeListModel::announce(const QString &cardId, const QList<int> &roles)
{
    // Ids with no row give -1 and are ignored.
    const int row = rowOf(cardId);
    if (row >= 0) {
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed, roles);
    }
}

void NodeListModel::onDownloadChanged(const QString &cardId)
{
    announce(cardId, {DownloadKindRole, DownloadFractionRole});
}

void NodeListModel::onCopiedChanged()
{
    const QString now = m_copy->copiedNodeIdText();
    // The previous id is swapped out so that both the row losing its feedback and the row gaining
    // it repaint. When the id has not changed, one announcement covers it.
    const QString before = std::exchange(m_feedbackFor, now);
    announce(before, {CopyFeedbackRole});
    if (now != before) {
        announce(now, {CopyFeedbackRole});
    }
}
