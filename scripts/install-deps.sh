#!/usr/bin/env bash
# Installs the Debian packages that building and running the program need; with --tests also those only
# the tests need (the browser, the database and proxy servers, the validators, the PDF and image tools).
# Installs nothing when all of them are present already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n qt6-image-formats-plugins libgl-dev
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
  libsqlite3-dev libmediainfo-dev libxlsxwriter-dev zlib1g-dev qtkeychain-qt6-dev
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev
  gettext librsvg2-bin groff-base
  fonts-liberation2
  libzip-dev
)
test_packages=(
  chromium zbar-tools
  tinyproxy
  poppler-utils
  ffmpeg
  xvfb xauth
  unzip mariadb-server mariadb-client
  libxml2-utils tellico-data
  desktop-file-utils appstream shared-mime-info libglib2.0-bin
  dpkg-dev file
  imagemagick x11-utils
)
if [ "${1:-}" = "--tests" ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
