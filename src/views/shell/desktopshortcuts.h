#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class DesktopPreferences;
class GlobalShortcutsPortal;
class X11KeyGrab;

// The two global shortcuts, "클립보드에서 업로드" and "스크린샷 업로드":
// bound by the desktop through the global shortcuts portal where it offers
// one, otherwise on X11 by a key grab of our own (Ctrl+Alt+Shift+U and
// Ctrl+Alt+Shift+S), otherwise not at all. Follows the "전역 단축키 사용"
// switch, and tells the settings menu what each shortcut is.
class DesktopShortcuts : public QObject {
    Q_OBJECT
public:
    enum class Action { Clipboard, Screenshot };
    enum class Mode {
        Off,  // switched off
        Waiting,  // the portal has not answered yet
        Portal,  // the desktop binds them
        OwnGrab,  // our X11 key grab
        Unsupported,  // neither: Wayland without the portal
    };
    Q_ENUM(Mode)

    static inline const QString kClipboardId = QStringLiteral("upload-clipboard");
    static inline const QString kScreenshotId = QStringLiteral("upload-screenshot");

    // `portal` and `grab` may be null where there is no bus or no X11.
    DesktopShortcuts(DesktopPreferences *preferences, GlobalShortcutsPortal *portal, X11KeyGrab *grab,
                     QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    // Some way to bind them is left: the portal not refused yet, or our own
    // key grab. Without one the switch has nothing to switch.
    bool canBind() const;
    // The settings menu's line for `action`: "단축키: …".
    QString menuText(Action action) const;

public Q_SLOTS:
    // Binds or releases the shortcuts as the switch says.
    void apply();

Q_SIGNALS:
    void triggered(DesktopShortcuts::Action action);

private:
    // The chord of our own key grab, as the desktop writes keys.
    static QString ownChord(Action action);
    void grabOwn();
    void setMode(Mode mode);
    void onActivated(const QString &id);

    DesktopPreferences *m_preferences;
    QPointer<GlobalShortcutsPortal> m_portal;
    QPointer<X11KeyGrab> m_grab;
    bool m_portalRefused = false;  // asked once; it is not asked again
    Mode m_mode = Mode::Off;
    QMap<QString, QString> m_portalTriggers;
    QMap<QString, bool> m_heldElsewhere;  // by id, for our own grab
};
