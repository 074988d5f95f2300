#!/usr/bin/env bash
# Runs one Windows program of the tests under Wine: the tests' runner (CTest) and their discovery
# while building start every program through it.
#
# Under a heavy load Wine itself now and then fails to start a program ("failed to map the shared
# user data") and ends at once, with status 1 and not a word printed. That is Wine's fault, not the
# program's: no test ran. Such a start is made again, at most twice, and said on stderr. A program
# that has printed anything, or that ended well, is never run again: its status and output are its
# own. Its output goes through files, not pipes: a wineserver that Wine starts keeps a pipe it
# inherits open.
set -u
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$attempt" -eq 3 ]; then break; fi
  echo "wine-run: Wine ended $1 with status $status before it printed anything; starting it again" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
