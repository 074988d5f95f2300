#!/usr/bin/env bash
# `make test-unstable`: builds and tests Quirelane as a user of Debian unstable would, with its
# compiler and libraries, in a chroot made by debootstrap from the Debian mirror this machine's
# apt sources name. The chroot is kept in a cache folder outside the clone and reused (brought
# up to date once a day); the source tree is mounted into it read-only and built in a folder
# of its own there.
#
#   QUIRELANE_UNSTABLE_CHROOT  where the chroot is kept (/var/cache/quirelane/unstable-chroot)
#   QUIRELANE_DEBIAN_MIRROR    the mirror to make it from (the one apt's sources name)
#
# Exits 0 when every test passes, 1 when the build or a test fails, and 77 when the chroot
# cannot be made or given the packages the build needs (the mirror refuses, a package is
# missing during a transition): then nothing was tested.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=QUIRELANE_UNSTABLE_CHROOT,QUIRELANE_DEBIAN_MIRROR,CI "$0" "$@"
fi

chroot_dir=${QUIRELANE_UNSTABLE_CHROOT:-/var/cache/quirelane/unstable-chroot}
made_mark=$chroot_dir/.quirelane-made
build_dir=/var/tmp/quirelane-build
jobs=$(nproc 2>/dev/null || echo 2)

say() { echo "test-unstable: $*"; }
cannot_make() {
  echo "test-unstable: ******** the Debian unstable chroot cannot be made: $* ********" >&2
  echo "test-unstable: ******** nothing was built or tested on Debian unstable ********" >&2
  exit 77
}

# The first Debian mirror that apt's sources name (not the security archive).
debian_mirror() {
  if [ -n "${QUIRELANE_DEBIAN_MIRROR:-}" ]; then
    echo "$QUIRELANE_DEBIAN_MIRROR"
    return
  fi
  local uri=""
  if [ -r /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '
      function flush() { if (uris != "" && suites !~ /-security/ && found == "") found = uris; uris = ""; suites = "" }
      /^[ \t]*$/ { flush(); next }
      tolower($1) == "uris:" { uris = $2 }
      tolower($1) == "suites:" { suites = $0 }
      END { flush(); print found }' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -r /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { if ($(i + 1) !~ /-security/) { print $i; exit } else break } }' /etc/apt/sources.list)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

# Runs a command inside the chroot, with /proc, /dev and the source tree mounted in a mount
# namespace of its own, so that nothing stays mounted when it ends, whatever happens.
in_chroot() {
  local shared=""
  if [ -d "$source_dir/../shared" ]; then shared=$(cd "$source_dir/../shared" && pwd); fi
  cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true
  unshare --mount --propagation private bash -eu -s -- "$chroot_dir" "$source_dir" "$shared" "$@" <<'INSIDE'
root=$1 source=$2 shared=$3
shift 3
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/dev/shm"
mkdir -p "$root/work/quirelane"
mount --bind "$source" "$root/work/quirelane"
mount -o remount,bind,ro "$root/work/quirelane"
if [ -n "$shared" ]; then
  mkdir -p "$root/work/shared"
  mount --bind "$shared" "$root/work/shared"
  mount -o remount,bind,ro "$root/work/shared"
fi
exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI="${CI:-}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c 'cd /work/quirelane && "$@"' bash "$@"
INSIDE
}

make_chroot() {
  local mirror started
  mirror=$(debian_mirror)
  started=$(date +%s)
  say "making a Debian unstable chroot in $chroot_dir from $mirror"
  if ! command -v debootstrap >/dev/null; then
    bash scripts/install-deps.sh debootstrap || cannot_make "debootstrap cannot be installed"
  fi
  rm -rf "$chroot_dir.new"
  mkdir -p "$chroot_dir.new"
  if ! debootstrap --variant=minbase sid "$chroot_dir.new" "$mirror" >"$chroot_dir.log" 2>&1; then
    tail -n 20 "$chroot_dir.log" >&2
    rm -rf "$chroot_dir.new"
    cannot_make "debootstrap failed (its log: $chroot_dir.log)"
  fi
  # The mirror's unstable Release file can be older than the validity it states.
  echo 'Acquire::Check-Valid-Until "false";' >"$chroot_dir.new/etc/apt/apt.conf.d/99quirelane"
  rm -rf "$chroot_dir"
  mv "$chroot_dir.new" "$chroot_dir"
  touch "$made_mark"
  say "chroot made in $(($(date +%s) - started)) s"
}

# Brings a chroot last brought up to date more than a day ago up to date; one that cannot be
# is used as it is.
refresh_chroot() {
  if [ -z "$(find "$made_mark" -mmin +1440)" ]; then
    say "reusing the chroot in $chroot_dir"
    return
  fi
  local started
  started=$(date +%s)
  say "bringing the chroot in $chroot_dir up to date"
  if in_chroot sh -c 'export DEBIAN_FRONTEND=noninteractive;
      apt-get update -q && apt-get full-upgrade -y -q --no-install-recommends' \
      >"$chroot_dir.log" 2>&1; then
    touch "$made_mark"
    say "chroot brought up to date in $(($(date +%s) - started)) s"
  else
    tail -n 20 "$chroot_dir.log" >&2
    say "******** the chroot cannot be brought up to date; testing on it as it is ********"
  fi
}

mkdir -p "$(dirname "$chroot_dir")"
if [ -f "$made_mark" ]; then refresh_chroot; else make_chroot; fi

if ! in_chroot bash scripts/install-deps.sh; then
  cannot_make "the packages the build needs cannot be installed in it"
fi
say "$(in_chroot sh -c 'g++ --version | head -n 1; cmake --version | head -n 1')"
in_chroot make test BUILD_DIR="$build_dir" JOBS="$jobs" || exit 1
