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

// Whether asking to activate a window now is honoured rather than turned
// into an attention request. On Wayland an activation needs a token: one
// handed over by a launch (waiting in XDG_ACTIVATION_TOKEN), or one the
// compositor gives a program that has the focus. Without either, GNOME
// answers with a "“Corvane” is ready" notice instead, so the window is only
// shown. Other platforms decide by themselves.
bool mayActivate();
bool mayActivate(const QString &platform, bool tokenWaiting, bool programHasFocus);

}  // namespace WindowActivation
