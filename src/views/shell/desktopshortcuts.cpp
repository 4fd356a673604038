/*
 * Decides how the two upload shortcuts are bound and turns their activations into
 * triggered(Action) signals. apply() chooses: with the switch off it releases everything; with a
 * portal not yet refused it asks the portal and waits; otherwise it grabs the chords itself on
 * X11, or reports Unsupported. The portal's bound, interrupted and unavailable signals move the
 * mode afterwards. The mode, the bound triggers and the per-chord grab failures together feed
 * menuText().
 */
#include "views/shell/desktopshortcuts.h"

#include "views/shell/desktoppreferences.h"

#include "platform/globalshortcutsportal.h"
#include "platform/x11keygrab.h"

#include <QKeySequence>

namespace {
// Keysyms of the two letters (lower case, as the keymap lists them).
constexpr quint32 kKeysymU = 0x75;
constexpr quint32 kKeysymS = 0x73;
// Ctrl+Alt+Shift, the same modifiers the portal is offered in its preferred triggers.
constexpr quint16 kChordModifiers = X11KeyGrab::Control | X11KeyGrab::Alt | X11KeyGrab::Shift;

QString idOf(DesktopShortcuts::Action action)
{
    // Any action other than Clipboard maps to the screenshot id.
    return action == DesktopShortcuts::Action::Clipboard ? DesktopShortcuts::kClipboardId
                                                         : DesktopShortcuts::kScreenshotId;
}

QString nameOf(DesktopShortcuts::Action action)
{
    return action == DesktopShortcuts::Action::Clipboard ? DesktopShortcuts::tr("클립보드에서 업로드")
                                                         : DesktopShortcuts::tr("스크린샷 업로드");
}
}  // namespace

DesktopShortcuts::DesktopShortcuts(DesktopPreferences *preferences, GlobalShortcutsPortal *portal, X11KeyGrab *grab,
                                   QObject *parent)
    : QObject(parent), m_preferences(preferences), m_portal(portal), m_grab(grab)
{
    connect(m_preferences, &DesktopPreferences::globalShortcutsChanged, this, &DesktopShortcuts::apply);
    if (m_portal) {
        connect(m_portal, &GlobalShortcutsPortal::activated, this, &DesktopShortcuts::onActivated);
        // The portal's answer replaces the whole trigger map; an id it left out shows as
        // unassigned in menuText().
        connect(m_portal, &GlobalShortcutsPortal::bound, this, [this](const QMap<QString, QString> &triggers) {
            m_portalTriggers = triggers;
            setMode(Mode::Portal);
        });
        // The portal left; it binds them again when it is back.
        connect(m_portal, &GlobalShortcutsPortal::interrupted, this, [this] {
            m_portalTriggers.clear();
            setMode(Mode::Waiting);
        });
        connect(m_portal, &GlobalShortcutsPortal::unavailable, this, [this] {
            // Set before the grab so canBind() and later apply() calls skip the portal; the own
            // grab follows only while the switch is on.
            m_portalRefused = true;
            if (m_preferences->globalShortcuts()) {
                grabOwn();
            }
        });
    }
    if (m_grab) {
        connect(m_grab, &X11KeyGrab::activated, this, &DesktopShortcuts::onActivated);
    }
}

QString DesktopShortcuts::ownChord(Action action)
{
    const Qt::Key key = action == Action::Clipboard ? Qt::Key_U : Qt::Key_S;
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | key).toString(QKeySequence::NativeText);
}

void DesktopShortcuts::apply()
{
    if (m_portal) {
        m_portal->stop();
    }
    if (m_grab) {
        m_grab->releaseAll();
    }
    // The maps from the previous binding are cleared so menuText() shows nothing stale while the
    // new one is chosen.
    m_heldElsewhere.clear();
    m_portalTriggers.clear();
    if (!m_preferences->globalShortcuts()) {
        setMode(Mode::Off);
        return;
    }
    if (m_portal && !m_portalRefused) {
        // Waiting until the portal answers through bound or unavailable; activations arriving
        // meanwhile are ignored.
        setMode(Mode::Waiting);
        PortalShortcut clipboard {kClipboardId, {}};
        clipboard.properties.insert(QStringLiteral("description"), nameOf(Action::Clipboard));
        clipboard.properties.insert(QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+ALT+SHIFT+U"));
        PortalShortcut screenshot {kScreenshotId, {}};
        screenshot.properties.insert(QStringLiteral("description"), nameOf(Action::Screenshot));
        screenshot.properties.insert(QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+ALT+SHIFT+S"));
        m_portal->start({clipboard, screenshot});
        return;
    }
    grabOwn();
}

bool DesktopShortcuts::canBind() const
{
    return (m_portal && !m_portalRefused) || (m_grab && X11KeyGrab::isAvailable());
}

void DesktopShortcuts::grabOwn()
{
    if (!m_grab || !X11KeyGrab::isAvailable()) {
        setMode(Mode::Unsupported);
        return;
    }
    m_grab->releaseAll();
    // Each entry is true when the grab of that chord failed; the mode becomes OwnGrab even if both
    // fail, and the menu then marks each line as used by another program.
    m_heldElsewhere.insert(kClipboardId, !m_grab->grab(kClipboardId, kKeysymU, kChordModifiers));
    m_heldElsewhere.insert(kScreenshotId, !m_grab->grab(kScreenshotId, kKeysymS, kChordModifiers));
    setMode(Mode::OwnGrab);
}

void DesktopShortcuts::setMode(Mode mode)
{
    m_mode = mode;
}

void DesktopShortcuts::onActivated(const QString &id)
{
    // Only a bound mode passes activations on, so one arriving while Off or Waiting is dropped; an
    // unknown id emits nothing.
    if (m_mode != Mode::Portal && m_mode != Mode::OwnGrab) {
        return;
    }
    if (id == kClipboardId) {
        Q_EMIT triggered(Action::Clipboard);
    } else if (id == kScreenshotId) {
        Q_EMIT triggered(Action::Screenshot);
    }
}

QString DesktopShortcuts::menuText(Action action) const
{
    const QString prefix = tr("단축키: ");
    const QString name = nameOf(action);
    switch (m_mode) {
    case Mode::Off:
        return prefix + tr("꺼짐") + QStringLiteral(" (") + name + QLatin1Char(')');
    case Mode::Waiting:
        return prefix + tr("데스크톱에 등록하는 중") + QStringLiteral(" (") + name + QLatin1Char(')');
    case Mode::Portal: {
        // For example, with a trigger reported for upload-clipboard the line is the prefix, that
        // trigger, then the shortcut's name in parentheses.
        const QString trigger = m_portalTriggers.value(idOf(action));
        return prefix + (trigger.isEmpty() ? tr("지정되지 않음") : trigger) + QStringLiteral(" (") + name
            + QLatin1Char(')');
    }
    case Mode::OwnGrab:
        if (m_heldElsewhere.value(idOf(action))) {
            return prefix + ownChord(action) + QStringLiteral(" (") + name + QStringLiteral(", ")
                + tr("다른 프로그램이 사용 중") + QLatin1Char(')');
        }
        return prefix + ownChord(action) + QStringLiteral(" (") + name + QLatin1Char(')');
    case Mode::Unsupported:
        // No name here: this one sentence covers both shortcuts.
        return prefix + tr("이 데스크톱은 전역 단축키를 제공하지 않습니다");
    }
    // Reached only by a value outside the five modes.
    return prefix;
}
