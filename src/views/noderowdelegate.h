#pragma once

#include <QStyledItemDelegate>

class NodeListModel;
class TextCopyModel;

// Paints one dashboard row — badge, title, remaining time and size, the
// download control in its five forms, the reactivate capsule and the trash —
// and turns clicks on them into requests. A row is one painted line, not a
// widget, so a board of thousands scrolls as fast as a short one.
class NodeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { Row, Download, Reactivate, Trash };

    explicit NodeRowDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Which part of the row at `index`, drawn in `rect`, lies under `point`.
    static Part partAt(const NodeListModel *model, int row, const QRect &rect, const QPoint &point,
                       const QFont &font);
    // The tooltip of a part in the row's current state; empty for none.
    static QString toolTipOf(const NodeListModel *model, int row, Part part);
    // The reactivate capsule's width (label and padding).
    static int capsuleWidth(const QFont &font);
    static QFont capsuleFont(const QFont &base);

    // The spinner's angle for indeterminate downloads; the view advances it.
    void setSpinnerAngle(int angle) { m_spinnerAngle = angle; }

Q_SIGNALS:
    void openRequested(int row);
    void downloadRequested(int row);
    void revealRequested(int row);
    void reactivateRequested(int row);
    void deleteRequested(int row);

private:
    int m_spinnerAngle = 0;
};
