#pragma once

#include "cliarguments.h"
#include "clipinreader.h"

#include "board/nodeactionmodel.h"
#include "board/nodestore.h"
#include "session/sessionstore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <optional>

class AppSettings;
class BackendClient;
class Clock;
class SessionStorage;
class FileReveal;

// What the commands work with, made once by the program's main().
struct CliContext {
    BackendClient *client;
    AppSettings *settings;
    SessionStorage *quickLogin;
    Clock *clock;
    FileReveal *reveal;
};

// The commands of corvane-cli, each driving the same stores as the desktop
// program. Returns the exit status: 0 done, 1 refused or failed, 2 usage.
class CliCommands {
public:
    CliCommands(CliArguments args, CliContext context);

    QCoro::Task<int> run();

private:
    QCoro::Task<int> login();
    QCoro::Task<int> logout();
    QCoro::Task<int> whoami();
    QCoro::Task<int> list();
    QCoro::Task<int> put();
    QCoro::Task<int> note();
    QCoro::Task<int> get();
    QCoro::Task<int> remove();
    QCoro::Task<int> edit();
    QCoro::Task<int> reactivate();
    QCoro::Task<int> link();
    QCoro::Task<int> qr();

    // Restores the stored session; false (with the message shown) when nobody is signed in.
    QCoro::Task<bool> signedIn();
    // Loads the board; false (with the message shown) when it could not be read.
    QCoro::Task<bool> loadBoard();
    QCoro::Task<bool> signedInWithBoard();
    // Signed in, and the plan's limits for the user's board (none, with the message shown, on failure).
    QCoro::Task<std::optional<TierLimits>> signedInPlan();
    // The loaded card with `id`, or none (with the message shown).
    std::optional<NodeVM> nodeWithId(const QString &id);
    // Signed in, board loaded, and the card the command names (CARD_ID).
    QCoro::Task<std::optional<NodeVM>> namedNode();
    // Asks for the PIN and checks it, as the PIN sheet does for one attempt.
    QCoro::Task<PinConfirmResult> confirmPin();
    // Answers the action model's PIN request; false when it was not confirmed.
    QCoro::Task<bool> answerPinRequest();
    // The link of `node`, or none with the reason it has none shown.
    std::optional<QUrl> linkOrFail(const NodeVM &node);
    // The link of `node` on its own line, or the reason it has none and 1.
    int printLink(const NodeVM &node);
    // "--hours" must be one of the plan's durations.
    std::optional<int> hoursWithin(const QList<qint64> &offered, int fallback);

    // Writes `message` and gives 1; once the server ended the session, what
    // is written is that instead, whatever step noticed it.
    int fail(const QString &message);
    int usage(const QString &reason);
    QString userId() const;
    QString tier() const;
    bool progressOnTerminal() const;

    CliArguments m_args;
    CliContext m_context;
    CliPinReader m_pins;
    QTextStream m_out;
    QTextStream m_err;
    SessionStore m_session;
    NodeStore m_nodes;
    NodeActionModel m_actions;
    bool m_sessionEnded = false;

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(CliCommands)
};
