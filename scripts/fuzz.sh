#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60), seeded with the
# shipped content and scripts. Fails on any crash, hang or uncaught exception.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
./scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target content_fuzz script_fuzz 2>&1 | tail -n 1
bin=build/fuzz/bin
work=$(mktemp -d "${TMPDIR:-/tmp}/flingbody-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/content" "$work/script"
i=0
while IFS= read -r -d '' f; do cp "$f" "$work/content/seed$((i++)).json"; done < <(find content -name '*.json' -size -64k -print0)
i=0
while IFS= read -r -d '' f; do cp "$f" "$work/script/seed$((i++)).txt"; done < <(find content tests -name '*.script' -print0)
printf 'wait 1\nwait-event scene index=1\nwait-bar 0.95\ntap btnStrike\ntap-at 10 20\njoystick -0.5 2\nscreenshot a.png\ndump-store s.json\nquit\n' >"$work/script/seed-all.txt"
FB_FUZZ_WRITE_DICT="$work/content.dict" FB_CONTENT_DIR="$PWD/content" "$bin/content_fuzz" -runs=0 "$work/content" >/dev/null 2>&1
printf '"wait"\n"wait-event"\n"wait-bar"\n"tap"\n"tap-at"\n"joystick"\n"screenshot"\n"dump-store"\n"quit"\n"="\n"#"\n' >"$work/script.dict"
export FB_CONTENT_DIR="$PWD/content"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
for t in content script; do
  echo "fuzz: ${t}_fuzz for ${seconds}s"
  "$bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=16384 \
    -dict="$work/$t.dict" -artifact_prefix="$work/" -print_final_stats=0 "$work/$t" 2>"$work/$t.log" || {
    tail -n 40 "$work/$t.log"
    mkdir -p build/fuzz/artifacts && cp "$work"/crash-* "$work"/timeout-* "$work"/oom-* build/fuzz/artifacts/ 2>/dev/null || true
    echo "fuzz: ${t}_fuzz FAILED (artifacts in build/fuzz/artifacts)"
    exit 1
  }
  grep -E '^#[0-9]+.*DONE' "$work/$t.log" | tail -n 1 || true
done
echo "fuzz: no crash, hang or uncaught exception"
