#!/usr/bin/env bash
# Fetches Debian source packages and unpacks them (with Debian's patches applied) into the
# dependency cache, once: scripts/debian-source.sh NAME... prints each unpacked folder.
#
# The cache is $FB_DEPS_CACHE (default ~/.cache/flingbody). Sources come from the same archive
# that the machine's apt sources already use, through a private source list and private package
# lists under the cache, so the system's apt configuration is not touched.
set -euo pipefail
cache=${FB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/flingbody}
src="$cache/src"
apt_dir="$cache/apt"
mkdir -p "$src" "$apt_dir/lists/partial"

# deb-src lines for every "deb" source of the system (one-line and deb822 formats).
source_lines() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] && sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
            printf "deb-src%s %s %s %s\n", (key != "" ? " [signed-by=" key "]" : ""), u[i], s[j], comps
        types = uris = comps = key = enabled = ""; nu = ns = 0
      }
      /^[[:space:]]*$/ { flush(); next }
      /^[[:space:]]*#/ { next }
      {
        k = tolower($1); sub(/:$/, "", k); v = $0; sub(/^[^:]*:[[:space:]]*/, "", v)
        if (k == "types") types = v
        else if (k == "uris") { uris = v; nu = split(v, u, /[[:space:]]+/) }
        else if (k == "suites") ns = split(v, s, /[[:space:]]+/)
        else if (k == "components") comps = v
        else if (k == "signed-by") key = v
        else if (k == "enabled") enabled = tolower(v)
      }
      END { flush() }' "$f"
  done
}

opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
      -o "Dir::State::Lists=$apt_dir/lists" -o APT::Sandbox::User=root -qq)
need_update=0
for name in "$@"; do
  [[ -f "$src/$name/.unpacked" ]] || need_update=1
done
if ((need_update)); then
  source_lines | grep -i 'debian' > "$apt_dir/sources.list.new" || true
  if [[ ! -s "$apt_dir/sources.list.new" ]]; then
    echo "debian-source: no Debian archive found in /etc/apt/sources*" >&2
    exit 1
  fi
  mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
  apt-get "${opts[@]}" update >&2
fi

for name in "$@"; do
  dest="$src/$name"
  if [[ ! -f "$dest/.unpacked" ]]; then
    work=$(mktemp -d "$src/.fetch-$name.XXXX")
    (cd "$work" && apt-get "${opts[@]}" source --download-only "$name" >&2)
    dsc=$(ls "$work"/*.dsc | head -n 1)
    rm -rf "$dest"
    dpkg-source --no-check -x "$dsc" "$dest" >/dev/null
    basename "$dsc" > "$dest/.unpacked"
    rm -rf "$work"
  fi
  echo "$dest"
done
