#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quirelane need, with
# `--windows` also those that cross-build it for Windows and test it under Wine, or with other
# arguments the packages named there (`install-deps.sh debootstrap`). Does nothing when every
# package is already installed. Runs as root or through sudo.
#
# A name the releases spell differently is written as alternatives, `first|second`: one already
# installed is enough, and otherwise the first that apt offers is installed. Names are chosen
# by what apt-cache offers, never by a version in the name, so that the same list serves
# Debian 12, 13 and unstable.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libzip-dev zlib1g-dev libdeflate-dev zip unzip
  libxml2-dev
  libicu-dev
  libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev
  fonts-dejavu-core
  dpkg-dev file desktop-file-utils appstream
  # llvm-defaults: the sanitizer and libFuzzer runtimes of the default clang.
  clang libclang-rt-dev clang-format
)
# The Windows build: Debian's mingw-w64 with posix threads, Wine to run its tests, NSIS for the
# installer, and what building the libraries from their Debian sources takes (dpkg-dev unpacks
# them, libxml2's build files are made anew by the autotools).
windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 nsis
  autoconf automake libtool ninja-build perl python3 xvfb xauth
)
if [ "${1:-}" = --windows ]; then
  packages+=("${windows_packages[@]}")
elif [ $# -gt 0 ]; then
  packages=("$@")
fi

installed() {
  [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == *'install ok installed'* ]]
}

# The first of the alternatives apt would install, or nothing.
offered() {
  local name
  for name in ${1//|/ }; do
    # Read whole: grep -q leaving early would fail the pipeline.
    if [[ $(apt-cache policy "$name" 2>/dev/null) =~ Candidate:\ [^\(] ]]; then
      echo "$name"
      return
    fi
  done
}

missing=()
for entry in "${packages[@]}"; do
  found=
  for name in ${entry//|/ }; do
    if installed "$name"; then
      found=1
      break
    fi
  done
  [ -n "$found" ] || missing+=("$entry")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q

chosen=()
for entry in "${missing[@]}"; do
  name=$(offered "$entry")
  if [ -z "$name" ]; then
    echo "install-deps: apt offers no package named ${entry//|/ or }" >&2
    exit 1
  fi
  chosen+=("$name")
done

echo "Installing: ${chosen[*]}"
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${chosen[@]}"
