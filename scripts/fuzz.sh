#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60). Each starts from its
# committed seed corpus (fuzz/corpus/<kind>), the regression inputs of faults found before
# (fuzz/regressions/<kind>) and the shipped content of its kind (the run-code decoder: its seeds
# alone), with its dictionary
# (fuzz/dict/; the content one gains every registered type and field name). Fails on any crash,
# hang or uncaught exception, and keeps what it found in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets="content script asset runcode"
./scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" $(for t in $targets; do printf -- '--target %s_fuzz ' "$t"; done) 2>&1 | tail -n 1
bin=build/fuzz/bin
work=$(mktemp -d "${TMPDIR:-/tmp}/flingbody-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
for t in $targets; do mkdir -p "$work/$t"; done

# Shipped content as further seeds: templates and scenes for the loader, controllers, clips and
# recipes for the asset parsers, the shipped scripts for the script parser.
seed() {  # seed KIND FIND-ARGS...
  local kind=$1 i=0
  shift
  while IFS= read -r -d '' f; do cp "$f" "$work/$kind/shipped$((i++)).${f##*.}"; done < <(find "$@" -print0)
}
seed content content/resources content/scenes -name '*.json' -size -64k
seed asset content/animations content/sounds -name '*.json' -size -64k
seed script content tests -name '*.script'

export FB_CONTENT_DIR="$PWD/content"
cat fuzz/dict/json.dict fuzz/dict/content.dict >"$work/content.dict"
FB_FUZZ_WRITE_DICT="$work/names.dict" "$bin/content_fuzz" -runs=0 "$work/content" >/dev/null 2>&1
cat "$work/names.dict" >>"$work/content.dict"
cat fuzz/dict/json.dict fuzz/dict/asset.dict >"$work/asset.dict"
cp fuzz/dict/script.dict "$work/script.dict"
cp fuzz/dict/runcode.dict "$work/runcode.dict"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
for t in $targets; do
  echo "fuzz: ${t}_fuzz for ${seconds}s"
  inputs=("$work/$t" "fuzz/corpus/$t")
  [ -d "fuzz/regressions/$t" ] && inputs+=("fuzz/regressions/$t")
  "$bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=16384 \
    -dict="$work/$t.dict" -artifact_prefix="$work/" -print_final_stats=0 "${inputs[@]}" 2>"$work/$t.log" || {
    tail -n 40 "$work/$t.log"
    mkdir -p build/fuzz/artifacts && cp "$work"/crash-* "$work"/timeout-* "$work"/oom-* build/fuzz/artifacts/ 2>/dev/null || true
    echo "fuzz: ${t}_fuzz FAILED (artifacts in build/fuzz/artifacts; keep a reduced one in fuzz/regressions/$t)"
    exit 1
  }
  grep -E '^#[0-9]+.*DONE' "$work/$t.log" | tail -n 1 || true
done
echo "fuzz: no crash, hang or uncaught exception"
