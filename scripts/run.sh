#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and runs it against the local
# backend, which is started first (its data is created on the first run) and
# stopped when the program ends. Works as root and as an ordinary user; the
# home folder's permissions are left as they are (started as root, localbase
# keeps its database where the postgres account can reach it).
# Arguments are handed to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="${CORVANE_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target corvane localbase

data="${CORVANE_LOCALBASE_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/corvane-localbase}"
port="${CORVANE_LOCALBASE_PORT:-54321}"
url="http://127.0.0.1:$port"
lb="$build/localbase/localbase"
mkdir -p "$data"
log="$data/localbase.log"

lb_pid=""
stop_backend() {
  [ -z "$lb_pid" ] && return
  kill "$lb_pid" 2>/dev/null || true
  wait "$lb_pid" 2>/dev/null || true
}
trap stop_backend EXIT INT TERM

pin=""
if curl -sf "$url/" 2>/dev/null | grep -q '"localbase"' && [ -s "$data/anon-key" ]; then
  echo "localbase already serves $url (for example the user service); using it"
else
  # Its standard output is read here, not kept in a file: on the first start
  # it carries the demo account's PIN.
  exec {lb_out}< <(exec "$lb" --data-dir "$data" --port "$port" serve 2>>"$log")
  lb_pid=$!
  while :; do
    if ! IFS= read -r -t 300 -u "$lb_out" line; then
      echo "localbase did not start; the end of $log:" >&2
      tail -n 20 "$log" >&2
      exit 1
    fi
    case "$line" in
      "demo PIN: "*) pin=${line#demo PIN: } ;;
      "localbase: listening on "*) break ;;
    esac
  done
fi

cat <<EOF

  Corvane's local backend is running.
    backend   $url   (its data: $data)
    user      demo
EOF
if [ -n "$pin" ]; then
  echo "    PIN       $pin   (shown on the first start only: keep it)"
else
  echo "    PIN       the one shown on the first start; for a new one:"
  echo "              $lb --data-dir $data reset-pin demo   (the PIN on standard input)"
fi
echo

# A build without a hosted backend finds the local one on its default port and
# folder by itself; elsewhere it is named, key included.
args=("$@")
hosted_key=$(sed -n 's/^CORVANE_ANON_KEY:STRING=//p' "$build/CMakeCache.txt")
default_data="${XDG_DATA_HOME:-$HOME/.local/share}/corvane-localbase"
if [ -n "$hosted_key" ] || [ "$port" != 54321 ] || [ "$data" != "$default_data" ]; then
  args=(--backend-url "$url" --anon-key "$(cat "$data/anon-key")" "$@")
fi
# Sign-in keeps its session in the Secret Service. With no session bus (ssh,
# a container, a bare root shell) the program gets a private one for this run
# with a keyring that lives as long as it does, so that the PIN signs in.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  keyring=$(mktemp -d)
  trap 'stop_backend; rm -rf "$keyring"' EXIT INT TERM
  echo "No session bus: the program runs with a keyring of its own for this run; sign in again next time."
  dbus-run-session -- sh -c 'printf "\n" | XDG_DATA_HOME="$0" gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' \
    "$keyring" "$build/src/corvane" "${args[@]}"
else
  "$build/src/corvane" "${args[@]}"
fi
