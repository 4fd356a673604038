#!/usr/bin/env bash
# Installs every build, run and test dependency from Debian's packages, then
# the test-only JavaScript client of localbase's conformance test from npm.
# Safe to run again: apt-get skips what is already installed, npm ci what is
# already in place.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache pkg-config git curl
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-qpa-plugins
  libqt6svg6 qt6-svg-dev qt6-wayland qcoro-qt6-dev qtkeychain-qt6-dev qt6-translations-l10n
  dbus dbus-bin gnome-keyring libsecret-tools
  postgresql-15 postgresql-client-15 libpq-dev
  libcpp-httplib-dev nlohmann-json3-dev libssl-dev jq openssl
  xvfb xauth x11-utils weston at-spi2-core python3-pyatspi fonts-noto-cjk tzdata
  trayer xdotool strace x11-xserver-utils x11-apps
  qt6-pdf-dev libqrencode-dev zbar-tools zlib1g-dev libseccomp-dev
  # A real notification server for the upload notice's buttons (dunstctl invokes them).
  dunst
  libxcb1-dev libxcb-keysyms1-dev
  desktop-file-utils
  dpkg-dev lintian help2man librsvg2-bin appstream systemd
  clang libclang-rt-dev clang-format
  # A real Plasma 5.27 session for the desktop test, and the portal backends a
  # KDE, wlroots or GTK desktop brings: the suite must pass with them present.
  kwin-wayland plasma-workspace plasma-desktop xdg-desktop-portal-kde qtwayland5
  xdg-desktop-portal-wlr xdg-desktop-portal-gtk
  # KDE's wallet daemon, the keyring QtKeychain picks on Plasma.
  libkf5wallet-bin
  # A real GNOME Shell 43 session, stock and with the AppIndicator extension,
  # for the other desktop test; its screenshots are read with GdkPixbuf.
  gnome-shell gnome-shell-extension-appindicator xdg-desktop-portal-gnome gnome-settings-daemon
  gir1.2-gdkpixbuf-2.0
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js and npm from Debian, unless the machine already has a Node.js of its
# own (whose package bundles npm and would conflict with Debian's npm).
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The pinned client of localbase's conformance test, exactly as locked; done
# again only when the lock file changed since the last install.
conformance="$root/localbase/tests/conformance"
if ! cmp -s "$conformance/package-lock.json" "$conformance/node_modules/.installed-lock" 2>/dev/null; then
  (cd "$conformance" && npm ci --no-audit --no-fund --loglevel=error \
    && cp package-lock.json node_modules/.installed-lock)
fi
