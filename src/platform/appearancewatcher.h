#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

// Whether the desktop asks for a dark appearance. The XDG desktop portal's
// "org.freedesktop.appearance" "color-scheme" setting decides (1 dark,
// 2 light); with no preference (0), no such setting or no portal at all, the
// lightness of the palette the platform gave the program decides. The setting
// is followed live, and read again whenever the portal (re)appears on the bus.
class AppearanceWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPortalService = "org.freedesktop.portal.Desktop";

    // `fallbackDark` is read once, here, so construct the watcher before the
    // program installs a palette of its own (that palette would otherwise be
    // read back as the desktop's). The portal is asked asynchronously; until
    // it answers, isDark() is the fallback.
    explicit AppearanceWatcher(QDBusConnection bus = QDBusConnection::sessionBus(),
                               QString service = QString::fromLatin1(kPortalService),
                               bool fallbackDark = applicationPaletteIsDark(), QObject *parent = nullptr);

    bool isDark() const { return m_dark; }
    // The first answer of the portal (or its absence) has been taken in. A
    // window shown before that may still change colour once.
    bool isSettled() const { return m_settled; }

    // The application palette's window colour is darker than mid-grey.
    static bool applicationPaletteIsDark();

Q_SIGNALS:
    void darkChanged(bool dark);
    void settled();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read();
    void apply(const QVariant &colorScheme);

    QDBusConnection m_bus;
    QString m_service;
    bool m_fallbackDark;
    bool m_dark;
    bool m_settled = false;
};
