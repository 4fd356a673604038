#!/usr/bin/env bash
# Usage: plasma.sh PROGRAM
# The real program in a real Plasma 5.27 Wayland session without a screen
# (plasma-session.sh): the panel's tray shows its item titled "Corvane" with
# the installed symbolic icon, nothing else opens at start (KDE's wallet is
# left untouched while there is no session to restore), the desktop binds both
# global shortcuts and the menu shows their keys, the window follows the
# desktop's colour scheme to dark and back (KDE's portal); then signed in from the
# tray (the session kept in KDE's wallet, opened as a login with PAM opens it),
# the screenshot shortcut goes through KDE's screenshot dialog to a card,
# the clipboard shortcut opens the text upload window with the clipboard's
# text, keys the user gives the screenshot in the desktop's settings show in
# the menu at once, the desktop's portal restarted leaves them bound and
# firing, and the program quits from the tray with status 0; started again it
# shows the keys the user gave the screenshot in the desktop's settings and
# the user signed in from the wallet, and signing out empties the wallet.
# Skipped (77) without Plasma's packages or the harness's localbase.
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
[ -n "${CORVANE_TEST_BACKEND_URL:-}" ] || { echo "plasma: no localbase from the harness"; exit 77; }
for needed in /usr/bin/kwin_wayland /usr/bin/plasmashell /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde \
    /usr/libexec/xdg-desktop-portal; do
  [ -x "$needed" ] || { echo "plasma: $needed is not installed"; exit 77; }
done
started=$(date +%s.%N)
elapsed() { awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f s", b - a }'; }
session=$(mktemp -d /tmp/corvane-plasma.XXXXXX)
cleanup() {
  "$here/plasma-session.sh" down "$session"
  rm -rf "$session"
}
trap cleanup EXIT

if ! "$here/plasma-session.sh" up "$session"; then
  tail -n 20 "$session"/log/*.log
  exit 1
fi
echo "plasma: session up after $(elapsed)"
# shellcheck disable=SC1091
. "$session/session.env"
# The tray icons where an installed program has them.
icons="$XDG_DATA_HOME/icons/hicolor/scalable/status"
mkdir -p "$icons"
cp "$here"/../../data/icons/corvane-tray*.svg "$icons/"

"$program" --backend-url "$CORVANE_TEST_BACKEND_URL" --anon-key "$CORVANE_TEST_ANON_KEY" \
  --site-url "http://127.0.0.1:9" >"$session/log/program.log" 2>&1 &
program_pid=$!
if ! timeout 150 /usr/bin/python3 "$here/plasma.py" "$CORVANE_TEST_DEMO_USER" "$CORVANE_TEST_DEMO_PIN"; then
  echo "plasma: driving failed; the program said:"; cat "$session/log/program.log"
  kill "$program_pid" 2>/dev/null
  exit 1
fi
timeout 30 tail --pid="$program_pid" -f /dev/null || { echo "plasma: the program did not quit"; exit 1; }
status=0
wait "$program_pid" || status=$?
echo "plasma: exit status $status after $(elapsed)"
[ "$status" -eq 0 ] || { echo "plasma: the program said:"; cat "$session/log/program.log"; exit 1; }

# Started again: the keys the user chose are still the shortcut's.
"$program" --backend-url "$CORVANE_TEST_BACKEND_URL" --anon-key "$CORVANE_TEST_ANON_KEY" \
  --site-url "http://127.0.0.1:9" >>"$session/log/program.log" 2>&1 &
program_pid=$!
if ! timeout 60 /usr/bin/python3 "$here/plasma.py" --after-restart "$program_pid" "$CORVANE_TEST_DEMO_USER"; then
  echo "plasma: driving failed; the program said:"; cat "$session/log/program.log"
  kill "$program_pid" 2>/dev/null
  exit 1
fi
timeout 30 tail --pid="$program_pid" -f /dev/null || { echo "plasma: the program did not quit"; exit 1; }
wait "$program_pid" || status=$?
echo "plasma: exit status $status after $(elapsed)"
[ "$status" -eq 0 ] || { echo "plasma: the program said:"; cat "$session/log/program.log"; exit 1; }
