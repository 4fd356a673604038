#include "autostartentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

AutostartEntry::AutostartEntry(QString configDirectory, QString program)
    : m_configDirectory(std::move(configDirectory)), m_program(std::move(program))
{
}

QString AutostartEntry::defaultConfigDirectory()
{
    // Honours $XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString AutostartEntry::defaultProgram()
{
    return QCoreApplication::applicationFilePath();
}

QString AutostartEntry::filePath() const
{
    return m_configDirectory + QStringLiteral("/autostart/") + QLatin1String(kFileName);
}

bool AutostartEntry::isEnabled() const
{
    QFile file(filePath());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;

    // Only the keys of the main group count; a desktop that turns the entry
    // off writes them there ("Hidden=true" or "X-GNOME-Autostart-enabled=false").
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed().toLower();
        if (key == "Hidden" && value == "true")
            return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            return false;
    }
    return true;
}

QString AutostartEntry::execArgument(const QString &program)
{
    // Quoting rules of the Exec key: an argument with a reserved character is
    // put in double quotes, inside which ", `, $ and \ take a backslash; a
    // literal % is doubled. The whole value is then a desktop-entry string,
    // whose own escapes double every backslash once more.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = program.isEmpty();
    for (const QChar c : program)
        needsQuotes = needsQuotes || reserved.contains(c);

    QString argument;
    for (const QChar c : program) {
        if (c == QLatin1Char('%'))
            argument += QStringLiteral("%%");
        else if (needsQuotes
                 && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            argument += QLatin1Char('\\') + c;
        else
            argument += c;
    }
    if (needsQuotes)
        argument = QLatin1Char('"') + argument + QLatin1Char('"');

    QString escaped;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QByteArray AutostartEntry::contents() const
{
    // Start-up ordering: the tray must exist when the program starts, since Qt
    // decides once whether there is one. KDE starts entries of its last phase
    // after the panel (the hints ask for that explicitly on older Plasma
    // releases); LXQt holds back entries that need a tray until one appears;
    // GNOME and XFCE start autostart entries after their shell and panel. No
    // X-GNOME-Autostart-Phase: the systemd generator used by GNOME and KDE
    // skips every entry that names a phase, so the program would never start.
    QByteArray text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Corvane\n";
    text += "Comment=Short-lived files and notes from the tray\n";
    text += "Comment[ko]=트레이에서 쓰는 잠깐 머무는 파일과 메모 보드\n";
    text += "Exec=" + execArgument(m_program).toUtf8() + "\n";
    text += "Icon=io.corvane.Corvane\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    text += "X-KDE-autostart-after=panel\n";
    text += "X-KDE-autostart-phase=2\n";
    text += "X-LXQt-Need-Tray=true\n";
    return text;
}

bool AutostartEntry::setEnabled(bool enabled)
{
    const QString path = filePath();
    if (!enabled) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        return QFile::remove(path);
    }

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Written whole or not at all: a half-written entry could start nothing
    // and still read as on.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(contents());
    return file.commit();
}
