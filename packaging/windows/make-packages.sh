#!/usr/bin/env bash
# `make package-windows`: from a Windows build folder, the installer
# quirelane-VERSION-win64-setup.exe (NSIS) and the portable quirelane-VERSION-win64.zip, both in
# the build folder, each holding the two programs and only the DLLs they load (found by reading
# their imports, and those of the DLLs, from the libraries' cache and the compiler's runtime).
#
#   make-packages.sh BUILD_DIR PREFIX RUNTIME_DIR
set -euo pipefail
build_dir=$(cd "$1" && pwd)
prefix=$2
runtime=$3
here=$(cd "$(dirname "$0")" && pwd)
triplet=x86_64-w64-mingw32
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
stage=$build_dir/windows-stage
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles"

cp "$build_dir/src/quirelane.exe" "$build_dir/src/quirelane-split.exe" "$stage/"
# Qt's Windows platform and its native style, found beside the program.
cp "$prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"

# Every DLL the staged files import that is not Windows' own, and what those import in turn.
where_dll() {
  local d
  for d in "$prefix/bin" "$runtime" "/usr/$triplet/lib"; do
    if [ -f "$d/$1" ]; then echo "$d/$1"; return; fi
  done
}
pending=$(find "$stage" -name '*.exe' -o -name '*.dll')
while [ -n "$pending" ]; do
  next=""
  for f in $pending; do
    for dll in $($triplet-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
      [ -f "$stage/$dll" ] && continue
      found=$(where_dll "$dll")
      [ -n "$found" ] || continue  # one of Windows' own
      cp "$found" "$stage/$dll"
      next+=" $stage/$dll"
    done
  done
  pending=$next
done
find "$stage" -name '*.exe' -o -name '*.dll' | xargs $triplet-strip --strip-unneeded
cp "$build_dir/src/quirelane.ico" "$stage/"

echo "make-packages: the DLLs shipped:"
(cd "$stage" && find . -name '*.dll' | sed 's|^\./||' | sort | sed 's/^/  /')

zip_name=quirelane-$version-win64
rm -rf "$build_dir/$zip_name" "$build_dir/$zip_name.zip"
cp -r "$stage" "$build_dir/$zip_name"
(cd "$build_dir" && zip -qr "$zip_name.zip" "$zip_name")
rm -rf "$build_dir/$zip_name"

setup=$build_dir/quirelane-$version-win64-setup.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" "$here/quirelane.nsi"
echo "make-packages: $setup ($(du -h "$setup" | cut -f1)) and $build_dir/$zip_name.zip ($(du -h "$build_dir/$zip_name.zip" | cut -f1))"
