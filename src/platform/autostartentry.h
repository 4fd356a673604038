#pragma once

#include <QString>

// Launch at login as an XDG autostart entry
// (<config>/autostart/io.corvane.Corvane.desktop). The entry has no stored
// state of its own: whatever the file says is the truth, so a desktop's own
// session settings that hide or disable it are honoured.
class AutostartEntry {
public:
    static constexpr const char *kFileName = "io.corvane.Corvane.desktop";

    // `configDirectory` is the user's configuration folder ($XDG_CONFIG_HOME,
    // normally ~/.config); `program` the executable the entry starts.
    explicit AutostartEntry(QString configDirectory = defaultConfigDirectory(), QString program = defaultProgram());

    static QString defaultConfigDirectory();
    static QString defaultProgram();

    QString filePath() const;

    // On when the file exists, `Hidden` is not true and
    // `X-GNOME-Autostart-enabled` is not false.
    bool isEnabled() const;

    // On writes the entry, off removes it. False when the file could not be
    // written or removed; the file is then as it was before.
    bool setEnabled(bool enabled);

    // The entry's text as written (exposed for the tests).
    QByteArray contents() const;

    // `program` quoted for an Exec line, with the desktop-entry string escapes applied.
    static QString execArgument(const QString &program);

private:
    QString m_configDirectory;
    QString m_program;
};
