/*
 * Turns a username and PIN into a signed-in session, restores a session from an earlier run, and
 * re-checks the PIN of the signed-in user. login checks the input locally and makes sure the
 * keyring can be read. It then calls the pin-login function and, on success, exchanges the
 * returned token hash for a session through verifyOtp; any failure becomes a LoginResult with a
 * message and a code. Each coroutine copies its pointers into locals before the first wait and
 * touches no member after it.
 */
#include "authservice.h"

#include "backend/backendclient.h"
#include "backend/connectionproblem.h"
#include "backend/orderedjson.h"
#include "backend/recorddecoding.h"
#include "common/appsettings.h"

#include <QTextBoundaryFinder>

namespace {
// The same settings key SessionStore removes after a successful sign-in; while it is set,
// restoreSession signs out instead of restoring.
const QString kProofSessionPending = QStringLiteral("cv.proofSessionPending");
}

AuthService::AuthService(BackendClient *client, AppSettings *settings) : m_client(client), m_settings(settings) { }

QString AuthService::generalLoginFailure()
{
    return tr("로그인에 실패했습니다. 잠시 후 다시 시도해주세요");
}

QString AuthService::generalVerifyFailure()
{
    return tr("PIN 확인에 실패했습니다. 다시 시도해주세요.");
}

QString AuthService::trimmedUsername(const QString &username)
{
    return username.trimmed();
}

bool AuthService::isAcceptablePin(const QString &pin)
{
    int graphemes = 0;
    // Counts user-perceived characters, so a digit followed by a combining mark counts once; an
    // empty PIN counts zero and fails.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, pin);
    while (finder.toNextBoundary() != -1)
        ++graphemes;
    if (graphemes != 4)
        return false;
    // Every code point must be numeric: full-width digits pass as digits, and Number_Letter and
    // Number_Other admit numerals outside the decimal-digit category. A combining mark that kept
    // the count at four fails here.
    const auto codePoints = pin.toUcs4();
    for (char32_t cp : codePoints) {
        if (!QChar::isDigit(cp) && QChar::category(cp) != QChar::Number_Letter
            && QChar::category(cp) != QChar::Number_Other)
            return false;
    }
    return true;
}

QCoro::Task<LoginResult> AuthService::login(QString username, QString pin)
{
    const QString name = trimmedUsername(username);
    if (name.isEmpty() || !isAcceptablePin(pin))
        co_return LoginResult::failure(tr("아이디와 4자리 PIN을 입력하세요."), QStringLiteral("invalid_request"));

    // Copied before the first wait: the service is a value inside its owner,
    // which may be gone when an answer comes back.
    BackendClient *client = m_client;
    // The session is kept in the keyring: without one that can be read, a
    // sign-in would spend a PIN attempt and leave nobody signed in.
    const auto storage = co_await client->auth().checkStorage();
    if (!storage)
        co_return LoginResult::failure(storage.error().message, QStringLiteral("keychain_error"));
    const QByteArray body = OrderedJson().add(QStringLiteral("username"), name).add(QStringLiteral("pin"), pin).bytes();
    const auto answer = co_await client->invokeAnonymousFunction(QStringLiteral("pin-login"), body);
    if (!answer) {
        // With no specific connection message (an empty string) the general sign-in failure is
        // shown; the code is network_error either way.
        const QString cause = ConnectionProblem::messageFor(answer.error(), client->config());
        co_return LoginResult::failure(cause.isEmpty() ? generalLoginFailure() : cause,
                                       QStringLiteral("network_error"));
    }
    const auto response = PinLoginResponse::fromJson(*answer);
    if (!response)
        co_return LoginResult::failure(generalLoginFailure(), QStringLiteral("network_error"));

    // All three are needed: a success answer without a token hash or user falls through to the
    // failure branch, where a missing code becomes internal_error and the message the general one.
    if (response->success && response->tokenHash && response->user) {
        const auto session = co_await client->auth().verifyOtp(*response->tokenHash);
        if (!session)
            co_return LoginResult::failure(generalLoginFailure(), QStringLiteral("session_issue_failed"));
        co_return LoginResult::success(*response->user);
    }
    co_return LoginResult::failure(loginFailureMessage(*response),
                                   response->code.value_or(QStringLiteral("internal_error")));
}

