#!/usr/bin/env bash
# Cross-builds the libraries Quirelane needs on 64-bit Windows (zlib, libzip, libdeflate, ICU,
# libxml2, GoogleTest, Qt 6 Core/Gui/Widgets/Test) from Debian's own source packages, with
# Debian's mingw-w64, into a cache folder kept between runs:
#
#   QUIRELANE_WINDOWS_CACHE  the cache folder (/var/cache/quirelane/windows)
#   JOBS                     parallel jobs (nproc)
#
# The libraries live in $cache/prefix, a link to the folder of one complete build. A build is
# complete when its stamp names the same source versions and the same script as now; anything
# else (no cache, a build stopped half-way, newer Debian sources, a changed script) is built
# anew in a folder of its own, and the link moves to it only when every library is in: a
# half-made cache is never used. Needs root (apt, the cache folder) or sudo.
#
# Exits 0 with the cache made, 77 when the sources cannot be had (the mirror refuses), 1 when a
# build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=QUIRELANE_WINDOWS_CACHE,JOBS,CI "$0" "$@"
fi

cache=${QUIRELANE_WINDOWS_CACHE:-/var/cache/quirelane/windows}
prefix_link=$cache/prefix
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
triplet=x86_64-w64-mingw32
sources=(zlib libzip libdeflate icu libxml2 googletest qt6-base)

say() { echo "windows-deps: $*"; }
cannot_make() {
  echo "windows-deps: ******** the Windows libraries cannot be made: $* ********" >&2
  exit 77
}

bash scripts/install-deps.sh --windows

# apt-get source needs the source archives of the suites apt already reads. They are added
# beside the machine's own list, in a file of their own, the same on every run.
src_list=/etc/apt/sources.list.d/quirelane-deb-src.sources
want_src_list() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ "$f" = "$src_list" ] && continue
    [ -r "$f" ] || continue
    # Every stanza that reads binary packages, read again for sources.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)/ {
        sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
  done
  if [ -r /etc/apt/sources.list ]; then
    # One-line sources, written as stanzas.
    awk '$1 == "deb" {
        opts = ""; i = 2
        if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
        uri = $i; suite = $(i + 1); comps = ""
        for (j = i + 2; j <= NF; j++) comps = comps " " $j
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:%s\n", uri, suite, comps
        if (opts ~ /signed-by=/) { s = opts; sub(/.*signed-by=/, "", s); sub(/[] ].*/, "", s); printf "Signed-By: %s\n", s }
        printf "\n" }' /etc/apt/sources.list
  fi
}
wanted=$(want_src_list)
if [ -z "$wanted" ]; then
  cannot_make "apt's sources name no Debian archive to take source packages from"
fi
if [ ! -f "$src_list" ] || [ "$(cat "$src_list")" != "$wanted" ]; then
  say "adding the source archives of apt's suites ($src_list)"
  printf '%s\n' "$wanted" >"$src_list"
  apt-get update -q || cannot_make "apt-get update failed"
elif ! apt-cache showsrc zlib >/dev/null 2>&1 || [ -z "$(apt-cache showsrc zlib 2>/dev/null)" ]; then
  apt-get update -q || cannot_make "apt-get update failed"
fi

# The version apt-get source would fetch, for each source package.
versions=""
for s in "${sources[@]}"; do
  v=$(apt-cache showsrc --only-source "$s" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -1)
  [ -n "$v" ] || cannot_make "apt knows no source package $s"
  versions+="$s $v"$'\n'
done
stamp_text="${versions}script $(cat scripts/windows-deps.sh cmake/windows-toolchain.cmake | sha256sum | cut -c1-16)
compiler $($triplet-g++-posix -dumpversion)"
stamp_hash=$(printf '%s' "$stamp_text" | sha256sum | cut -c1-12)

if [ -f "$prefix_link/.quirelane-stamp" ] && [ "$(cat "$prefix_link/.quirelane-stamp")" = "$stamp_text" ]; then
  say "the cache in $cache is up to date ($(readlink "$prefix_link"))"
  exit 0
fi

mkdir -p "$cache"
say "building the Windows libraries into $cache (a first build takes a while; later runs reuse it)"
root=$cache/root-$stamp_hash
work=$cache/work
# The libraries are installed at their final path (pkg-config files and Qt's CMake files name
# it), through the link, which points at the unfinished folder meanwhile: a folder without its
# stamp is never taken as made.
rm -rf "$root" "$work"
mkdir -p "$root" "$work"
ln -sfn "$root" "$cache/prefix.new" && mv -T "$cache/prefix.new" "$prefix_link"
P=$prefix_link

cd "$work"
say "fetching the sources: ${sources[*]}"
apt-get source -q "${sources[@]}" >"$work/apt-source.log" 2>&1 || {
  tail -20 "$work/apt-source.log" >&2
  cannot_make "apt-get source failed"
}
srcdir() { find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1; }

export PKG_CONFIG_LIBDIR=$P/lib/pkgconfig PKG_CONFIG_PATH=
cmake_cross=(-G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/windows-toolchain.cmake"
  -DQUIRELANE_WINDOWS_PREFIX="$P" -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_BUILD_TYPE=Release
  -UCMAKE_CROSSCOMPILING_EMULATOR)
