#!/usr/bin/env bash
# A real GNOME Shell 43 Wayland session without a screen, for tests:
#
#   gnome-session.sh up DIR [appindicator]  # stock GNOME (no tray at all) unless
#                                           # "appindicator"; DIR/session.env to source
#   gnome-session.sh down DIR               # ends every process the session started
#
# What "up" starts, each with GNOME_TEST_SESSION=DIR in its environment so
# that "down" ends exactly those (what D-Bus started for the session too): a
# private system bus, a session bus of its own with the machine's service
# folders, an unlocked gnome-keyring, the accessibility bus (switched on),
# gnome-shell --headless with a virtual monitor (llvmpipe), the GNOME and GTK
# portal backends and xdg-desktop-portal. Programs whose desktop file and
# icons a test wants the shell to know go into DIR/bin, DIR/data/applications
# and DIR/data/icons before "up": GLib watches those folders only when they
# exist at the start, and ignores a desktop file whose program is not on the
# PATH (DIR/bin comes first).
#
# The shell answers Eval and its screenshot interface only in unsafe mode,
# which GNOME 43 cannot switch on from the command line, and which would let
# the program under test reach the shell too. An extension of the test's own
# (testhelper@local) offers Eval, a screenshot and a virtual pointer and
# keyboard instead; everyone else meets the shell's usual sender checks.
#
# Found on the way: gnome-shell dies at start without a system bus where
# /run/systemd/seats exists (containers); an empty private one is enough.
# xdg-desktop-portal 1.16 falls back to any installed backend for what GNOME
# lacks (KDE's would answer GlobalShortcuts in a GNOME session), so it reads
# only the portal files a GNOME install has, also when D-Bus starts it (the
# portal backends ask for it as they start, and may be first).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
socket=wayland-gnome-test

marker=GNOME_TEST_SESSION
# shellcheck source=session-common.sh
. "$(dirname "$0")/session-common.sh"

shell_eval() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/TestHelper \
    --method org.gnome.Shell.TestHelper.Eval "$1"
}

up() {
  mkdir -p "$1"
  local s mode=${2:-stock}
  s=$(cd "$1" && pwd)
  mkdir -p "$s"/{home,run,config,data/gnome-shell/extensions,data/applications,data/icons/hicolor,cache,bin,log,portals}
  chmod 700 "$s/run"
  cp -r "$here/testhelper@local" "$s/data/gnome-shell/extensions/"
  cat >"$s/session.env" <<ENV
export GNOME_TEST_SESSION=$s
export HOME=$s/home XDG_RUNTIME_DIR=$s/run XDG_CONFIG_HOME=$s/config XDG_DATA_HOME=$s/data XDG_CACHE_HOME=$s/cache
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland LP_NUM_THREADS=1
export DBUS_SESSION_BUS_ADDRESS=unix:path=$s/run/bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$s/run/system_bus
export PATH=$s/bin:/usr/bin:/bin XDG_DESKTOP_PORTAL_DIR=$s/portals
unset DISPLAY XAUTHORITY AT_SPI_BUS_ADDRESS SESSION_MANAGER KDE_FULL_SESSION KDE_SESSION_VERSION GSETTINGS_BACKEND
ENV
  # shellcheck disable=SC1091
  . "$s/session.env"
  cat >"$s/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path=$s/run/system_bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
  setsid dbus-daemon --config-file="$s/system-bus.conf" --nofork --nopidfile </dev/null >"$s/log/system-bus.log" 2>&1 &
  setsid dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
    </dev/null >"$s/log/dbus.log" 2>&1 &
  wait_for 10 dbus-send --session --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId ||
    { echo "gnome-session: no session bus" >&2; return 1; }
  local p
  for p in gnome gtk gnome-shell gnome-keyring; do
    [ -f "/usr/share/xdg-desktop-portal/portals/$p.portal" ] && cp "/usr/share/xdg-desktop-portal/portals/$p.portal" "$s/portals/"
  done
  dbus-update-activation-environment XDG_DESKTOP_PORTAL_DIR GNOME_TEST_SESSION HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME \
    XDG_CACHE_HOME XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION WAYLAND_DISPLAY \
    LP_NUM_THREADS PATH
  echo | setsid gnome-keyring-daemon --foreground --unlock --components=secrets >"$s/log/keyring.log" 2>&1 &
  # What the shell reads at start (dconf is started by D-Bus for the session).
  local extensions="'testhelper@local'"
  [ "$mode" = appindicator ] && extensions="$extensions, 'ubuntu-appindicators@ubuntu.com'"
  gsettings set org.gnome.shell enabled-extensions "[$extensions]"
  gsettings set org.gnome.shell disable-user-extensions false
  gsettings set org.gnome.shell welcome-dialog-last-shown-version '99'
  gsettings set org.gnome.desktop.interface toolkit-accessibility true
  gsettings set org.gnome.desktop.session idle-delay 0
  gsettings set org.gnome.desktop.screensaver lock-enabled false
  setsid /usr/libexec/at-spi-bus-launcher --launch-immediately </dev/null >"$s/log/a11y.log" 2>&1 &
  wait_for 10 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null
  MUTTER_DEBUG_DUMMY_MODE_SPECS=1280x800 setsid gnome-shell --headless --wayland \
    --virtual-monitor 1280x800 --wayland-display "$socket" </dev/null >"$s/log/gnome-shell.log" 2>&1 &
  wait_for 60 shell_eval 1 || { echo "gnome-session: gnome-shell did not come up" >&2; return 1; }
  # Xwayland's display, as the session hands it to programs (a Qt program
  # on Wayland sees it, as on a user's desktop).
  local display
  display=$(shell_eval 'GLib.getenv("DISPLAY")' | sed -n "s/^(true, '\"\(:[0-9]*\)\"')$/\1/p")
  if [ -n "$display" ]; then
    echo "export DISPLAY=$display" >>"$s/session.env"
    dbus-update-activation-environment DISPLAY="$display"
  fi
  if [ "$mode" = appindicator ]; then
    wait_for 30 gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher ||
      { echo "gnome-session: the AppIndicator extension did not start" >&2; return 1; }
  fi
  setsid /usr/libexec/xdg-desktop-portal-gnome </dev/null >"$s/log/portal-gnome.log" 2>&1 &
  setsid /usr/libexec/xdg-desktop-portal-gtk </dev/null >"$s/log/portal-gtk.log" 2>&1 &
  wait_for 30 gdbus introspect --session --dest org.freedesktop.impl.portal.desktop.gnome \
    --object-path /org/freedesktop/portal/desktop || { echo "gnome-session: no GNOME portal" >&2; return 1; }
  setsid /usr/libexec/xdg-desktop-portal </dev/null >"$s/log/portal.log" 2>&1 &
  wait_for 30 gdbus introspect --session --dest org.freedesktop.portal.Desktop \
    --object-path /org/freedesktop/portal/desktop || { echo "gnome-session: no desktop portal" >&2; return 1; }
  # GNOME opens the overview at login and greets root with a banner; a user
  # leaves the one and dismisses the other.
  shell_eval 'Main.overview.hide(); Main.messageTray.getSources().forEach(s => s.destroy())' >/dev/null
}

case "${1:-}" in
  up) up "${2:?session folder}" "${3:-stock}" ;;
  down) down "${2:?session folder}" ;;
  *) sed -n 2,6p "$0"; exit 2 ;;
esac
