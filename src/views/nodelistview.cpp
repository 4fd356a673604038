/*
 * Lists NodeListModel rows painted by NodeRowDelegate and re-emits the delegate's click requests
 * as its own row signals. Each row's context menu offers the same actions through the same
 * signals, so the keyboard reaches all of them. followDownloads rescans the model on dataChanged,
 * on modelReset and when shown, and runs a timer only while some row shows unknown download
 * progress. Each tick advances an angle that the delegate paints. Hiding the view stops the timer.
 */
#include "nodelistview.h"

#include "nodelistmodel.h"
#include "noderowdelegate.h"
#include "noderowlayout.h"

#include "board/nodeactionpolicy.h"
#include "board/textcopymodel.h"
#include "common/texts.h"
#include "transfers/downloadstate.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

NodeListView::NodeListView(NodeListModel *model, TextCopyModel *copy, QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new NodeRowDelegate(this)), m_copy(copy), m_spinner(new QTimer(this))
{
    setModel(model);
    setItemDelegate(m_delegate);
    // Uniform sizes hold because the delegate gives every row the same fixed height.
    setUniformItemSizes(true);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(cvTr("파일 목록"));

    // These five delegate signals pass straight through. Copy, link copy, QR code and edit come
    // only from the context menu.
    connect(m_delegate, &NodeRowDelegate::openRequested, this, &NodeListView::openRequested);
    connect(m_delegate, &NodeRowDelegate::downloadRequested, this, &NodeListView::downloadRequested);
    connect(m_delegate, &NodeRowDelegate::revealRequested, this, &NodeListView::revealRequested);
    connect(m_delegate, &NodeRowDelegate::reactivateRequested, this, &NodeListView::reactivateRequested);
    connect(m_delegate, &NodeRowDelegate::deleteRequested, this, &NodeListView::deleteRequested);

    // The indeterminate download spinner turns only while one is shown.
    m_spinner->setInterval(50);
    // 18 degrees every 50 ms is 20 ticks per turn, about one turn a second. The modulo keeps the
    // angle within 0 to 359.
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 18) % 360;
        m_delegate->setSpinnerAngle(m_angle);
        viewport()->update();
    });
    // Any change rescans every row, not just the changed range.
    connect(model, &QAbstractItemModel::dataChanged, this, &NodeListView::followDownloads);
    connect(model, &QAbstractItemModel::modelReset, this, &NodeListView::followDownloads);
}

void NodeListView::followDownloads()
{
    // Only a Downloading row whose fraction is invalid, meaning its progress is unknown, needs the
    // spinner. The loop stops at the first such row, and a hidden view never spins.
    bool spinning = false;
    if (isVisible()) {
        for (int row = 0; row < m_model->rowCount() && !spinning; ++row) {
            const QModelIndex index = m_model->index(row);
            spinning = index.data(NodeListModel::DownloadKindRole).toInt() == int(DownloadState::Kind::Downloading)
                && !index.data(NodeListModel::DownloadFractionRole).isValid();
        }
    }
    // A running timer is left alone rather than restarted. Any case without a spinning row stops
    // it.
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
    // showEvent recomputes whether to spin, so stopping here loses nothing.
    m_spinner->stop();
}

QMenu *NodeListView::menuFor(int row)
{
    // The menu is rebuilt from the node's current state on each call, so its entries match what
    // the row shows at that moment.
    const NodeVM &node = m_model->node(row);
    const QSet<NodeActionPolicy::Action> actions = NodeActionPolicy::availableActions(node);
    auto *menu = new QMenu(this);
    menu->setAccessibleName(node.title);
    // Closed also when an assistive tool activates an item.
    connect(menu, &QMenu::triggered, menu, &QMenu::hide);
    auto add = [this, menu, row](const QString &text, void (NodeListView::*signal)(int)) {
        // Doubling each ampersand keeps it as a literal character instead of a mnemonic marker.
        QAction *action = menu->addAction(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The row number is fixed when the menu is built and carried by whichever member signal is
        // passed in.
        connect(action, &QAction::triggered, this, [this, signal, row] { Q_EMIT(this->*signal)(row); });
        return action;
    };
    add(cvTr("열기"), &NodeListView::openRequested);
    if (node.canCopyText()) {
        add(cvTr("복사"), &NodeListView::copyRequested);
    }
    if (TextCopyModel::linkOf(node)) {
        add(cvTr("링크 복사"), &NodeListView::linkCopyRequested);
        add(cvTr("QR 코드"), &NodeListView::qrCodeRequested);
    }
    if (actions.contains(NodeActionPolicy::Action::Edit)) {
        add(cvTr("수정"), &NodeListView::editRequested);
    }
    if (actions.contains(NodeActionPolicy::Action::Reactivate)) {
        add(cvTr("재활성화"), &NodeListView::reactivateRequested);
    }
    // The row's download control, for the keyboard and assistive tools.
    if (NodeRowLayout::showsDownload(node)) {
        // These entries mirror the delegate's click. Done reveals the file, Failed retries through
        // downloadRequested, Downloading shows a disabled entry, and anything else starts a
        // download.
        const int kind = m_model->index(row).data(NodeListModel::DownloadKindRole).toInt();
        if (kind == int(DownloadState::Kind::Done)) {
            add(cvTr("다운로드 완료"), &NodeListView::revealRequested);
        } else if (kind == int(DownloadState::Kind::Failed)) {
            add(cvTr("다운로드 재시도"), &NodeListView::downloadRequested);
        } else if (kind == int(DownloadState::Kind::Downloading)) {
            add(cvTr("다운로드 중"), &NodeListView::downloadRequested)->setEnabled(false);
        } else {
            add(cvTr("다운로드"), &NodeListView::downloadRequested);
        }
    }
    // Delete is offered for every row, last and after a separator.
    menu->addSeparator();
    add(cvTr("삭제"), &NodeListView::deleteRequested);
    return menu;
}

void NodeListView::contextMenuEvent(QContextMenuEvent *event)
{
    // The Menu key uses the current row and a mouse click uses the row under the pointer. An empty
    // area shows no menu.
    QModelIndex index = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid()) {
        return;
    }
    setCurrentIndex(index);
    QMenu *menu = menuFor(index.row());
    // The caller owns what menuFor returns. Delete-on-close frees it once the popup closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // For the keyboard, the menu opens at the row's bottom-left corner, 24 px to the right, in
    // global coordinates.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
        ? viewport()->mapToGlobal(visualRect(index).bottomLeft() + QPoint(24, 0))
        : event->globalPos();
    menu->popup(at);
}

void NodeListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    if (index.isValid()) {
        // Return, Enter and Delete act on the current row and are consumed. Other keys, or any key
        // with no current row, get the list's default handling.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT openRequested(index.row());
            return;
        case Qt::Key_Delete:
            Q_EMIT deleteRequested(index.row());
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}
