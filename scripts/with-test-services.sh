#!/usr/bin/env bash
# Usage: with-test-services.sh BUILD_DIR COMMAND...
# Runs COMMAND with a throw-away HOME and XDG folders, a private D-Bus session
# holding an unlocked gnome-keyring, and a localbase serving on loopback.
# Nothing of the real user's settings, keyring or Downloads folder is touched.
set -euo pipefail
build=$(cd "$1" && pwd); shift
scratch=$(mktemp -d /tmp/corvane-test.XXXXXX)
chmod 755 "$scratch"
lb_pid=""
cleanup() {
  if [ -n "$lb_pid" ]; then kill "$lb_pid" 2>/dev/null || true; wait "$lb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CACHE_HOME="$scratch/home/.cache" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME/Downloads" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
# The programs speak the desktop's language, and the tests read their Korean
# texts: the suite runs as on a desktop with no language set. The tests of
# the English texts choose their own.
export LANG=C.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES

localbase="$build/localbase/localbase"
if [ -x "$localbase" ]; then
  port=${CORVANE_TEST_PORT:-54399}
  data="$scratch/localbase"
  pin=$(printf '%04d' $(( $(od -An -N2 -tu2 /dev/urandom) % 10000 )))
  printf '%s\n' "$pin" | "$localbase" --data-dir "$data" --port "$port" --demo-pin-file - serve >"$scratch/localbase.log" 2>&1 &
  lb_pid=$!
  for _ in $(seq 1 300); do
    if [ -s "$data/anon-key" ] && curl -s -o /dev/null "http://127.0.0.1:$port/"; then break; fi
    if ! kill -0 "$lb_pid" 2>/dev/null; then cat "$scratch/localbase.log" >&2; echo "localbase did not start" >&2; exit 1; fi
    sleep 0.2
  done
  export CORVANE_TEST_BACKEND_URL="http://127.0.0.1:$port"
  export CORVANE_TEST_ANON_KEY="$(cat "$data/anon-key")"
  export CORVANE_TEST_LOCALBASE="$localbase" CORVANE_TEST_LOCALBASE_DATA="$data"
  export CORVANE_TEST_DEMO_USER=demo CORVANE_TEST_DEMO_PIN="$pin"
fi

# The private session bus activates only the services the harness means to
# offer: the accessibility bus (the smoke tests read the program over AT-SPI),
# the keyring and dconf. With the machine's own service folders it would also
# start on demand whatever desktop the machine has installed (a desktop
# portal, a notification server, a tray watcher), and the tests would meet a
# screenshot portal or a notification service where they mean there is none.
# A test that wants one of those offers its own fake on the bus.
services="$scratch/dbus-services"
mkdir -p "$services"
IFS=: read -r -a data_dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for name in org.a11y.Bus org.freedesktop.secrets org.gnome.keyring org.gnome.keyring.PrivatePrompter \
    org.gnome.keyring.SystemPrompter ca.desrt.dconf; do
  for dir in "${data_dirs[@]}"; do
    if [ -f "$dir/dbus-1/services/$name.service" ]; then
      ln -s "$dir/dbus-1/services/$name.service" "$services/$name.service"
      break
    fi
  done
done
"$(dirname "$0")/session-bus-config.sh" "$services" >"$scratch/session-bus.conf"

dbus-run-session --config-file="$scratch/session-bus.conf" -- sh -c 'printf "\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' sh "$@"
