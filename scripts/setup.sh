#!/usr/bin/env bash
# Installs every Debian package the project needs (idempotent), as root or
# through sudo, then builds. With --run, also runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config ninja-build ccache
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libfontconfig-dev
  fontconfig fonts-dejavu-core fonts-wqy-microhei fonts-wine
  duktape-dev
  libsqlite3-dev
  libcups2-dev cups poppler-utils printer-driver-cups-pdf ghostscript printer-driver-hpcups printer-driver-gutenprint
  libxcb1-dev libxkbcommon-dev libxkbcommon-x11-dev libxcb-xkb-dev libxcb-xtest0-dev xvfb x11-xkb-utils
  openbox fluxbox metacity icewm jwm twm i3-wm dwm
  libsystemd-dev dbus at-spi2-core python3-pyatspi
  libx11-dev uim-xim uim-anthy locales
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The locale the input method test runs in: an input method serves only
# the locales it knows, and the C library knows only those generated.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  $SUDO sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

if [ "${1:-}" = "--run" ]; then
  exec ./scripts/run-main.sh
fi
