#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and runs it against the local
# backend, which is started first (its data is created on the first run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="${CORVANE_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target corvane localbase

data="${CORVANE_LOCALBASE_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/corvane-localbase}"
port="${CORVANE_LOCALBASE_PORT:-54321}"
mkdir -p "$data"
"$build/localbase/localbase" --data-dir "$data" --port "$port" serve &
lb_pid=$!
trap 'kill "$lb_pid" 2>/dev/null; wait "$lb_pid" 2>/dev/null' EXIT INT TERM
for _ in $(seq 1 300); do
  if [ -s "$data/anon-key" ] && curl -s -o /dev/null "http://127.0.0.1:$port/"; then break; fi
  kill -0 "$lb_pid" 2>/dev/null || { echo "localbase did not start" >&2; exit 1; }
  sleep 0.2
done
"$build/src/corvane" --backend-url "http://127.0.0.1:$port" --anon-key "$(cat "$data/anon-key")" "$@"
