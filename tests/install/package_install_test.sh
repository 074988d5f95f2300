#!/usr/bin/env bash
# package_install_test.sh CPACK CPACK_CONFIG WORK_DIR VERSION WITH_WINDOW SOURCE_DOCX
# Makes the Debian package with CPack, checks its control fields, unpacks it with dpkg-deb -x
# into WORK_DIR/root, checks every installed file, and runs the unpacked quirelane-split.
set -euo pipefail

cpack=$1 config=$2 work=$3 version=$4 with_window=$5 source_docx=$6

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work/out"

# --- the package ---------------------------------------------------------------------------
"$cpack" -G DEB --config "$config" -B "$work/out" > "$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
shopt -s nullglob
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one .deb, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quirelane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
depends=$(field Depends)
echo "Depends: $depends"
# Each library the programs link to must be in Depends, by its Debian package, whose name
# carries the library's ABI: libzip4 on Debian 12, libzip5 later; libxml2, then libxml2-16;
# libqt6core6, then libqt6core6t64.
needed=(libc6 'libstdc\+\+6' 'libzip[0-9]+' 'libxml2(-[0-9]+)?' 'libicu[0-9]+')
[ "$with_window" = 1 ] && needed+=('libqt6core6(t64)?' 'libqt6widgets6(t64)?' qt6-qpa-plugins)
for p in "${needed[@]}"; do
  grep -Eq "(^|, )$p( \(|,|$)" <<<"$depends" || fail "Depends lacks $p"
done

# --- the files it installs -----------------------------------------------------------------
root="$work/root"
dpkg-deb -x "$deb" "$root"
expected=(usr/bin/quirelane-split usr/share/man/man1/quirelane-split.1.gz)
sizes=(16 32 48 64 128 256 512)
if [ "$with_window" = 1 ]; then
  expected+=(usr/bin/quirelane usr/share/applications/org.quirelane.Quirelane.desktop
             usr/share/metainfo/org.quirelane.Quirelane.metainfo.xml
             usr/share/icons/hicolor/scalable/apps/quirelane.svg)
  for s in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${s}x${s}/apps/quirelane.png"); done
fi
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) \
  || fail "the package's files differ from the expected list (< expected, > packaged)"

for exe in usr/bin/quirelane-split $([ "$with_window" = 1 ] && echo usr/bin/quirelane); do
  [ -x "$root/$exe" ] || { fail "$exe is not executable"; continue; }
  missing=$(ldd "$root/$exe" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$exe: libraries not found: $missing"
done

# The manual page: valid gzip, the right title and version, and every option --help names.
man="$root/usr/share/man/man1/quirelane-split.1.gz"
if gzip -t "$man"; then
  page=$(gzip -dc "$man")
  grep -q '^\.TH QUIRELANE-SPLIT 1 .*"Quirelane '"$version"'"' <<<"$page" || fail "manual page title or version"
  for opt in $("$root/usr/bin/quirelane-split" --help | grep -Eo -- '--[a-z][a-z-]*' | sort -u); do
    grep -Fq -- "${opt//-/\\-}" <<<"$page" || fail "manual page does not describe $opt"
  done
else
  fail "manual page is not gzip"
fi

if [ "$with_window" = 1 ]; then
  desktop="$root/usr/share/applications/org.quirelane.Quirelane.desktop"
  entry() { sed -n "s/^$1=//p" "$desktop"; }
  [ "$(head -n1 "$desktop")" = "[Desktop Entry]" ] || fail "desktop entry: no [Desktop Entry] group"
  [ "$(entry Type)" = Application ] || fail "desktop entry: Type"
  [ "$(entry Name)" = Quirelane ] || fail "desktop entry: Name is '$(entry Name)'"
  [ -n "$(entry Comment)" ] || fail "desktop entry: no Comment"
  [[ "$(entry Categories)" == *Office\;* ]] || fail "desktop entry: not in Office"
  # The window takes the one document it is opened with, so Exec passes a file, and file managers
  # offer it for every kind of Word document it splits.
  [ "$(entry Exec)" = "quirelane %f" ] || fail "desktop entry: Exec is '$(entry Exec)'"
  for type in application/vnd.openxmlformats-officedocument.wordprocessingml.document \
              application/vnd.ms-word.document.macroEnabled.12 \
              application/vnd.openxmlformats-officedocument.wordprocessingml.template \
              application/vnd.ms-word.template.macroEnabled.12; do
    [[ "$(entry MimeType)" == *"$type;"* ]] || fail "desktop entry: MimeType lacks $type"
    grep -Fq "<mediatype>$type</mediatype>" "$root/usr/share/metainfo/org.quirelane.Quirelane.metainfo.xml" \
      || fail "metainfo provides no $type"
  done
  [ "$(entry Icon)" = quirelane ] || fail "desktop entry: Icon is '$(entry Icon)'"
  # scripts/install-deps.sh installs both validators.
  desktop-file-validate "$desktop" || fail "desktop-file-validate"

  # The AppStream metadata: valid without the network, for the entry it is named after, with a
  # release for this version.
  metainfo="$root/usr/share/metainfo/org.quirelane.Quirelane.metainfo.xml"
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
  [ "$id.desktop" = "$(basename "$desktop")" ] || fail "metainfo id '$id' is not the desktop entry's"
  grep -Fq "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "metainfo does not launch $id.desktop"
  grep -Fq "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
  grep -Eq '<image>https://[^<]+\.png</image>' "$metainfo" || fail "metainfo has no screenshot"

  # Each PNG is as large as the folder it is in says (width and height from the IHDR chunk).
  for s in "${sizes[@]}"; do
    png="$root/usr/share/icons/hicolor/${s}x${s}/apps/quirelane.png"
    [ -f "$png" ] || continue
    magic=$(od -An -tx1 -j1 -N3 "$png" | tr -d ' \n')
    w=$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    h=$(od -An -tu1 -j20 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    [ "$magic" = 504e47 ] && [ "$w" = "$s" ] && [ "$h" = "$s" ] \
      || fail "icon ${s}x${s} is ${w}x${h} (magic $magic)"
  done
fi

# --- running the unpacked program ------------------------------------------------------------
split="$root/usr/bin/quirelane-split"
got=$("$split" --version) || fail "--version exited non-zero"
[ "$got" = "quirelane-split $version" ] || fail "--version printed '$got'"

parts="$work/parts"
"$split" --style "Heading 1" --out "$parts" "$source_docx" > "$work/split.log" 2>&1 \
  || { cat "$work/split.log" >&2; fail "the split exited non-zero"; }
# The title part, then one part for each of the two Heading 1 paragraphs.
expected_parts=(01_Test_Document.docx 02_Section_1.docx 03_Section_2.docx)
diff <(printf '%s\n' "${expected_parts[@]}") <(ls "$parts" 2>/dev/null) || fail "the parts written differ"
for p in "${expected_parts[@]}"; do
  [ -f "$parts/$p" ] || continue
  listing=$(unzip -Z1 "$parts/$p" 2>/dev/null) || listing=
  unzip -tqq "$parts/$p" > /dev/null 2>&1 && grep -qx 'word/document.xml' <<<"$listing" \
    || fail "$p is not a .docx archive with word/document.xml"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package installs and runs"
