/*
 * Opens the program's two INI stores in one folder and creates the folder first; the shared
 * suite's store is kept only when it opened without error.
 */
#include "appsettings.h"

#include <QDir>
#include <QStandardPaths>

AppSettings::AppSettings(const QString &directory)
{
    QDir().mkpath(directory);
    m_standard = std::make_unique<QSettings>(directory + QStringLiteral("/corvane.conf"), QSettings::IniFormat);
    auto shared = std::make_unique<QSettings>(
        directory + QLatin1Char('/') + QLatin1String(kSharedSuite) + QStringLiteral(".conf"), QSettings::IniFormat);
    if (shared->status() == QSettings::NoError)
        m_shared = std::move(shared);
}

QString AppSettings::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/corvane");
}
