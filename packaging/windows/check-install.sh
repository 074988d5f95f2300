#!/usr/bin/env bash
# Installs the Windows installer under Wine into a scratch folder (silently, per user), splits a
# corpus document with the installed quirelane-split.exe, checks the Start menu entry and the
# "Open with" registration, then uninstalls and checks that nothing is left.
#
#   check-install.sh SETUP.exe DOCUMENT.docx   (WINEPREFIX as for the tests)
set -euo pipefail
setup=$1
document=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

target='C:\users\Public\quirelane-check'
target_unix=$(winepath -u "$target")
rm -rf "$target_unix"
# Without a window (/S); /D must come last, unquoted.
wine "$setup" /S "/D=$target"
[ -f "$target_unix/quirelane.exe" ] && [ -f "$target_unix/quirelane-split.exe" ] ||
  fail "the programs were not installed into $target"
[ -f "$target_unix/uninstall.exe" ] || fail "no uninstaller"
menu=$(winepath -u 'C:\users')
find "$menu" -path '*Start Menu/Programs/Quirelane.lnk' | grep -q . || fail "no Start menu entry"
wine reg query 'HKCU\Software\Classes\Applications\quirelane.exe\shell\open\command' >/dev/null 2>&1 ||
  fail "quirelane.exe is not offered to open .docx files"

cp "$document" "$scratch/source.docx"
(cd "$scratch" && WINEPATH= wine "$target_unix/quirelane-split.exe" --out parts source.docx) ||
  fail "the installed quirelane-split.exe failed"
count=$(find "$scratch/parts" -name '*.docx' | wc -l)
[ "$count" -gt 0 ] || fail "the installed quirelane-split.exe wrote no part"
for part in "$scratch"/parts/*.docx; do
  unzip -tq "$part" >/dev/null || fail "$part is not a whole package"
done
echo "check-install: the installed quirelane-split.exe wrote $count parts"

wine "$target_unix/uninstall.exe" /S
# The uninstaller copies itself away and removes the folder from there, a moment later.
for _ in $(seq 50); do [ -d "$target_unix" ] || break; sleep 0.2; done
[ ! -d "$target_unix" ] || fail "the uninstaller left $target"
! find "$menu" -path '*Start Menu/Programs/Quirelane.lnk' | grep -q . || fail "the Start menu entry stayed"
echo "check-install: installed, split, uninstalled"
