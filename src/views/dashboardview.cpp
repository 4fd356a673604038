/*
 * Builds the signed-in dashboard as one column: a header, a board that takes all spare height, a
 * hairline and a footer. The header shows the signed-in username and the usage text. It is
 * refilled whenever the session's user, the node list or the limits change. The footer's sign-out
 * link runs the signOut coroutine.
 */
#include "dashboardview.h"

#include "gearbutton.h"
#include "mainmenu.h"
#include "shellcontroller.h"
#include "design/rolecolour.h"
#include "design/snapbutton.h"

#include "board/nodestore.h"
#include "platform/texts.h"
#include "session/sessionstore.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Makes a plain horizontal line in the hairline role, so it recolours itself when the appearance
// switches.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    RoleColour::text(line, PaletteRole::Hairline);
    return line;
}

} // namespace

DashboardView::DashboardView(ShellController *shell, QWidget *parent) : QWidget(parent), m_shell(shell)
{
    // The shell's parts (session, nodes, tray availability) are read here, and again on every
    // refresh and sign-out, so the shell must outlive this view.
    const ShellParts &parts = shell->parts();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    m_username = new QLabel;
    QFont nameFont = m_username->font();
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    m_username->setFont(nameFont);
    RoleColour::text(m_username, PaletteRole::PrimaryText);
    m_usage = new QLabel;
    QFont usageFont(QStringLiteral("monospace"));
    usageFont.setStyleHint(QFont::Monospace);
    usageFont.setPixelSize(12);
    m_usage->setFont(usageFont);
    RoleColour::text(m_usage, PaletteRole::SecondaryText);
    header->addWidget(m_username);
    header->addStretch();
    header->addWidget(m_usage);
    column->addLayout(header);

    auto *board = new QWidget;
    board->setObjectName(QStringLiteral("board"));
    column->addWidget(board, 1);

    column->addWidget(divider());
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 10);
    auto *signOutLink = new SnapButton(cvTr("로그아웃"));
    QFont captionFont = signOutLink->font();
    captionFont.setPixelSize(12);
    signOutLink->setFont(captionFont);
    footer->addWidget(signOutLink);
    footer->addStretch();
    // With a tray available the settings menu is reached there, so the gear only appears in the
    // footer when there is no tray.
    if (!parts.trayAvailable) {
        footer->addWidget(new GearButton(shell->gearMenu()->menu()));
    }
    column->addLayout(footer);

    connect(signOutLink, &QPushButton::clicked, this, &DashboardView::signOut);
    // Each of these three changes can alter the name or the counts, and all of them redo the whole
    // header.
    connect(parts.session, &SessionStore::userChanged, this, &DashboardView::refreshHeader);
    connect(parts.nodes, &NodeStore::nodesChanged, this, &DashboardView::refreshHeader);
    connect(parts.nodes, &NodeStore::limitsChanged, this, &DashboardView::refreshHeader);
    // Fills the header once now, because none of the signals above may fire before the view is
    // first shown.
    refreshHeader();
}

QString DashboardView::usageText() const
{
    const NodeStore *nodes = m_shell->parts().nodes;
    // Reads both numbers live from the store. For example, 3 active nodes and a limit of 5 give
    // "3/5".
    return QString::number(nodes->activeCount()) + QLatin1Char('/') + QString::number(nodes->limits().maxActiveNodes);
}

void DashboardView::refreshHeader()
{
    const auto &user = m_shell->parts().session->user();
    // When no user is signed in, the name label is emptied rather than left showing the previous
    // user.
    m_username->setText(user ? user->username : QString());
    m_usage->setText(usageText());
}

QCoro::Task<void> DashboardView::signOut()
{
    QPointer<DashboardView> self(this);
    // The node store is held through a QPointer because the sign-out is awaited. If the store is
    // destroyed meanwhile, the pointer becomes null and the clear below is skipped.
    QPointer<NodeStore> nodes(m_shell->parts().nodes);
    co_await m_shell->parts().session->signOut();
    // After the await only this guarded pointer is touched, not the view's members.
    if (nodes) {
        nodes->clearNodes();
    }
}
