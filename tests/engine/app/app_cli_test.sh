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
# Usage errors of the command line: exit 2 before anything starts.
while IFS='|' read -r what args; do
  eval "set -- $args"
  timeout 60 "$game" --headless --save-dir "$d/save" "$@" >"$d/out.txt" 2>&1
  rc=$?
  [[ $rc == 2 ]] || fail "$what must exit 2, got $rc: $(tail -n 1 "$d/out.txt")"
done <<'CASES'
a frame time that never moves the clock|--frame-time 1e-300
no frames|--max-frames 0
an empty save dir (the real one by default)|--save-dir ""
an empty script (the demo by default)|--script ""
a script that is a directory|--script /
CASES

# A byte-order mark at the start of a script is not a command.
printf '\xef\xbb\xbfwait 0.1\nquit\n' >"$d/bom.txt"
"$game" --headless --save-dir "$d/save" --script "$d/bom.txt" >"$d/out.txt" 2>&1
[[ $? == 0 ]] || fail "a script with a byte-order mark: $(tail -n 1 "$d/out.txt")"

# Stored text that is not UTF-8 dumps as JSON (the odd bytes as \xHH), never aborts.
"$game" --save-dir "$d/save" --store-set $'Nick=\xff\xfeok' || fail "store-set of raw bytes"
dump=$("$game" --save-dir "$d/save" --store-dump) || fail "store-dump of raw bytes exit $?"
python3 -c "import json,sys; d=json.loads(sys.argv[1]); assert d['Nick']=='\\\\xff\\\\xfeok', d['Nick']" "$dump" ||
  fail "dump of raw bytes: $dump"
printf 'dump-store %s\nquit\n' "$d/raw.json" >"$d/raw.txt"
"$game" --headless --save-dir "$d/save" --script "$d/raw.txt" >"$d/out.txt" 2>&1 || fail "dump-store of raw bytes exit $?"
python3 -c "import json; assert json.load(open('$d/raw.json'))['Nick'].endswith('feok')" || fail "dump-store of raw bytes"

# A file the run was asked to write that does not reach the disk (here a full one) fails the run
# with exit 5 and says so; it never passes for done.
while IFS='|' read -r what script events; do
  printf "wait 0.2\n$script\nquit\n" >"$d/full.txt"
  "$game" --headless --save-dir "$d/save" --script "$d/full.txt" --events "$events" >"$d/out.txt" 2>&1
  rc=$?
  [[ $rc == 5 ]] || fail "$what on a full disk: exit $rc"
  grep -q "No space left on device" "$d/out.txt" || fail "$what on a full disk: no reason given"
done <<CASES
screenshot|screenshot /dev/full|$d/ev.jsonl
dump-store|dump-store /dev/full|$d/ev.jsonl
the event log|wait 0.1|/dev/full
CASES
"$game" --save-dir "$d/save" --store-dump >/dev/full 2>"$d/out.txt"
[[ $? == 5 ]] || fail "--store-dump to a full disk must exit 5"
echo "app cli ok"
