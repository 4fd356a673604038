#!/usr/bin/env bash
# Installs every build, run and test dependency from Debian's packages.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git curl
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-l10n-tools qt6-qpa-plugins
  libqt6svg6 qcoro-qt6-dev qtkeychain-qt6-dev
  dbus dbus-bin gnome-keyring libsecret-tools
  postgresql-15 postgresql-client-15 libpq-dev
  libcpp-httplib-dev nlohmann-json3-dev libssl-dev jq openssl
  xvfb xauth fonts-noto-cjk tzdata
  desktop-file-utils
  dpkg-dev lintian help2man librsvg2-bin appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
