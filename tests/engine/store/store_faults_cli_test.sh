#!/usr/bin/env bash
# The real binary on a save directory under faults: too few file descriptors and a file the user
# cannot read (refused, every file left as it was), two copies started together (one runs), a FIFO
# key file, a dangling database link and another program's database (kept aside, the game starts),
# and a disk that fills during play (when a tmpfs can be mounted: root, or a user namespace).
set -u
game=$1
d=$(mktemp -d)
chmod 755 "$d"  # an ordinary user reaches the save inside
trap 'umount "$d/disk" 2>/dev/null; rm -rf "$d"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
# Runs a command with its output in $d/out and only `n` file descriptors (none inherited beyond
# the standard three).
with_fds() {
  local n=$1
  shift
  (
    exec >"$d/out" 2>&1
    for fd in $(ls /proc/$BASHPID/fd); do
      [ "$fd" -gt 2 ] && [ -e "/proc/$BASHPID/fd/$fd" ] && eval "exec $fd>&-"
    done
    ulimit -n "$n"
    exec "$@"
  )
}
# Every name, its kind and link target, and every file's bytes.
snap() { (cd "$1" && find . -printf '%p %y %l\n' | sort && find . -type f -exec sha256sum {} + | sort -k2); }

echo "== an open that cannot read the save refuses and changes nothing"
save=$d/fd
"$game" --save-dir "$save" --store-set COIN=500 || fail "store-set"
before=$(snap "$save")
opened=0
refused=0
sweep=$(seq 4 24)
[ "${FB_SANITIZED:-0}" = 0 ] || sweep=""  # see CMakeLists.txt
for n in $sweep; do
  with_fds "$n" "$game" --save-dir "$save" --store-dump
  rc=$?
  if [ $rc -eq 0 ]; then
    grep -q '"COIN":500' "$d/out" || fail "ulimit -n $n: opened without the save: $(cat "$d/out")"
    opened=$((opened + 1))
    continue
  fi
  [ $rc -eq 1 ] || fail "ulimit -n $n: exit $rc"
  grep -q "cannot be opened.*Too many open files.*left as they were" "$d/out" || fail "ulimit -n $n: $(cat "$d/out")"
  [ "$(snap "$save")" = "$before" ] || fail "ulimit -n $n changed the save: $(ls "$save")"
  refused=$((refused + 1))
done
if [ -n "$sweep" ]; then
  [ $refused -gt 0 ] && [ $opened -gt 0 ] || fail "refused $refused, opened $opened"
  with_fds 8 "$game" --headless --save-dir "$save" --max-frames 5
  [ $? -eq 1 ] && grep -q "cannot be opened" "$d/out" || fail "the game itself: $(cat "$d/out")"
  [ "$(snap "$save")" = "$before" ] || fail "the game changed the save"
fi

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  chown -R 65534:65534 "$save"
else
  as_user() { "$@"; }
fi
chmod 000 "$save/store.db"
before=$(snap "$save")
as_user "$game" --save-dir "$save" --store-dump >"$d/out" 2>&1
rc=$?
[ $rc -eq 1 ] && grep -q "cannot be opened.*Permission denied" "$d/out" || fail "unreadable store.db: exit $rc: $(cat "$d/out")"
[ "$(snap "$save")" = "$before" ] || fail "an unreadable store.db was moved: $(ls "$save")"
chmod 600 "$save/store.db"
echo "refused $refused times, opened $opened times; no file changed"

echo "== two copies started together: one runs, the other says the save is in use"
save=$d/two
"$game" --save-dir "$save" --store-set COIN=7 || fail "store-set"
printf 'wait 3\nquit\n' >"$d/hold.txt"
rounds="1 2 3 4 5 6"
[ "${FB_SANITIZED:-0}" = 0 ] || rounds="1 2"
for round in $rounds; do
  "$game" --headless --save-dir "$save" --script "$d/hold.txt" >"$d/a" 2>&1 &
  a=$!
  "$game" --headless --save-dir "$save" --script "$d/hold.txt" >"$d/b" 2>&1 &
  b=$!
  wait $a
  ra=$?
  wait $b
  rb=$?
  [ $ra -eq 0 ] || [ $rb -eq 0 ] || fail "round $round: both copies refused: $(cat "$d/a" "$d/b")"
  for r in a b; do
    rc=$ra
    [ $r = b ] && rc=$rb
    [ $rc -eq 0 ] || grep -q "in use by another copy of the game" "$d/$r" || fail "round $round: $(cat "$d/$r")"
  done
done
"$game" --save-dir "$save" --store-dump | grep -q '"COIN":7' || fail "the save after two copies"

