#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program needs.
# Installs nothing when all of them are present already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n qt6-image-formats-plugins libgl-dev
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
  libsqlite3-dev libmediainfo-dev libxlsxwriter-dev zlib1g-dev qtkeychain-qt6-dev
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev chromium zbar-tools
  tinyproxy
  gettext
  fonts-liberation2 poppler-utils
  ffmpeg
  xvfb xauth
  unzip mariadb-server mariadb-client
  libzip-dev libxml2-utils tellico-data
  librsvg2-bin desktop-file-utils appstream groff-base shared-mime-info libglib2.0-bin
  dpkg-dev file
  imagemagick x11-utils
)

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
