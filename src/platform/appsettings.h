#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The program's preferences: the standard store and the shared suite, each an
// INI file under the user's configuration folder, keys exactly as the program
// names them ("cv.lastUsername", "cv.shared.userId", ...).
class AppSettings {
public:
    static constexpr const char *kSharedSuite = "K7R3WQ58LM.com.valdenworks.corvane.macos";

    // Files in `directory` (default: <config>/corvane).
    explicit AppSettings(const QString &directory = defaultDirectory());

    static QString defaultDirectory();
    // The process-wide settings in the default directory.
    static AppSettings &standardInstance();

    QSettings &standard() { return *m_standard; }
    // May be null when the suite's file cannot be used; its keys are then
    // neither written nor removed.
    QSettings *shared() { return m_shared.get(); }

    bool boolValue(const QString &key) { return m_standard->value(key, false).toBool(); }

private:
    std::unique_ptr<QSettings> m_standard;
    std::unique_ptr<QSettings> m_shared;
};
