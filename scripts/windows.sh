#!/usr/bin/env bash
# The Windows build, made here with Debian's mingw-w64 and run under Wine:
#
#   scripts/windows.sh build    `make windows`: the libraries' cache (scripts/windows-deps.sh),
#                               then quirelane.exe and quirelane-split.exe in $WINDOWS_DIR
#   scripts/windows.sh test     `make test-windows`: the build, then every test under Wine
#   scripts/windows.sh package  `make package-windows`: the build, then the installer and the
#                               portable zip (packaging/windows/)
#
#   WINDOWS_DIR              the build folder (build-windows)
#   QUIRELANE_WINDOWS_CACHE  the libraries' cache and Wine's prefix (/var/cache/quirelane/windows)
#   JOBS                     parallel jobs (nproc)
#
# Exits 0 when it all worked, 1 when the build or a test failed, and 77 when the libraries'
# cache cannot be made (the mirror refuses): then nothing was built or tested.
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-build}
build_dir=${WINDOWS_DIR:-build-windows}
cache=${QUIRELANE_WINDOWS_CACHE:-/var/cache/quirelane/windows}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
triplet=x86_64-w64-mingw32

say() { echo "windows: $*"; }

status=0
QUIRELANE_WINDOWS_CACHE=$cache bash scripts/windows-deps.sh || status=$?
if [ "$status" -ne 0 ]; then exit "$status"; fi
prefix=$cache/prefix

# Wine runs the tests (and the tests' discovery, while building) with the libraries' DLLs and
# the compiler's runtime on its path, in a prefix of its own beside the cache. Its first start
# makes the prefix, which takes a while: done here, before any test, so that none looks hung.
export WINEPREFIX=$cache/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko to install: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
runtime=$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")
export WINEPATH="$prefix/bin;$runtime;/usr/$triplet/lib"
if [ ! -f "$WINEPREFIX/.quirelane-made" ]; then
  say "making Wine's prefix in $WINEPREFIX (once)"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait || true
  [ -f "$WINEPREFIX/system.reg" ] || { say "Wine could not make its prefix" >&2; exit 1; }
  touch "$WINEPREFIX/.quirelane-made"
fi
# One Wine server for the whole run, started before any program: Wine programs started side by
# side while a server of theirs is still starting or leaving lose it ("recvmsg: Connection reset
# by peer").
# Its services start with its first program and stay: started here, away from any test's output,
# which they would hold open, so that the tests' runner would wait for its end forever.
wineserver --persistent
trap 'wineserver --kill >/dev/null 2>&1 || true' EXIT
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true

# The window's tests draw on Qt's offscreen platform, which on Windows takes its fonts from the
# one folder QT_QPA_FONTDIR names and has none without it, drawing every letter as a box. Wine
# keeps QT_ variables from Windows programs, so the folder is set among the prefix's user
# variables (HKCU\Environment), which every program started in it gets: the prefix's own
# C:\windows\Fonts, holding DejaVu from Debian's fonts-dejavu-core. Done each run, for a prefix
# made before too.
fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
dejavu=$(dpkg-query -L fonts-dejavu-core 2>/dev/null | grep '\.ttf$') ||
  { say "fonts-dejavu-core is not installed (scripts/install-deps.sh --windows)" >&2; exit 1; }
# shellcheck disable=SC2086 # one file a line, none with a space
cp -u -t "$fonts" $dejavu
wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /t REG_SZ /d 'C:\windows\Fonts' /f \
  </dev/null >/dev/null 2>&1 || { say "Wine could not set QT_QPA_FONTDIR" >&2; exit 1; }

# The tests hold quirelane-split.exe's parts to those of the Linux quirelane-split, built here
# (in the folder `make test` builds in) when it is not there yet.
linux_dir=${BUILD_DIR:-build}
linux_split=$PWD/$linux_dir/src/quirelane-split
if [ "$what" = test ]; then
  [ -f "$linux_dir/CMakeCache.txt" ] ||
    cmake -S . -B "$linux_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$linux_dir" -j "$jobs" --target quirelane-split
fi

# The tests, and their discovery while building, run each program under Wine through
# scripts/wine-run.sh, which starts again a program Wine failed to start.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake \
  -DQUIRELANE_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIRELANE_LINUX_SPLIT="$linux_split" -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run.sh"
cmake --build "$build_dir" -j "$jobs"

case $what in
  build) ;;
  test)
    # One desktop for the whole run, made now while the machine is calm (tests/windows/
    # desktop_holder.cpp says why); Wine's server ends it with the run. Wine may fail to start a
    # program (scripts/wine-run.sh), so the holder gets three tries.
    held=$(mktemp)
    for _ in 1 2 3; do
      wine "$build_dir/tests/windows/desktop_holder.exe" </dev/null >"$held" 2>&1 &
      holder=$!
      for _ in $(seq 600); do
        if grep -q ready "$held" || ! kill -0 "$holder" 2>/dev/null; then break; fi
        sleep 0.1
      done
      grep -q ready "$held" && break
    done
    grep -q ready "$held" || { say "Wine could not hold its desktop: $(cat "$held")" >&2; exit 1; }
    rm -f "$held"
    # The window's tests draw on Qt's offscreen platform, as on Linux: Wine does not hand this
    # QT_ variable on, and the tests' main takes that platform when none is set.
    (cd "$build_dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
    ;;
  package)
    bash packaging/windows/make-packages.sh "$build_dir" "$prefix" "$runtime"
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
    bash packaging/windows/check-install.sh "$build_dir/quirelane-$version-win64-setup.exe" \
      tests/data/corpus/word2016_title_headings_1_to_3.docx
    ;;
  *)
    echo "usage: scripts/windows.sh build|test|package" >&2
    exit 2
    ;;
esac
