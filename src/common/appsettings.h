#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The program's preferences: the standard store and the shared suite, each an
// INI file in one folder (the programs use defaultDirectory(), tests a
// temporary one), keys exactly as the program names them ("cv.lastUsername",
// "cv.shared.userId", ...). Plain Qt Core: the session layer reads and writes
// it, so it sits at the bottom with the clock.
class AppSettings {
public:
    static constexpr const char *kSharedSuite = "K7R3WQ58LM.com.valdenworks.corvane.macos";

    // Files in `directory`.
    explicit AppSettings(const QString &directory);

    // <config>/corvane
    static QString defaultDirectory();

    QSettings &standard() { return *m_standard; }
    // May be null when the suite's file cannot be used; its keys are then
    // neither written nor removed.
    QSettings *shared() { return m_shared.get(); }

    bool boolValue(const QString &key) { return m_standard->value(key, false).toBool(); }

private:
    std::unique_ptr<QSettings> m_standard;
    std::unique_ptr<QSettings> m_shared;
};
