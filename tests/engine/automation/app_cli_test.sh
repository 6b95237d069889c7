#!/usr/bin/env bash
# Drives the real binary: help, store tools, a scripted headless run with its event log, and the
# exit codes of the script runner.
set -u
game=$1
fail() { echo "FAIL: $*"; exit 1; }
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

"$game" --help | grep -q -- '--script' || fail "--help"
"$game" --version | grep -q '^flingbody ' || fail "--version"
"$game" --bogus >/dev/null 2>&1; [[ $? == 2 ]] || fail "unknown option must exit 2"

"$game" --save-dir "$d/save" --store-set COIN=5 --store-set Nick=zebraquokka --store-set Ratio=1.5 || fail "store-set"
dump=$("$game" --save-dir "$d/save" --store-dump) || fail "store-dump"
python3 -c "import json,sys; d=json.loads(sys.argv[1]); assert d['COIN']==5 and d['Nick']=='zebraquokka' and abs(d['Ratio']-1.5)<1e-6, d" "$dump" ||
  fail "dump: $dump"
if grep -r -a -q -e COIN -e zebraquokka "$d/save"; then fail "store shows a key or value in the clear"; fi

printf 'wait 0.5\ndump-store %s\nquit\n' "$d/dump.json" >"$d/ok.txt"
"$game" --headless --save-dir "$d/save" --script "$d/ok.txt" --events "$d/ev.jsonl" --seed 7 >"$d/out.txt" 2>&1
rc=$?
[[ $rc == 0 ]] || fail "script run exit $rc: $(tail -n 3 "$d/out.txt")"
head -n 1 "$d/ev.jsonl" | grep -q '"type": "boot"' || fail "first event is not boot"
grep -q '"type": "scene", "index": 0' "$d/ev.jsonl" || fail "no scene event"
python3 -c "import json; json.load(open('$d/dump.json'))" || fail "dump-store wrote no JSON"
python3 - "$d/ev.jsonl" <<'PY' || fail "event log fields"
import json, sys
ev = [json.loads(l) for l in open(sys.argv[1])]
for e in ev:
    assert set(["frame", "t", "type"]) <= set(e), e
    assert list(e)[:3] == ["frame", "t", "type"], e
PY

printf 'wait 1\nbogus 3\n' >"$d/bad.txt"
"$game" --headless --save-dir "$d/save" --script "$d/bad.txt" >"$d/out.txt" 2>&1
[[ $? == 2 ]] || fail "usage error must exit 2"
grep -q 'line 2' "$d/out.txt" || fail "usage error must name the line"

printf 'tap NoSuchWidgetAnywhere\n' >"$d/tap.txt"
"$game" --headless --save-dir "$d/save" --script "$d/tap.txt" >"$d/out.txt" 2>&1
[[ $? == 4 ]] || fail "tap on a missing widget must exit 4"

printf 'wait-event never_happens\n' >"$d/to.txt"
"$game" --headless --save-dir "$d/save" --script "$d/to.txt" --frame-time 1 >"$d/out.txt" 2>&1
[[ $? == 3 ]] || fail "a wait that times out must exit 3"

printf 'wait 100\n' >"$d/long.txt"
"$game" --headless --save-dir "$d/save" --script "$d/long.txt" --max-frames 30 >"$d/out.txt" 2>&1
[[ $? == 3 ]] || fail "--max-frames cutting a script short must exit 3"
echo "app cli ok"
