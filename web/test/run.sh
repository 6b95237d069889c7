#!/usr/bin/env bash
# The browser tests: serves the site on 127.0.0.1, runs browser_test.mjs in headless Chromium
# (Debian's chromium, or $CHROMIUM), prints "N passed, N failed" and exits non-zero on a failure.
#   web/test/run.sh SITE_DIR
# The desktop build (build/dev/bin/flingbody, or $FB_DESKTOP_BIN) plays the same script for the
# determinism check. Screenshots and figures go to $FB_WEB_OUT (default build/web/test-out).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
site=${1:-$root/build/web/site}
out=${FB_WEB_OUT:-$root/build/web/test-out}
mkdir -p "$out"

# puppeteer-core, as the lock file pins it, once (it downloads no browser).
if [[ ! -d "$here/node_modules/puppeteer-core" || "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

export NODE_OPTIONS=
server_log="$out/server.log"
python3 "$root/scripts/web_serve.py" "$site" 0 > "$server_log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q '^serving ' "$server_log" && break
  sleep 0.1
done
address=$(sed -n 's/^serving //p' "$server_log")
[[ -n $address ]] || { echo "web test: the server did not start" >&2; cat "$server_log" >&2; exit 1; }

FB_DESKTOP_BIN=${FB_DESKTOP_BIN:-$root/build/dev/bin/flingbody} FB_WEB_OUT=$out \
  FB_WEB_SITE=$site node "$here/browser_test.mjs" "$address"