autoconf_cross=(--host=$triplet --prefix="$P" CC=$triplet-gcc-posix CXX=$triplet-g++-posix
  CPPFLAGS="-I$P/include" LDFLAGS="-L$P/lib")

log=/dev/null
step() {
  say "$1"
  log=$work/$2.log
}
# A failing step shows the end of its log.
trap 'status=$?; [ -f "$log" ] && tail -40 "$log" >&2; say "failed (log: $log)" >&2; exit 1' ERR

step "zlib" zlib
cmake -S "$(srcdir zlib)" -B "$work/b-zlib" "${cmake_cross[@]}" >"$work/zlib.log"
# Static: Debian's source leaves out win32/, which holds the DLL's resource file.
cmake --build "$work/b-zlib" -j "$jobs" --target zlibstatic >>"$work/zlib.log"
mkdir -p "$P/lib/pkgconfig" "$P/include"
cp "$work/b-zlib/libzlibstatic.a" "$P/lib/libz.a"
cp "$(srcdir zlib)/zlib.h" "$work/b-zlib/zconf.h" "$P/include/"
sed -e "s|^prefix=.*|prefix=$P|" "$work/b-zlib/zlib.pc" >"$P/lib/pkgconfig/zlib.pc"

step "libdeflate" libdeflate
d=$(srcdir libdeflate)
make -C "$d" -j "$jobs" CC=$triplet-gcc-posix AR=$triplet-ar PREFIX="$P" install >"$work/libdeflate.log"
# Its Makefile puts the DLL beside the import library, named as MSVC names one.
mkdir -p "$P/bin"
mv "$P/lib/libdeflate.dll" "$P/bin/"
mv "$P/lib/libdeflate.lib" "$P/lib/libdeflate.dll.a" 2>/dev/null || cp "$d/libdeflate.lib" "$P/lib/libdeflate.dll.a"
rm -f "$P/lib/libdeflatestatic.lib" "$P/bin/libdeflate-gzip.exe" "$P/bin/libdeflate-gunzip.exe"

step "libzip" libzip
cmake -S "$(srcdir libzip)" -B "$work/b-libzip" "${cmake_cross[@]}" \
  -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >"$work/libzip.log"
cmake --build "$work/b-libzip" -j "$jobs" --target install >>"$work/libzip.log"

step "ICU (its tools natively first, then the libraries)" icu
d=$(srcdir icu)
mkdir -p "$work/b-icu-native" "$work/b-icu"
(cd "$work/b-icu-native" && "$d/source/configure" --disable-tests --disable-samples \
  --disable-extras >"$work/icu-native.log" && make -j "$jobs" >>"$work/icu-native.log")
# Shared: a static ICU would put its 30 MB of data into every executable.
(cd "$work/b-icu" && "$d/source/configure" "${autoconf_cross[@]}" --with-cross-build="$work/b-icu-native" \
  --enable-shared --disable-static --disable-tests --disable-samples --disable-extras \
  --disable-tools >"$work/icu.log" && make -j "$jobs" >>"$work/icu.log" && make install >>"$work/icu.log")

step "libxml2" libxml2
d=$(srcdir libxml2)
# Debian's patches touch Makefile.am: the build files are made anew.
(cd "$d" && autoreconf -fi >"$work/libxml2.log" 2>&1)
mkdir -p "$work/b-libxml2"
(cd "$work/b-libxml2" && "$d/configure" "${autoconf_cross[@]}" CPPFLAGS="-I$P/include" \
  --enable-shared --disable-static --without-python --without-iconv --with-icu --without-lzma \
  --without-zlib --without-http --without-ftp --without-debug >>"$work/libxml2.log" &&
  make -j "$jobs" >>"$work/libxml2.log" && make install >>"$work/libxml2.log")

step "GoogleTest" googletest
cmake -S "$(srcdir googletest)" -B "$work/b-googletest" "${cmake_cross[@]}" -DBUILD_GMOCK=ON \
  -Dgtest_force_shared_crt=ON >"$work/googletest.log"
cmake --build "$work/b-googletest" -j "$jobs" --target install >>"$work/googletest.log"

step "Qt 6 (Core, Gui, Widgets, Test)" qt
# Debian's source lacks the tablet library (wintab); DirectWrite 3 needs Direct2D, which is off
# with OpenGL. Qt's own zlib, libpng, FreeType, HarfBuzz and PCRE2 are built in.
cmake -S "$(srcdir qt6-base)" -B "$work/b-qt" "${cmake_cross[@]}" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF -DFEATURE_sql=OFF \
  -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
  -DFEATURE_icu=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_sql_sqlite=OFF -DFEATURE_vulkan=OFF >"$work/qt.log"
cmake --build "$work/b-qt" -j "$jobs" >>"$work/qt.log"
cmake --install "$work/b-qt" >>"$work/qt.log"

# The GCC runtime DLLs every executable needs, beside the libraries.
runtime=$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")
cp "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" /usr/$triplet/lib/libwinpthread-1.dll "$P/bin/"

printf '%s' "$stamp_text" >"$root/.quirelane-stamp"
cd "$cache"
rm -rf "$work"
# Builds of other versions are no longer named by the link.
for old in "$cache"/root-*; do
  [ "$old" = "$root" ] || rm -rf "$old"
done
say "the Windows libraries are in $root ($(du -sh "$root" | cut -f1))"
