#pragma once

#include "board/nodeformatting.h"
#include "board/nodevm.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>

class DownloadModel;
class NodeStore;
class TextCopyModel;

// The board as a list for the dashboard: one row per node in the store's
// order. A row's display text is the card's title, so assistive tools read
// the titles. Follows the store (rows inserted or removed when one block
// appears or goes, otherwise a reset), the download states of the shared
// download model, and the remaining-time texts at the minute they are
// asked for.
class NodeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NodeIdRole = Qt::UserRole + 1,
        // The card's download: -1 none, otherwise DownloadState::Kind.
        DownloadKindRole,
        // Downloading: the fraction from 0 to 1, or an invalid QVariant while unknown.
        DownloadFractionRole,
        ExpiryTextRole,
        ExpiryUrgentRole,
        SizeTextRole,
        // "텍스트를 복사했어요." or "링크를 복사했어요." while the row's copy feedback lasts.
        CopyFeedbackRole,
        // The badge: the card's FileKind as an int.
        FileKindRole,
        // Whether the row shows a download control and a reactivate capsule.
        ShowsDownloadRole,
        OffersReactivationRole,
    };

    NodeListModel(NodeStore *nodes, DownloadModel *downloads, TextCopyModel *copy = nullptr, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The node of `row`; valid until the model next changes.
    const NodeVM &node(int row) const { return m_list.at(row); }
    int rowOf(const QString &cardId) const { return m_rows.value(cardId, -1); }

    // Works the remaining-time texts out again at `now`; rows whose text or
    // urgency changed are announced.
    void refreshTimes(const QDateTime &now);

private:
    void takeNodes();
    void indexRows();
    void onDownloadChanged(const QString &cardId);
    void onCopiedChanged();
    void announce(const QString &cardId, const QList<int> &roles);

    NodeStore *m_nodes;
    DownloadModel *m_downloads;
    TextCopyModel *m_copy;
    QString m_feedbackFor;  // the row whose copy feedback shows
    QList<NodeVM> m_list;  // shared with the store's list: the cards are not copied
    QList<NodeFormatting::Expiry> m_expiry;
    QHash<QString, int> m_rows;
};
