/*
 * Tests the sign-in form that appears when the dashboard is opened while signed out, driving it
 * through ShellFixture's fake server and fake dialogs. LoginFixture can store a last username in
 * settings, then restores the signed-out state, opens the dashboard and finds the LoginView by
 * object name. The tests cover how PinField filters input, which field gets focus, when submit is
 * enabled, what Return does, the success and failure paths, the two link buttons and the
 * accessible names. answerLogin has to be called before a PIN is submitted, or the fake server has
 * no answer ready for the sign-in request.
 */
#include "shellfixture.h"

#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/loginview.h"
#include "views/design/accentbutton.h"
#include "views/design/pinfield.h"
#include "widgetlookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

// Path of the sign-in request, used both to register its answer and to count or inspect the
// requests the form sends.
const QString kLogin = QStringLiteral("/functions/v1/pin-login");

// Registers two answers: the given body for the PIN login, and a session for the verify route
// whose expiry is one hour past the real clock, so the session is not already expired when the
// store reads it.
void answerLogin(FakeServer &server, const QByteArray &answer)
{
    server.on("POST", kLogin, FakeResponse::json(200, answer));
    server.on("POST", QStringLiteral("/auth/v1/verify"),
              FakeResponse::json(200,
                                 TestBackend::sessionJson(QStringLiteral("a1"), QStringLiteral("r1"),
                                                          QDateTime::currentSecsSinceEpoch() + 3600)));
}

// A successful login body: the success flag, a token hash and the fixture's user row spliced in as
// the "user" object.
const QByteArray kSuccess = QByteArray(R"({"success":true,"tokenHash":"th","user":)") + ShellFixture::kUserRow + "}";

// The sign-in form as the user meets it: the dashboard opened while signed out.
struct LoginFixture : ShellFixture {
    // Set by the constructor, so a test can use it straight after building the fixture.
    LoginView *view = nullptr;
    // The last username is written before restoreSignedOut and openDashboard, so it is already in
    // settings when the form is built and can fill the username field and move focus.
    LoginFixture(const QString &lastUsername = QString())
    {
        if (!lastUsername.isEmpty()) {
            up.backend.settings->standard().setValue(QStringLiteral("cv.lastUsername"), lastUsername);
        }
        restoreSignedOut();
        shell->openDashboard();
        view = child<LoginView>(shell->dashboard(), "loginView");
    }
};

}  // namespace

