#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test with the
# services the tests need (private D-Bus session with an unlocked keyring,
# localbase on its own PostgreSQL), stopping them afterwards.
#
#   scripts/test.sh [--sanitize] [CTEST ARGUMENTS...]
#
# --sanitize builds into a folder of its own (build-sanitize, or
# CORVANE_SANITIZE_BUILD_DIR) with AddressSanitizer and
# UndefinedBehaviorSanitizer, the programs and localbase included, and runs
# the same suite; any report fails the test that made it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
bash "$root/scripts/setup.sh"
if [ "$sanitize" = 1 ]; then
  build="${CORVANE_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
  # Leaks are reported too, except those of the system libraries listed in
  # the suppressions (allocated once per process and kept until exit).
  export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
else
  build="${CORVANE_BUILD_DIR:-$root/build}"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2
"$root/scripts/with-test-services.sh" "$build" \
  ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
