#!/usr/bin/env bash
# Usage: screenshot.sh PROGRAM
# The screenshot upload and its global shortcut on a private X server (Xvfb)
# with no desktop portal: signs in, takes a screenshot from the gear menu by
# dragging a 300 × 200 rectangle in our own picker, uploads it, then opens
# the picker with Ctrl+Alt+Shift+S and closes it with Escape. With
# CORVANE_PICKER_PICTURES set to a folder, the picker's screens are saved
# there for people to look at. Needs the harness's localbase.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
[ -n "${CORVANE_TEST_BACKEND_URL:-}" ] || { echo "screenshot: no localbase from the harness"; exit 77; }
scratch=$(mktemp -d /tmp/corvane-screenshot.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
export XDG_CONFIG_HOME="$scratch/config"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
display=":$(( 200 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 1 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

args=(--backend-url "$CORVANE_TEST_BACKEND_URL" --anon-key "$CORVANE_TEST_ANON_KEY" --site-url "http://127.0.0.1:9")
"$program" "${args[@]}" >"$scratch/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

if ! timeout 150 /usr/bin/python3 "$here/screenshot.py" "$CORVANE_TEST_DEMO_USER" "$CORVANE_TEST_DEMO_PIN" \
    "$XDG_RUNTIME_DIR/corvane-clipboard"; then
  echo "screenshot: driving failed; the program said:"; cat "$scratch/program.log"; exit 1
fi
status=0
timeout 30 tail --pid="$program_pid" -f /dev/null || { echo "screenshot: the program did not quit"; exit 1; }
wait "$program_pid" || status=$?
echo "screenshot: exit status $status"
[ "$status" -eq 0 ]
