#include "cliarguments.h"
#include "clicommands.h"

#include "backend/backendclient.h"
#include "backend/backendconfig.h"
#include "common/appsettings.h"
#include "common/clock.h"
#include "common/language.h"
#include "platform/desktopfilereveal.h"
#include "platform/markedsessionstorage.h"
#include "platform/secretservicesessionstorage.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTimer>

#include <cstdio>

namespace {
QCoro::Task<void> runAndQuit(CliCommands *commands)
{
    const int status = co_await commands->run();
    QCoreApplication::exit(status);
}
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Language::install(app);
    QCoreApplication::setApplicationName(QStringLiteral("corvane"));

    QString error;
    const auto args = CliArguments::parse(QCoreApplication::arguments().mid(1), BackendConfig::compiled(), &error);
    if (!args && !error.isEmpty()) {
        std::fputs(qPrintable(CliArguments::usageError(error)), stderr);
        return 2;
    }
    if (!args)
        return std::fputs(qPrintable(CliArguments::usage()), stdout) == EOF ? 1 : 0;
    if (args->showVersion)
        return std::puts(qPrintable(CliArguments::versionLine())) == EOF ? 1 : 0;
    const BackendConfig config = args->backend;

    // What the terminal client is made of. The network manager lives as long
    // as the application (QCoro wants it long-lived, never on the stack).
    auto *network = new QNetworkAccessManager(&app);
    // Every command needs the session, so the keyring is always asked; the
    // list of what it holds follows, for the desktop program's next start.
    SecretServiceSessionStorage keyring;
    SecretServiceSessionStorage quickLoginKeyring(SecretServiceSessionStorage::quickLoginService());
    MarkedSessionStorage sessionStorage(
        &keyring, MarkedSessionStorage::defaultMarkerPath(AppSettings::defaultDirectory()), /*unknownMeansAsk=*/true);
    BackendClient client(config, network, &sessionStorage);
    AppSettings settings(AppSettings::defaultDirectory());
    SystemClock clock;
    DesktopFileReveal reveal;
    CliCommands commands(*args, CliContext {&client, &settings, &quickLoginKeyring, &clock, &reveal});

    QTimer::singleShot(0, &app, [&commands] { runAndQuit(&commands); });
    return app.exec();
}
