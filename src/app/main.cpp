#include "backend/backendconfig.h"

#include <QApplication>
#include <QLabel>

// The desktop program. The windows and the tray arrive with the shell; until
// then this only reads the backend options and shows that it is alive.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvane"));

    BackendConfig config = BackendConfig::compiled();
    QString error;
    config.applyOverrides(QApplication::arguments().mid(1), &error);
    if (!error.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return 2;
    }
    BackendConfig::setCurrent(config);

    QLabel label(QStringLiteral("Corvane"));
    label.show();
    return app.exec();
}