// Absent numbers get defaults, and %n picks the plural form. Example: max_attempts with
// maxAttempts 5 and lockoutMinutes 10 puts 5 in %1 and 10 in %n; both absent give 3 and 30.
// Unknown or missing codes get the general failure.
QString AuthService::loginFailureMessage(const PinLoginResponse &r)
{
    const QString code = r.code.value_or(QString());
    if (code == QLatin1String("user_not_found"))
        return tr("존재하지 않는 아이디입니다");
    if (code == QLatin1String("invalid_pin"))
        return tr("PIN이 일치하지 않습니다 (남은 시도 %n회)", nullptr, r.remainingAttempts.value_or(0));
    if (code == QLatin1String("max_attempts"))
        return tr("PIN을 %1회 잘못 입력하여 %n분간 잠겼습니다", nullptr, r.lockoutMinutes.value_or(30))
            .arg(r.maxAttempts.value_or(3));
    if (code == QLatin1String("pin_locked"))
        return tr("PIN 입력이 잠겨 있습니다. 약 %n분 후 다시 시도해주세요", nullptr, r.remainingMinutes.value_or(0));
    return generalLoginFailure();
}

QCoro::Task<std::optional<UserDTO>> AuthService::restoreSession()
{
    BackendClient *client = m_client;
    AppSettings *settings = m_settings;
    AuthClient &auth = client->auth();
    // The session in the store is signed out locally, and the flag is cleared only when no session
    // is left, so the sign-out is tried again at the next restore. Nobody is restored either way.
    if (settings->boolValue(kProofSessionPending)) {
        co_await auth.signOut(SignOutScope::Local);
        const auto left = co_await auth.session();
        if (!left)
            settings->standard().remove(kProofSessionPending);
        co_return std::nullopt;
    }

    const auto session = co_await auth.session();
    if (!session)
        co_return std::nullopt;
    // A session without an email is ended on the server too and not restored.
    if (session->email().isEmpty()) {
        co_await auth.signOut(SignOutScope::Global);
        co_return std::nullopt;
    }

    // No users row for the lowercased id, or a row that does not decode, restores nobody.
    const QString userId = session->userId().toLower();
    const auto row = co_await client->select(
        PostgrestQuery(QStringLiteral("users")).select(QStringLiteral("*")).eq(QStringLiteral("id"), userId), true);
    if (!row)
        co_return std::nullopt;
    const auto user = RecordDecoding::one<UserDTO>(*row);
    if (!user)
        co_return std::nullopt;
    co_return *user;
}

QCoro::Task<PinVerifyOutcome> AuthService::verifyPin(QString pin)
{
    if (!isAcceptablePin(pin))
        co_return PinVerifyOutcome::failed(tr("4자리 숫자 PIN을 입력하세요."));

    BackendClient *client = m_client;
    const auto answer = co_await client->rpc(QStringLiteral("verify_user_pin"),
                                             OrderedJson().add(QStringLiteral("p_pin"), pin).bytes());
    if (!answer)
        co_return PinVerifyOutcome::failed(generalVerifyFailure());
    const auto response = VerifyPinResponse::fromJson(*answer);
    if (!response)
        co_return PinVerifyOutcome::failed(generalVerifyFailure());
    // When the numbers are missing, pin_locked defaults to 30 minutes and invalid_pin to 0
    // attempts; any other code is a general failure.
    if (response->success)
        co_return PinVerifyOutcome::verified();
    if (response->code == QLatin1String("pin_locked"))
        co_return PinVerifyOutcome::locked(response->remainingMinutes.value_or(30));
    if (response->code == QLatin1String("invalid_pin"))
        co_return PinVerifyOutcome::wrong(response->remainingAttempts.value_or(0));
    co_return PinVerifyOutcome::failed(generalVerifyFailure());
}

std::optional<QString> AuthService::outcomeMessage(const PinVerifyOutcome &outcome)
{
    // Verified has no message and gives nullopt; Failed shows the message it carries.
    switch (outcome.kind) {
    case PinVerifyOutcome::Kind::Wrong:
        return tr("잘못된 PIN입니다. %n번의 기회가 남았습니다.", nullptr, outcome.remainingAttempts);
    case PinVerifyOutcome::Kind::Locked:
        return tr("PIN 입력이 차단되었습니다. %n분 후 다시 시도해주세요.", nullptr, outcome.remainingMinutes);
    case PinVerifyOutcome::Kind::Failed:
        return outcome.message;
    case PinVerifyOutcome::Kind::Verified:
        break;
    }
    return std::nullopt;
}
