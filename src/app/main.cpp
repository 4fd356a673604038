#include "backend/backendclient.h"
#include "backend/backendconfig.h"
#include "board/nodeservice.h"
#include "board/nodestore.h"
#include "board/textcopymodel.h"
#include "board/tierservice.h"
#include "common/appsettings.h"
#include "common/clock.h"
#include "platform/desktopfilereveal.h"
#include "platform/secretservicesessionstorage.h"
#include "platform/systemtextclipboard.h"
#include "session/authservice.h"
#include "session/sessionstore.h"
#include "transfers/downloadmodel.h"
#include "transfers/uploadcoordinator.h"
#include "transfers/uploadqueuemodel.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>

// The desktop program. The windows and the tray arrive with the shell; until
// then it builds the core it will show and a window that says it is alive.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.corvane.Corvane"));

    BackendConfig config = BackendConfig::compiled();
    QString error;
    config.applyOverrides(QApplication::arguments().mid(1), &error);
    if (!error.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return 2;
    }

    // The outside world: one network manager for the process (owned by the
    // application: QCoro wants it long-lived), the keyring, the settings
    // files, the clock, the clipboard and the file manager.
    auto *network = new QNetworkAccessManager(&app);
    SecretServiceSessionStorage sessionStorage;
    BackendClient client(config, network, &sessionStorage);
    AppSettings settings(AppSettings::defaultDirectory());
    SystemClock clock;
    SystemTextClipboard clipboard;
    DesktopFileReveal reveal;

    // The stores, each over the ones before it.
    SessionStore session(AuthService(&client, &settings), &settings);
    NodeStore nodes(NodeService(&client, &clock), TierService(&client, &clock), &clock);
    UploadQueueModel uploads(UploadCoordinator(&client, &clock));
    DownloadModel downloads(DownloadModel::defaultDirectory(), &reveal, network);
    TextCopyModel textCopy(&clipboard, &clock);
    // What one user loaded or prepared is never shown to, or used for, the next.
    QObject::connect(&session, &SessionStore::userChanged, &nodes, &NodeStore::forgetUser);
    QObject::connect(&session, &SessionStore::userChanged, &uploads, &UploadQueueModel::forgetUser);

    QLabel label(QStringLiteral("Corvane"));
    label.show();
    return app.exec();
}
