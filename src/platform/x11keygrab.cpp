#include "x11keygrab.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace {
// Caps Lock and Num Lock (Mod2 on the usual keymaps) must not stop a chord:
// each chord is grabbed with every combination of the two.
constexpr quint16 kLock = XCB_MOD_MASK_LOCK;
constexpr quint16 kNumLock = XCB_MOD_MASK_2;
constexpr quint16 kIgnored[] = {0, kLock, kNumLock, kLock | kNumLock};
constexpr quint8 kBadAccess = 10;  // the X error for a grab someone else holds

QList<xcb_window_t> roots(xcb_connection_t *connection)
{
    QList<xcb_window_t> windows;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) {
        windows.append(it.data->root);
    }
    return windows;
}
}  // namespace

X11KeyGrab::X11KeyGrab(QObject *parent) : QObject(parent)
{
    if (!isAvailable()) {
        return;
    }
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        m_connection = x11->connection();
    }
    if (m_connection) {
        qGuiApp->installNativeEventFilter(this);
    }
}

X11KeyGrab::~X11KeyGrab()
{
    releaseAll();
    if (m_connection && qGuiApp) {
        qGuiApp->removeNativeEventFilter(this);
    }
}

bool X11KeyGrab::isAvailable()
{
    return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb");
}

bool X11KeyGrab::grab(const QString &id, quint32 keysym, quint16 modifiers)
{
    if (!m_connection) {
        return false;
    }
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(m_connection),
                                                                                &xcb_key_symbols_free);
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym),
                                                               &std::free);
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL) {
        return false;
    }
    QList<Grab> made;
    bool held = false;
    for (const xcb_window_t root : roots(m_connection)) {
        for (const xcb_keycode_t *code = codes.get(); *code != XCB_NO_SYMBOL && !held; ++code) {
            for (const quint16 ignored : kIgnored) {
                const Grab grab {id, *code, quint16(modifiers | ignored), root};
                // Not owner_events: the press always comes to the root window,
                // even while one of our own windows has the focus.
                const xcb_void_cookie_t cookie = xcb_grab_key_checked(
                    m_connection, 0, root, grab.modifiers, grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
                // One round trip per grab, made once at start-up or when the
                // switch is turned on: the only way to learn that the chord is taken.
                std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
                    xcb_request_check(m_connection, cookie), &std::free);
                if (error) {
                    held = held || error->error_code == kBadAccess;
                    if (error->error_code == kBadAccess) {
                        break;
                    }
                    continue;
                }
                made.append(grab);
            }
        }
    }
    if (held || made.isEmpty()) {
        for (const Grab &grab : std::as_const(made)) {
            ungrab(grab);
        }
        xcb_flush(m_connection);
        return false;
    }
    m_grabs.append(made);
    return true;
}

void X11KeyGrab::ungrab(const Grab &grab)
{
    xcb_ungrab_key(m_connection, grab.keycode, grab.root, grab.modifiers);
}

void X11KeyGrab::releaseAll()
{
    if (!m_connection || m_grabs.isEmpty()) {
        return;
    }
    for (const Grab &grab : std::as_const(m_grabs)) {
        ungrab(grab);
    }
    m_grabs.clear();
    xcb_flush(m_connection);
}

bool X11KeyGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_grabs.isEmpty() || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) {
        return false;
    }
    const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
    for (const Grab &grab : std::as_const(m_grabs)) {
        if (grab.root == press->event && grab.keycode == press->detail && grab.modifiers == (press->state & 0xff)) {
            // Delivered from the event loop, not from inside Qt's event
            // handling, so the action may open windows and grab the keyboard.
            QMetaObject::invokeMethod(
                this, [this, id = grab.id] { Q_EMIT activated(id); }, Qt::QueuedConnection);
            return true;
        }
    }
    return false;
}
