#pragma once

#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AccentButton;
class BusyIndicator;
class Dialogs;
class PinField;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QSettings;
class QVBoxLayout;
class SessionStore;

// The sign-in form shown in the dashboard window while nobody is signed in:
// username and four-digit PIN, the store's progress and error, links to sign
// up and to reset the PIN, and the gear menu.
class LoginView : public QWidget {
    Q_OBJECT
public:
    LoginView(SessionStore *session, QSettings *settings, Dialogs *dialogs, QUrl siteUrl, QMenu *gearMenu,
              QWidget *parent = nullptr);

    // Called each time the form is shown: empty PIN, the last username, focus
    // on the PIN when a username is known and on the username otherwise.
    void prepare();

    // Runs the sign-in when the form allows it; the PIN is cleared afterwards
    // and gets the focus again when the sign-in failed.
    QCoro::Task<void> submit();

private:
    // The form's parts, top to bottom.
    QWidget *buildBrandDots();
    QWidget *buildWordMark();
    QVBoxLayout *buildUsernameBlock();
    QVBoxLayout *buildPinBlock();
    QWidget *buildStatusRow();
    QHBoxLayout *buildSignupRow();
    QWidget *buildForgotLink();
    void connectParts();
    void nameParts();

    // A name that is not blank and four digits, while no sign-in runs.
    bool canSubmit() const;
    // The site's sign-up page, and its page for a forgotten PIN.
    QUrl signupUrl() const;
    QUrl pinResetUrl() const;
    void refresh();
    void showResetInfo();

    SessionStore *m_session;
    QSettings *m_settings;
    Dialogs *m_dialogs;
    QUrl m_siteUrl;

    QLineEdit *m_username;
    PinField *m_pin;
    QLabel *m_status;
    BusyIndicator *m_busy;
    AccentButton *m_submit;
};
