#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quirelane need.
# Does nothing when every package is already installed.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libzip-dev zlib1g-dev zip unzip
  libxml2-dev
  libicu-dev
  libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev
  fonts-dejavu-core
  dpkg-dev file desktop-file-utils appstream
  clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
