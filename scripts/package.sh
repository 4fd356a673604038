#!/usr/bin/env bash
# Builds the Debian packages corvane and corvane-localbase into dist/ from a
# clean build directory. Arguments are handed to CMake, e.g. the hosted
# backend a release talks to:
#   scripts/package.sh -DCORVANE_BACKEND_URL=https://… -DCORVANE_ANON_KEY=… \
#       -DCORVANE_SITE_URL=https://… -DCORVANE_UPDATE_FEED_URL=https://…
# Without them the programs talk to a localbase on this machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="${CORVANE_PACKAGE_BUILD_DIR:-$root/build-package}"
rm -rf "$build"

cd "$root"  # dpkg-buildflags maps this folder out of the debug paths
# Debian's hardening flags, as dpkg-buildpackage would give them. CMake reads
# CXXFLAGS and LDFLAGS but not CPPFLAGS, which carries _FORTIFY_SOURCE.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF "$@"
cmake --build "$build" -j2
(cd "$build" && cpack -G DEB -B "$build/cpack")

mkdir -p "$root/dist"
rm -f "$root"/dist/corvane_*.deb "$root"/dist/corvane-localbase_*.deb
cp "$build"/cpack/*.deb "$root/dist/"
ls -l "$root/dist"
