/*
 * Shows the node list model through NodeRowDelegate. The delegate's clicks, the Return/Enter and
 * Delete keys, and each row's context menu all go to CardActions by card id. A timer advances the
 * delegate's spinner angle and repaints the viewport. followDownloads runs the timer only while
 * the view is visible and some row is downloading with no known fraction; it rechecks on every
 * data change, on every reset and on show, and hiding the view stops the timer.
 */
#include "views/dashboard/nodelistview.h"

#include "views/cards/cardactions.h"
#include "views/dashboard/nodelistmodel.h"
#include "views/dashboard/noderowdelegate.h"

#include "transfers/downloadstate.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

NodeListView::NodeListView(NodeListModel *model, CardActions *actions, QWidget *parent)
    : QListView(parent),
      m_model(model),
      m_delegate(new NodeRowDelegate(this)),
      m_actions(actions),
      m_spinner(new QTimer(this))
{
    setModel(model);
    setItemDelegate(m_delegate);
    // The delegate's sizeHint gives every row the same fixed height, so the view can use one row's
    // size for all of them.
    setUniformItemSizes(true);
    // Mouse tracking lets hover state reach the delegate without a button pressed, for the hover
    // wash and the tooltips.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(tr("파일 목록"));

    connect(m_delegate, &NodeRowDelegate::actionRequested, actions, &CardActions::trigger);

    // The indeterminate download spinner turns only while one is shown.
    m_spinner->setInterval(50);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        // Each 50 ms tick adds 18 degrees, so the spinner makes one turn every 20 ticks, or once a
        // second; the modulo keeps the angle between 0 and 359.
        m_angle = (m_angle + 18) % 360;
        m_delegate->setSpinnerAngle(m_angle);
        viewport()->update();
    });
    connect(model, &QAbstractItemModel::dataChanged, this, &NodeListView::followDownloads);
    connect(model, &QAbstractItemModel::modelReset, this, &NodeListView::followDownloads);
}

void NodeListView::followDownloads()
{
    bool spinning = false;
    if (isVisible()) {
        // The loop stops at the first row that needs the spinner. While the view is hidden no row
        // is checked, so the timer stops.
        for (int row = 0; row < m_model->rowCount() && !spinning; ++row) {
            const QModelIndex index = m_model->index(row);
            spinning = index.data(NodeListModel::DownloadKindRole).toInt() == int(DownloadState::Kind::Downloading)
                && !index.data(NodeListModel::DownloadFractionRole).isValid();
        }
    }
    if (spinning && !m_spinner->isActive()) {
        m_spinner->start();
    } else if (!spinning) {
        m_spinner->stop();
    }
}

void NodeListView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    followDownloads();
}

void NodeListView::hideEvent(QHideEvent *event)
{
    QListView::hideEvent(event);
    m_spinner->stop();
}

QString NodeListView::cardIdOf(const QModelIndex &index) const
{
    return index.data(NodeListModel::NodeIdRole).toString();
}

QMenu *NodeListView::menuFor(int row)
{
    return m_actions->menuFor(cardIdOf(m_model->index(row)), this);
}

void NodeListView::contextMenuEvent(QContextMenuEvent *event)
{
    // A keyboard menu opens for the current row and a mouse menu for the row under the pointer;
    // nothing opens over empty space.
    QModelIndex index = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid()) {
        return;
    }
    setCurrentIndex(index);
    QMenu *menu = menuFor(index.row());
    // The caller owns the menu returned by menuFor, so it is set to delete itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // For the keyboard, the menu appears 24 pixels right of the row's bottom-left corner, mapped
    // from viewport coordinates to the screen.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
        ? viewport()->mapToGlobal(visualRect(index).bottomLeft() + QPoint(24, 0))
        : event->globalPos();
    menu->popup(at);
}

void NodeListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    // Only Return, Enter and Delete on a current row are handled here. Every other key, and any
    // key pressed with no current row, goes to QListView for navigation.
    if (index.isValid()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_actions->trigger(CardActions::Action::Open, cardIdOf(index));
            return;
        case Qt::Key_Delete:
            m_actions->trigger(CardActions::Action::Delete, cardIdOf(index));
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}
