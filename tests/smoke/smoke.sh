#!/usr/bin/env bash
# Usage: smoke.sh x11|wayland PROGRAM
# Starts the real desktop program on a private X server (Xvfb) or a headless
# Wayland compositor (Weston), with no tray, so the dashboard opens at launch;
# signs in as the test harness's demo user, opens the web page (the dashboard,
# its only window, stays), launches it a second time (handed over), signs out
# and quits through the gear menu, all over AT-SPI as an assistive tool would.
# Passes when the program exits 0. Needs the harness's localbase.
set -euo pipefail
platform=$1 program=$2
here=$(cd "$(dirname "$0")" && pwd)
[ -n "${CORVANE_TEST_BACKEND_URL:-}" ] || { echo "smoke: no localbase from the harness"; exit 77; }
scratch=$(mktemp -d /tmp/corvane-smoke.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
# A private settings folder: no autostart entry or window place of another run.
export XDG_CONFIG_HOME="$scratch/config"
case "$platform" in
  x11)
    display=":$(( 90 + RANDOM % 100 ))"
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY=$display QT_QPA_PLATFORM=xcb
    for _ in $(seq 1 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
    ;;
  wayland)
    export XDG_RUNTIME_DIR="$scratch/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    weston --backend=headless-backend.so --socket=corvane-smoke --idle-time=0 >"$scratch/weston.log" 2>&1 &
    pids+=($!)
    export WAYLAND_DISPLAY=corvane-smoke QT_QPA_PLATFORM=wayland
    unset DISPLAY
    for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/corvane-smoke" ] && break; sleep 0.1; done
    ;;
  *) echo "usage: smoke.sh x11|wayland PROGRAM" >&2; exit 2 ;;
esac

args=(--backend-url "$CORVANE_TEST_BACKEND_URL" --anon-key "$CORVANE_TEST_ANON_KEY" --site-url "http://127.0.0.1:9")
"$program" "${args[@]}" >"$scratch/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

if ! timeout 120 /usr/bin/python3 "$here/drive.py" "$CORVANE_TEST_DEMO_USER" "$CORVANE_TEST_DEMO_PIN" "$program" "${args[@]}"; then
  echo "smoke: driving failed; the program said:"; cat "$scratch/program.log"; exit 1
fi
status=0
timeout 30 tail --pid="$program_pid" -f /dev/null || { echo "smoke: the program did not quit"; exit 1; }
wait "$program_pid" || status=$?
echo "smoke: exit status $status"
[ "$status" -eq 0 ]
