#!/usr/bin/env bash
# The headless demo (the README's main command without a display) plays on whatever progress is
# saved. Each case is a save; the demo must end with exit 0 after two results, closing what covers
# the play screen on the way (the advert between levels, the rating dialog).
set -u
game=$1
fail() { echo "FAIL: $*"; exit 1; }
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

demo() {  # demo SAVE NAME: runs the demo as a user without a display would
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" --save-dir "$1" --events "$d/$2.jsonl" >"$d/$2.out" 2>&1
  local rc=$?
  grep -q "no display found; running headless" "$d/$2.out" || fail "$2: did not run headless without a display"
  [[ $rc == 0 ]] || fail "$2: demo exit $rc: $(grep -v '^  {' "$d/$2.out" | tail -n 2)"
  [[ $(grep -c '"type": "result"' "$d/$2.jsonl") == 2 ]] || fail "$2: not two results"
}
clicked() { grep -q "\"type\": \"click\", \"widget\": \"$2\"" "$d/$1.jsonl"; }

# name | stored progress | what the demo must have closed on the way
while IFS='|' read -r name sets closes; do
  save="$d/$name.save"
  args=()
  for kv in $sets; do args+=(--store-set "$kv"); done
  if ((${#args[@]})); then "$game" --save-dir "$save" "${args[@]}" >/dev/null || fail "$name: store-set"; fi
  demo "$save" "$name"
  for w in $closes; do clicked "$name" "$w" || fail "$name: the demo never closed $w"; done
done <<'CASES'
fresh||
level2|CurrentLevel=2 CurrentMaxLevelUnlock=2|btnAdClose
level6|CurrentLevel=6 CurrentMaxLevelUnlock=6|btnClose
rated9|CurrentLevel=9 CurrentMaxLevelUnlock=9 RateUSNow=1|
CASES

# Run after run on one save, as a user who starts it again and again.
for i in 1 2 3; do demo "$d/again" "again$i"; done
echo "demo passes on saved progress"