class TestLoginView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs typed text with what the field keeps: non-digits and spaces are dropped and
    // at most four digits stay, so "12 34 56" keeps "1234". Full-width digits count as digits and
    // are kept as they are.
    void pinFieldKeepsFourDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters") << "1a2b"
                                 << "12";
        QTest::newRow("spaces") << " 1 2 "
                                << "12";
        QTest::newRow("fifth digit") << "12345"
                                     << "1234";
        QTest::newRow("pasted with spaces") << "12 34 56"
                                            << "1234";
        QTest::newRow("full-width digits") << QString::fromUtf8("１２３４") << QString::fromUtf8("１２３４");
        QTest::newRow("nothing usable") << "abc"
                                        << "";
    }
    // Checks two routes into the field: setText, then key-by-key typing after clearing it.
    void pinFieldKeepsFourDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        PinField field(QStringLiteral("PIN (4자리)"));
        field.setText(typed);
        QCOMPARE(field.text(), kept);
        // Typed key by key as well (the test keyboard knows ASCII only).
        if (QString::fromLatin1(typed.toLatin1()) == typed) {
            field.clear();
            QTest::keyClicks(&field, typed);
            QCOMPARE(field.text(), kept);
        }
    }

    // With no stored name the username field is empty and has focus; with "demo" stored the name
    // is filled in and focus goes straight to the PIN field.
    void focusFollowsTheLastUsername()
    {
        LoginFixture fresh;
        QCOMPARE(child<QLineEdit>(fresh.view, "usernameField")->text(), QString());
        QCOMPARE(fresh.shell->dashboard()->focusWidget(), child<QLineEdit>(fresh.view, "usernameField"));

        LoginFixture known(QStringLiteral("demo"));
        QCOMPARE(child<QLineEdit>(known.view, "usernameField")->text(), QStringLiteral("demo"));
        QCOMPARE(known.shell->dashboard()->focusWidget(), child<PinField>(known.view, "pinField"));
    }

    // The name is trimmed before it is checked, so "  demo\t" enables submit while " \t " does
    // not; a PIN with fewer than four digits keeps submit disabled.
    void submitNeedsNameAndFourDigits_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both") << "demo"
                              << "1234" << true;
        QTest::newRow("surrounding spaces") << "  demo\t"
                                            << "1234" << true;
        QTest::newRow("blank name") << ""
                                    << "1234" << false;
        QTest::newRow("spaces only") << " \t "
                                     << "1234" << false;
        QTest::newRow("three digits") << "demo"
                                      << "123" << false;
    }
    void submitNeedsNameAndFourDigits()
    {
        QFETCH(QString, username);
        QFETCH(QString, pin);
        QFETCH(bool, enabled);
        LoginFixture f;
        child<QLineEdit>(f.view, "usernameField")->setText(username);
        child<PinField>(f.view, "pinField")->setText(pin);
        QCOMPARE(child<AccentButton>(f.view, "submitButton")->isEnabled(), enabled);
    }

    // Return in the username field only moves focus to the PIN field; the zero count shows that no
    // sign-in request was sent.
    void returnInUsernameMovesToPin()
    {
        LoginFixture f;
        QTest::keyClicks(child<QLineEdit>(f.view, "usernameField"), QStringLiteral("demo"));
        QTest::keyClick(child<QLineEdit>(f.view, "usernameField"), Qt::Key_Return);
        QCOMPARE(f.shell->dashboard()->focusWidget(), child<PinField>(f.view, "pinField"));
        QCOMPARE(f.up.backend.server.countOf("POST", kLogin), 0);
    }

    // The name is typed as " demo " but reaches the server as "demo". After sign-in the stacked
    // content switches from the form to the dashboard view; the static_cast gives QCOMPARE two
    // pointers of the same type.
    void signInShowsTheDashboard()
    {
        LoginFixture f;
        answerLogin(f.up.backend.server, kSuccess);
        child<QLineEdit>(f.view, "usernameField")->setText(QStringLiteral(" demo "));
        child<PinField>(f.view, "pinField")->setText(QStringLiteral("1234"));
        QTest::mouseClick(child<AccentButton>(f.view, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY(f.session.isSignedIn());
        QCOMPARE(f.up.backend.server.requestsTo(kLogin).first().json()[QLatin1String("username")].toString(),
                 QStringLiteral("demo"));
        QCOMPARE(child<QStackedWidget>(f.shell->dashboard(), "content")->currentWidget(),
                 static_cast<QWidget *>(child<DashboardView>(f.shell->dashboard(), "dashboardView")));
    }

    // Two Returns send exactly one request. After the failure the PIN is emptied, focus stays on
    // it and the status label shows the server's remainingAttempts value, 4, inside the message.
    void wrongPinEmptiesAndFocusesTheField()
    {
        LoginFixture f(QStringLiteral("demo"));
        answerLogin(f.up.backend.server, R"({"success":false,"code":"invalid_pin","remainingAttempts":4})");
        // Return in the PIN field submits; the store's busy flag keeps a second Return out.
        QTest::keyClicks(child<PinField>(f.view, "pinField"), QStringLiteral("9999"));
        QTest::keyClick(child<PinField>(f.view, "pinField"), Qt::Key_Return);
        QTest::keyClick(child<PinField>(f.view, "pinField"), Qt::Key_Return);
        QTRY_VERIFY(!f.session.isLoading() && f.session.errorMessage().has_value());
        QCOMPARE(f.up.backend.server.countOf("POST", kLogin), 1);
        QVERIFY(child<PinField>(f.view, "pinField")->text().isEmpty());
        QCOMPARE(f.shell->dashboard()->focusWidget(), child<PinField>(f.view, "pinField"));
        QVERIFY(child<QLabel>(f.view, "statusLabel")->isVisible());
        QCOMPARE(child<QLabel>(f.view, "statusLabel")->text(),
                 QStringLiteral("PIN이 일치하지 않습니다 (남은 시도 4회)"));

        // Typing a PIN keeps the message; editing the username takes it away.
        QTest::keyClicks(child<PinField>(f.view, "pinField"), QStringLiteral("1"));
        QVERIFY(child<QLabel>(f.view, "statusLabel")->isVisible());
        QTest::keyClicks(child<QLineEdit>(f.view, "usernameField"), QStringLiteral("x"));
        QVERIFY(!f.session.errorMessage().has_value());
        QVERIFY(!child<QLabel>(f.view, "statusLabel")->isVisible());
    }

    // A connection that closes without any HTTP answer yields AuthService's general failure text
    // rather than a server-specific one.
    void serverThatDoesNotAnswerGivesTheGeneralMessage()
    {
        LoginFixture f(QStringLiteral("demo"));
        f.up.backend.server.on("POST", kLogin, FakeResponse::closeConnection());
        QTest::keyClicks(child<PinField>(f.view, "pinField"), QStringLiteral("1234"));
        QTest::keyClick(child<PinField>(f.view, "pinField"), Qt::Key_Return);
        QTRY_VERIFY(f.session.errorMessage().has_value());
        QVERIFY(!f.session.isSignedIn());
        QCOMPARE(child<QLabel>(f.view, "statusLabel")->text(), AuthService::generalLoginFailure());
        QVERIFY(!child<AccentButton>(f.view, "submitButton")->isEnabled());  // the PIN was cleared
    }

    // The two link buttons are found by their visible text. The sign-up link opens the site root
    // directly.
    void linksOpenTheSitePages()
    {
        LoginFixture f;
        const auto links = f.view->findChildren<QPushButton *>();
        QPushButton *signup = nullptr;
        QPushButton *forgot = nullptr;
        for (QPushButton *b : links) {
            if (b->text() == QStringLiteral("가입하기 →"))
                signup = b;
            if (b->text() == QStringLiteral("PIN을 잊으셨나요?"))
                forgot = b;
        }
        QVERIFY(signup && forgot);
        QTest::mouseClick(signup, Qt::LeftButton);
        QCOMPARE(f.dialogs.opened, QList<QUrl> {QUrl(QStringLiteral("https://corvane.example"))});

        // "취소" only closes the alert; "웹 열기" opens the reset page.
        f.dialogs.nextAnswers = {1, 0};
        QTest::mouseClick(forgot, Qt::LeftButton);
        QCOMPARE(f.dialogs.opened.size(), 1);
        QTest::mouseClick(forgot, Qt::LeftButton);
        QCOMPARE(f.dialogs.questions.last().title, QStringLiteral("PIN을 잊으셨나요?"));
        QCOMPARE(f.dialogs.questions.last().text,
                 QStringLiteral("PIN 재설정은 웹에서 Google 계정 인증으로 진행됩니다"));
        QCOMPARE(f.dialogs.opened.last(), QUrl(QStringLiteral("https://corvane.example/login")));
    }

    // Every button and line edit in the form needs a non-empty accessible name, and a failure
    // reports the offending class. The last two checks pin the exact names of the two input
    // fields.
    void everyControlHasAName()
    {
        LoginFixture f;
        for (QWidget *w : f.view->findChildren<QWidget *>()) {
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)) {
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->metaObject()->className()));
            }
        }
        QCOMPARE(child<QLineEdit>(f.view, "usernameField")->accessibleName(), QStringLiteral("아이디"));
        QCOMPARE(child<PinField>(f.view, "pinField")->accessibleName(), QStringLiteral("PIN (4자리)"));
    }
};

QTEST_MAIN(TestLoginView)
#include "tst_loginview.moc"
