#pragma once

#include "views/cards/cardactions.h"

#include <QStyledItemDelegate>

// Paints one dashboard row — badge, title, remaining time and size, the
// download control in its five forms, the reactivate capsule and the trash —
// and turns clicks on them into the card's actions. A row is one painted
// line, not a widget, so a board of thousands scrolls as fast as a short one.
// Everything comes from the list model's roles.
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
    static Part partAt(const QModelIndex &index, const QRect &rect, const QPoint &point, const QFont &font);
    // The tooltip of a part in the row's current state; empty for none.
    static QString toolTipOf(const QModelIndex &index, Part part);
    // The reactivate capsule's width (label and padding).
    static int capsuleWidth(const QFont &font);

    // The spinner's angle for indeterminate downloads; the view advances it.
    void setSpinnerAngle(int angle) { m_spinnerAngle = angle; }

Q_SIGNALS:
    // A click on the row or one of its controls, for the card of that row.
    void actionRequested(CardActions::Action action, const QString &cardId);

private:
    static QFont capsuleFont(const QFont &base);

    int m_spinnerAngle = 0;
};
