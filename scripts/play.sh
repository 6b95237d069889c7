#!/usr/bin/env bash
# Sets everything up, builds and starts Flingbody: a window when a display is available,
# otherwise a headless demo run that prints what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" 2>&1 | tail -n 1
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec ./build/release/bin/flingbody "$@"
fi
echo "No display: running the headless demo."
exec ./build/release/bin/flingbody --headless "$@"
