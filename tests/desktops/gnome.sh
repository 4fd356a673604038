#!/usr/bin/env bash
# Usage: gnome.sh PROGRAM
# The real program in a real GNOME Shell 43 Wayland session without a screen
# (gnome-session.sh), first stock, then with the AppIndicator extension.
# Stock GNOME has no tray: the dashboard opens at launch, follows the
# desktop's colour scheme to dark and back (GNOME's portal), signs in, the
# gear's screenshot entry goes through GNOME's dialog to a card without an
# attention request, and closing the window quits the program with status 0.
# With the extension: the top bar shows the item titled "Corvane" and draws
# the installed symbolic icon in the bar's colour, no window opens at launch;
# signed in from the item's menu the window follows the colour scheme, the
# menu's screenshot entry makes a card, closing the window keeps the program,
# and the menu quits it with status 0. The screenshots looked at are kept in
# CORVANE_DESKTOP_PICTURES when it names a folder.
# Skipped (77) without GNOME's packages or the harness's localbase.
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
[ -n "${CORVANE_TEST_BACKEND_URL:-}" ] || { echo "gnome: no localbase from the harness"; exit 77; }
for needed in /usr/bin/gnome-shell /usr/libexec/xdg-desktop-portal-gnome /usr/libexec/xdg-desktop-portal \
    /usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com/metadata.json; do
  [ -e "$needed" ] || { echo "gnome: $needed is not installed"; exit 77; }
done
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
# An account of this test's own: the harness's demo user has the free plan's
# three cards, which the other tests' uploads use up.
user=gnome$$ pin=$(printf '%04d' $(( RANDOM % 10000 )))
printf '%s\n' "$pin" | "$CORVANE_TEST_LOCALBASE" --data-dir "$CORVANE_TEST_LOCALBASE_DATA" add-user "$user" >/dev/null ||
  { echo "gnome: could not make the test's account"; exit 1; }
started=$(date +%s.%N)
elapsed() { awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f s", b - a }'; }
sessions=()
cleanup() {
  for session in "${sessions[@]}"; do
    "$here/gnome-session.sh" down "$session"
    rm -rf "$session"
  done
}
trap cleanup EXIT

run() { # stock|appindicator
  local mode=$1 session pictures status=0
  session=$(mktemp -d "/tmp/corvane-gnome-$mode.XXXXXX")
  sessions+=("$session")
  pictures=${CORVANE_DESKTOP_PICTURES:-$session/pictures}
  mkdir -p "$pictures"
  # Installed as a package would be, before the shell starts: the program on
  # the PATH, its desktop file and its icons.
  mkdir -p "$session"/{bin,data/applications,data/icons/hicolor/scalable/status,data/icons/hicolor/scalable/apps}
  ln -s "$program" "$session/bin/corvane"
  cp "$here/../../data/io.corvane.Corvane.desktop" "$session/data/applications/"
  cp "$here"/../../data/icons/corvane-tray*.svg "$session/data/icons/hicolor/scalable/status/"
  cp "$here/../../data/icons/io.corvane.Corvane.svg" "$session/data/icons/hicolor/scalable/apps/"
  if ! "$here/gnome-session.sh" up "$session" "$mode"; then
    tail -n 20 "$session"/log/*.log
    return 1
  fi
  echo "gnome: $mode session up after $(elapsed)"
  (
    # shellcheck disable=SC1091
    . "$session/session.env"
    corvane --backend-url "$CORVANE_TEST_BACKEND_URL" --anon-key "$CORVANE_TEST_ANON_KEY" \
      --site-url "http://127.0.0.1:9" >"$session/log/program.log" 2>&1 &
    program_pid=$!
    if ! timeout 150 /usr/bin/python3 "$here/gnome.py" "$mode" "$program_pid" "$user" "$pin" "$pictures"; then
      echo "gnome: driving failed; the program said:"; cat "$session/log/program.log"
      kill "$program_pid" 2>/dev/null
      exit 1
    fi
    wait "$program_pid" || status=$?
    echo "gnome: $mode: exit status $status after $(elapsed)"
    [ "$status" -eq 0 ]
  )
}

run stock && run appindicator
