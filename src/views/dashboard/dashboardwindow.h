#pragma once

#include <QWidget>

class DashboardView;
class LoginView;
class QSettings;
class QStackedWidget;
class SessionStore;

// The one dashboard window: "Corvane", 360 × 480, not resizable. It is made
// on first use and only hidden when closed (Escape, the close button or the
// window manager), so what it holds survives until it is shown again. It
// shows a progress mark while the session is restored, the sign-in form while
// nobody is signed in and the board otherwise.
class DashboardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kPlaceKey = "CVDashboardWindow";

    // Shows `login` or `board` as `session` says; remembers its place in `settings`.
    DashboardWindow(SessionStore *session, QSettings *settings, LoginView *login, DashboardView *board,
                    QWidget *parent = nullptr);

    // Shows the window (where it was last, or centred the first time) and
    // brings it to the front.
    void present();

    // A window-modal sheet (PIN, edit, upload, question) is open over it.
    bool hasOpenSheet() const;

Q_SIGNALS:
    // The window was closed (hidden).
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Its fixed size (the design's measures have no other window this size).
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 480;

    void showContent();
    void onPendingBiometricOffer();

    SessionStore *m_session;
    QSettings *m_settings;
    QStackedWidget *m_stack;
    QWidget *m_restoring;
    LoginView *m_login;
    DashboardView *m_dashboard;
    bool m_placed = false;
    bool m_shownOnce = false;
};
