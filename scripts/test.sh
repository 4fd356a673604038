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
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_BENCH=OFF -DCORVANE_WERROR=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
  # Warnings are errors in the plain build only: under the sanitizers GCC 12
  # warns of uninitialised members inside the standard library's own regex
  # and function code, where nothing is wrong.
  # Memory errors and undefined behaviour stop the test that made them. Leak
  # checking is off unless ASAN_OPTIONS asks for it: the programs and the view
  # tests still end holding memory through Qt objects, not yet sorted out.
  # strict_string_checks stays off: libxkbcommon-x11 hands strndup() names
  # without a terminating NUL, which that check reports as an overflow.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:detect_stack_use_after_return=1:check_initialization_order=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
else
  build="${CORVANE_BUILD_DIR:-$root/build}"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON >/dev/null
fi
cmake --build "$build" -j2
"$root/scripts/with-test-services.sh" "$build" \
  ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
