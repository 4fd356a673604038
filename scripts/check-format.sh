#!/bin/sh
# Fails when a C++ file of the tree (src, tests, bench, fuzz, localbase)
# differs from what clang-format makes of it with the repository's
# .clang-format; prints each difference.
# Usage: scripts/check-format.sh [SOURCE_DIR]
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
command -v clang-format >/dev/null 2>&1 || { echo "check-format: clang-format is not installed" >&2; exit 1; }
find src tests bench fuzz localbase \( -name node_modules -prune \) -o \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 clang-format --dry-run --Werror
