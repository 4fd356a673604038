#include "views/dashboard/dashboardwindow.h"

#include "views/dashboard/dashboardview.h"
#include "views/dashboard/loginview.h"
#include "views/dashboard/nodelistview.h"
#include "views/design/busyindicator.h"
#include "views/shell/windowplace.h"

#include "session/sessionstore.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

DashboardWindow::DashboardWindow(SessionStore *session, QSettings *settings, LoginView *login, DashboardView *board,
                                 QWidget *parent)
    : QWidget(parent), m_session(session), m_settings(settings), m_login(login), m_dashboard(board)
{
    setWindowTitle(QStringLiteral("Corvane"));
    setFixedSize(kWidth, kHeight);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setAutoFillBackground(true);

    m_stack = new QStackedWidget(this);
    m_restoring = new QWidget;
    auto *restoringLayout = new QVBoxLayout(m_restoring);
    restoringLayout->addWidget(new BusyIndicator(24), 0, Qt::AlignCenter);
    m_stack->addWidget(m_restoring);
    m_stack->addWidget(m_login);
    m_stack->addWidget(m_dashboard);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_stack->setObjectName(QStringLiteral("content"));
    m_login->setObjectName(QStringLiteral("loginView"));
    m_dashboard->setObjectName(QStringLiteral("dashboardView"));

    connect(session, &SessionStore::isRestoringSessionChanged, this, &DashboardWindow::showContent);
    connect(session, &SessionStore::userChanged, this, &DashboardWindow::showContent);
    connect(session, &SessionStore::pendingBiometricOfferChanged, this, &DashboardWindow::onPendingBiometricOffer);
    showContent();
}

bool DashboardWindow::hasOpenSheet() const
{
    const auto dialogs = findChildren<QDialog *>();
    for (const QDialog *dialog : dialogs) {
        if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal) {
            return true;
        }
    }
    return false;
}

void DashboardWindow::showContent()
{
    const SessionStore *session = m_session;
    QWidget *wanted = session->isRestoringSession() ? m_restoring
        : session->isSignedIn()                     ? static_cast<QWidget *>(m_dashboard)
                                                    : static_cast<QWidget *>(m_login);
    if (m_stack->currentWidget() == wanted) {
        return;
    }
    m_stack->setCurrentWidget(wanted);
    if (wanted == m_login) {
        m_login->prepare();
    } else if (wanted == m_dashboard) {
        // The board's list takes the keyboard, not whatever follows the
        // sign-in form's last field.
        m_dashboard->listView()->setFocus(Qt::OtherFocusReason);
    }
}

void DashboardWindow::onPendingBiometricOffer()
{
    // Quick login with a fingerprint is not offered on this desktop: an offer
    // is declined as soon as it appears.
    SessionStore *session = m_session;
    if (session->pendingBiometricOffer()) {
        session->declineBiometricOffer();
    }
}

void DashboardWindow::present()
{
    WindowPlace::present(this, m_settings, QLatin1String(kPlaceKey), m_placed);
}

void DashboardWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // An enrolment left by an earlier version is removed on first display.
        m_session->forgetEarlierEnrolment();
    }
}

void DashboardWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DashboardWindow::closeEvent(QCloseEvent *event)
{
    // Closing only hides: the window and everything in it are reused.
    WindowPlace::remember(this, m_settings, QLatin1String(kPlaceKey));
    event->accept();
    Q_EMIT closed();
}
