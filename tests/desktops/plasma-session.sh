#!/usr/bin/env bash
# A real Plasma 5.27 Wayland session without a screen, for tests:
#
#   plasma-session.sh up DIR     # prints nothing on success; DIR/session.env to source
#   plasma-session.sh down DIR   # ends every process the session started
#
# What "up" starts, each with PLASMA_TEST_SESSION=DIR in its environment so
# that "down" ends exactly those (what D-Bus started for the session too):
# a session bus of its own with the machine's service folders (the desktop's
# services are the point here), an unlocked gnome-keyring, kwin_wayland
# --virtual, plasmashell (its panel's tray is the StatusNotifierItem host),
# xdg-desktop-portal-kde and xdg-desktop-portal. The home folder is new and
# has no ~/Pictures: making it is the program's job.
#
# Found on the way: kwin_wayland carries the file capability cap_sys_resource,
# and where the bounding set lacks it (containers) exec fails, so a copy
# without it runs. KWin loads its screenshot effect, which KDE's screenshot
# portal needs, only when it composites with OpenGL (llvmpipe here).
set -uo pipefail
socket=wayland-plasma-test

marker=PLASMA_TEST_SESSION
# shellcheck source=session-common.sh
. "$(dirname "$0")/session-common.sh"

up() {
  mkdir -p "$1"
  local s kwin
  s=$(cd "$1" && pwd)
  mkdir -p "$s"/{home,run,config,data,cache,bin,log}
  chmod 700 "$s/run"
  kwin=/usr/bin/kwin_wayland
  local bounding
  bounding=$(awk '/^CapBnd/ {print $2}' /proc/self/status)
  if [ -z "$bounding" ] || [ $(( 0x$bounding >> 24 & 1 )) -eq 0 ]; then
    cp /usr/bin/kwin_wayland "$s/bin/kwin_wayland"
    kwin=$s/bin/kwin_wayland
  fi
  cat >"$s/session.env" <<ENV
export PLASMA_TEST_SESSION=$s
export HOME=$s/home XDG_RUNTIME_DIR=$s/run XDG_CONFIG_HOME=$s/config XDG_DATA_HOME=$s/data XDG_CACHE_HOME=$s/cache
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE DESKTOP_SESSION=plasmawayland
export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
export DBUS_SESSION_BUS_ADDRESS=unix:path=$s/run/bus
unset DISPLAY XAUTHORITY AT_SPI_BUS_ADDRESS SESSION_MANAGER
ENV
  # shellcheck disable=SC1091
  . "$s/session.env"
  setsid dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
    </dev/null >"$s/log/dbus.log" 2>&1 &
  wait_for 10 dbus-send --session --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId ||
    { echo "plasma-session: no session bus" >&2; return 1; }
  dbus-update-activation-environment QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$socket PLASMA_TEST_SESSION="$s" \
    XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  echo | setsid gnome-keyring-daemon --foreground --unlock --components=secrets >"$s/log/keyring.log" 2>&1 &
  KWIN_COMPOSE=O2 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 LP_NUM_THREADS=1 \
    setsid "$kwin" --virtual --no-lockscreen --width 1280 --height 800 --socket "$socket" \
    </dev/null >"$s/log/kwin.log" 2>&1 &
  wait_for 30 test -S "$s/run/$socket" || { echo "plasma-session: kwin_wayland did not start" >&2; return 1; }
  setsid plasmashell --no-respawn </dev/null >"$s/log/plasmashell.log" 2>&1 &
  wait_for 60 sh -c "gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
      --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered | grep -q true" ||
    { echo "plasma-session: the panel's tray did not come up" >&2; return 1; }
  setsid /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde </dev/null >"$s/log/portal-kde.log" 2>&1 &
  wait_for 30 gdbus introspect --session --dest org.freedesktop.impl.portal.desktop.kde \
      --object-path /org/freedesktop/portal/desktop || { echo "plasma-session: no KDE portal" >&2; return 1; }
  setsid /usr/libexec/xdg-desktop-portal </dev/null >"$s/log/portal.log" 2>&1 &
  wait_for 30 gdbus introspect --session --dest org.freedesktop.portal.Desktop \
      --object-path /org/freedesktop/portal/desktop || { echo "plasma-session: no desktop portal" >&2; return 1; }
}

case "${1:-}" in
  up) up "${2:?session folder}" ;;
  down) down "${2:?session folder}" ;;
  *) sed -n 2,6p "$0"; exit 2 ;;
esac
