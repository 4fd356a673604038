#include "views/shell/windowactivation.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

namespace WindowActivation {

namespace {

// The X11 platform's own entry points, reached by name as Qt offers them:
// the startup id is the integration's, the times are the screen's. Through
// void *: the interface hands out every function as one type.
template<typename Function> Function integrationFunction(const QByteArray &name)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native
        ? reinterpret_cast<Function>(reinterpret_cast<void *>(native->nativeResourceFunctionForIntegration(name)))
        : nullptr;
}

template<typename Function> Function screenFunction(const QByteArray &name)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native ? reinterpret_cast<Function>(reinterpret_cast<void *>(native->nativeResourceFunctionForScreen(name)))
                  : nullptr;
}

// The launch time in an X11 startup id, 0 when it carries none.
quint32 startupTime(const QString &startupId)
{
    const qsizetype at = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0) {
        return 0;
    }
    bool ok = false;
    const quint32 time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

}  // namespace

bool mayActivate(const QString &platform, bool tokenWaiting, bool programHasFocus)
{
    if (!platform.startsWith(QLatin1String("wayland"))) {
        return true;
    }
    return tokenWaiting || programHasFocus;
}

bool mayActivate()
{
    return mayActivate(QGuiApplication::platformName(), !qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN"),
                       QGuiApplication::focusWindow() != nullptr);
}

void useToken(const QString &token)
{
    if (token.isEmpty()) {
        return;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        // Qt's xdg-shell integration activates with the token it finds here
        // (and then removes it), at the window's next activation request.
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    } else if (platform == QLatin1String("xcb")) {
        using SetStartupId = void (*)(const char *);
        using SetTime = void (*)(QScreen *, quint32);
        if (const auto setStartupId = integrationFunction<SetStartupId>("setstartupid")) {
            setStartupId(token.toUtf8().constData());
        }
        // The activation request and the window's user time carry the launch's time.
        const quint32 time = startupTime(token);
        QScreen *screen = QGuiApplication::primaryScreen();
        if (time != 0 && screen) {
            for (const QByteArray &name : {QByteArrayLiteral("setapptime"), QByteArrayLiteral("setappusertime")}) {
                if (const auto setTime = screenFunction<SetTime>(name)) {
                    setTime(screen, time);
                }
            }
        }
    }
}

}  // namespace WindowActivation
