#!/usr/bin/env bash
# Runs each libFuzzer target for FUZZ_SECONDS (default 60), one after the other, niced.
# Usage: fuzz/run.sh BUILD_DIR [target...]. Seeds come from the tests' documents and the shared
# corpus beside the project; the growing corpus and any crash inputs stay in BUILD_DIR/fuzz-work.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(package_fuzzer main_part_fuzzer)
seconds="${FUZZ_SECONDS:-60}"
work="$build/fuzz-work"
max_len=65536

# Seeds: the hostile-input test packages (written by write_seeds), the inputs of fixed crashes
# (fuzz/crashes/TARGET/), and the documents of the tests and the shared corpus: whole packages up
# to max_len for the package target, their main parts for the other.
seeds_package="$work/seeds-package_fuzzer"
seeds_main="$work/seeds-main_part_fuzzer"
mkdir -p "$seeds_package" "$seeds_main"
if [ -x "$build/fuzz/write_seeds" ]; then
  "$build/fuzz/write_seeds" "$seeds_package" "$seeds_main" >/dev/null
fi
for t in package_fuzzer main_part_fuzzer; do
  if [ -d "$root/fuzz/crashes/$t" ]; then
    find "$root/fuzz/crashes/$t" -type f -exec cp -f {} "$work/seeds-$t/" \;
  fi
done
for dir in "$root/tests/data/corpus" "$root/../shared/corpus"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' f; do
    size=$(stat -c %s "$f")
    [ "$size" -le "$max_len" ] && cp -f "$f" "$seeds_package/"
    base="$(basename "$f" .docx)"
    # The main part, whatever its name, is the entry that holds <w:body.
    for name in $(unzip -Z1 "$f" 2>/dev/null | grep -E '^word/[^/]*\.xml$' || true); do
      unzip -p "$f" "$name" 2>/dev/null | head -c "$max_len" >"$work/part.xml" || true
      if grep -q '<w:body' "$work/part.xml"; then
        mv "$work/part.xml" "$seeds_main/$base.xml"
        break
      fi
    done
  done < <(find "$dir" -maxdepth 1 -type f -name '*.docx' -print0)
done

# The fuzzers' scratch folders (source copy and output folder, one per process).
export QUIRELANE_FUZZ_SCRATCH="$work/scratch"
mkdir -p "$QUIRELANE_FUZZ_SCRATCH"
trap 'rm -rf "$QUIRELANE_FUZZ_SCRATCH"' EXIT

for t in "${targets[@]}"; do
  corpus="$work/corpus-$t"
  artifacts="$work/crashes-$t/"
  mkdir -p "$corpus" "$artifacts"
  echo "== $t for ${seconds}s"
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  nice -n 10 "$build/fuzz/$t" "$corpus" "$work/seeds-$t" "${dict[@]}" \
    -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=30 \
    -artifact_prefix="$artifacts" -print_final_stats=1
done