echo "== only regular files inside the save directory"
save=$d/fifo
mkdir -p "$save"
mkfifo "$save/store.key"
timeout 20 "$game" --save-dir "$save" --store-set COIN=1 >"$d/out" 2>&1
rc=$?
[ $rc -ne 124 ] || fail "a FIFO as store.key hangs start-up"
[ $rc -eq 0 ] || fail "a FIFO as store.key: exit $rc: $(cat "$d/out")"
ls "$save"/store.key.damaged-* >/dev/null 2>&1 && [ -p "$(ls "$save"/store.key.damaged-* | head -1)" ] || fail "the FIFO is not kept aside"
[ -f "$save/store.key" ] && [ ! -L "$save/store.key" ] || fail "no new key file"

save=$d/link
mkdir -p "$save"
ln -s "$d/outside.db" "$save/store.db"
"$game" --save-dir "$save" --store-set COIN=3 >"$d/out" 2>&1 || fail "a dangling store.db link: $(cat "$d/out")"
[ ! -e "$d/outside.db" ] || fail "the database was made outside the save directory"
[ -f "$save/store.db" ] && [ ! -L "$save/store.db" ] || fail "store.db is not a file of its own"
[ -L "$(ls -d "$save"/store.db.damaged-* | head -1)" ] || fail "the link is not kept aside"
"$game" --save-dir "$save" --store-dump | grep -q '"COIN":3' || fail "the store in the save directory"

save=$d/foreign
mkdir -p "$save"
python3 -c "import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.execute('create table notes(t text)'); c.execute(\"insert into notes values('my notes')\"); c.commit()" "$save/store.db"
"$game" --save-dir "$save" --store-set COIN=4 >"$d/out" 2>&1 || fail "another program's database: $(cat "$d/out")"
grep -q "another program's database" "$d/out" || fail "no warning: $(cat "$d/out")"
kept=$(ls "$save"/store.db.damaged-* | head -1)
python3 -c "import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); assert c.execute('select * from notes').fetchall() == [('my notes',)]; assert [r[0] for r in c.execute('select name from sqlite_master')] == ['notes']" "$kept" || fail "the other program's database was altered"
"$game" --save-dir "$save" --store-dump | grep -q '"COIN":4' || fail "the fresh store"

echo "== a disk that fills during play"
mkdir -p "$d/disk"
if [ "$(id -u)" -eq 0 ]; then mns=(unshare -m); else mns=(unshare -rm); fi
if ! "${mns[@]}" mount -t tmpfs -o size=4m tmpfs "$d/disk" 2>/dev/null; then
  echo "SKIP: cannot mount a tmpfs here (needs root or user namespaces)"
  echo "PASS"
  exit 0
fi
cat >"$d/full.sh" <<'SH'
set -u
game=$1 disk=$2 d=$3
mount -t tmpfs -o size=4m tmpfs "$disk" || exit 90
"$game" --save-dir "$disk/save" --store-set COIN=100 || exit 91
# Leave room only for opening the two stores (their -shm files), none for a write.
free=$(($(stat -f -c '%a' "$disk") * $(stat -f -c '%S' "$disk")))
head -c $((free - 65536)) /dev/zero >"$disk/filler"
"$game" --headless --save-dir "$disk/save" --script "$d/full.txt" --events "$d/ev.jsonl" --seed 7 >"$d/full.out" 2>&1 &
pid=$!
# Once the player has been told and has earned coins, make room again.
for i in $(seq 1 1200); do
  if grep -q '"cannot_save", "active": true' "$d/ev.jsonl" 2>/dev/null && grep -q '"type": "coins"' "$d/ev.jsonl"; then
    rm -f "$disk/filler"
    break
  fi
  sleep 0.05
done
wait $pid
echo "game exit $?" >>"$d/full.out"
"$game" --save-dir "$disk/save" --store-dump >"$d/after.json" || exit 92
SH
cat >"$d/full.txt" <<'S'
wait-event save state=cannot_save
wait-bar 0.95
tap btnStrike
wait-event result
wait 3
tap btnExit
wait-event coins
wait-event save state=saving
quit
S
"${mns[@]}" bash "$d/full.sh" "$game" "$d/disk" "$d" || fail "full-disk run: exit $?: $(cat "$d/full.out")"
grep -q "game exit 0" "$d/full.out" || fail "the game: $(tail -5 "$d/full.out")"
[ "$(grep -c '"cannot_save", "active": true' "$d/ev.jsonl")" -eq 1 ] || fail "the player is not told exactly once"
[ "$(grep -c 'progress cannot be saved' "$d/full.out")" -eq 1 ] || fail "the reason is not logged once: $(cat "$d/full.out")"
grep -q "progress cannot be saved: cannot write .*: No space left on device" "$d/full.out" || fail "not the true reason"
coins=$(grep '"type": "coins"' "$d/ev.jsonl" | tail -1 | sed 's/.*"balance": \([0-9]*\).*/\1/')
[ "$coins" -gt 100 ] || fail "no coins earned in play"
grep -q "\"COIN\":$coins" "$d/after.json" || fail "the coins earned on a full disk were lost: shown $coins, saved $(cat "$d/after.json")"
echo "told once, reason logged once, $coins coins saved once there was room"
echo "PASS"
