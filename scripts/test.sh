#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test with the
# services the tests need (private D-Bus session with an unlocked keyring,
# localbase on its own PostgreSQL), stopping them afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="${CORVANE_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2
"$root/scripts/with-test-services.sh" "$build" \
  ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
