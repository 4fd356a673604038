#pragma once

#include <QString>

// A later launch's activation token, handed to the window system so the
// window the running program brings up comes to the front: desktops refuse
// to raise a window that asks by itself (focus-stealing prevention) unless
// it shows the token of the launch the user made.
namespace WindowActivation {

// Before a window is shown and activated: on Wayland the token becomes the
// xdg-activation token of the next activation; on X11 it becomes the
// startup id (which also ends the launcher's busy cursor), and the time in
// it ("…_TIME<n>") dates the activation. Nothing for an empty token or
// another platform.
void useToken(const QString &token);

// The launch time in an X11 startup id, 0 when it carries none.
quint32 startupTime(const QString &startupId);

}  // namespace WindowActivation
