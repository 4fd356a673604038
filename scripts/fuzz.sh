#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*.cpp) with clang, libFuzzer and the address
# and undefined-behaviour sanitizers, then runs each for SECONDS (60 by
# default), one after the other. Run by hand; not part of the test suite.
#
#   scripts/fuzz.sh [SECONDS]
#
# Each target starts from its committed seeds in fuzz/corpus/<target>/ and
# keeps what it learns in build-fuzz/corpus/<target>/, so a second run goes on
# from the first. A failing input is written to build-fuzz/artifacts/; replay
# it with build-fuzz/<target> FILE. Exit status 1 when any target failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [SECONDS]" >&2; exit 2; }
command -v clang++ >/dev/null || { echo "clang++ is missing: run scripts/setup.sh" >&2; exit 2; }

build="$root/build-fuzz"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j2

mkdir -p "$build/artifacts"
# Scratch files of the targets, in memory where there is a tmpfs.
scratch=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/corvane-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
summary=()
failed=0
for source in "$root"/fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  seeds="$root/fuzz/corpus/$name"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  [ -d "$seeds" ] || echo "warning: $name has no seed corpus in fuzz/corpus/$name" >&2
  log="$build/$name.log"
  echo "== $name: ${seconds}s"
  set +e
  "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name-" "$corpus" $( [ -d "$seeds" ] && echo "$seeds") >"$log" 2>&1
  rc=$?
  set -e
  runs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$log" | tail -1)
  if [ "$rc" -eq 0 ]; then
    result="no findings"
  else
    failed=1
    artifact=$(grep -o "Test unit written to .*" "$log" | tail -1 | sed 's/Test unit written to //')
    result="FAILED (exit $rc) ${artifact:-see $log}"
    grep -m1 -E "ERROR: |runtime error|^[a-z].* at offset|differ|not stored|not refused|holds none|other than" "$log" | sed 's/^/   /' || true
  fi
  summary+=("$(printf '%-28s %12s executions  %s' "$name" "${runs:-?}" "$result")")
done

echo
printf '%s\n' "${summary[@]}"
exit "$failed"
