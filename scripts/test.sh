#!/usr/bin/env bash
# Sets everything up, builds and runs every test; prints the test summary.
# PRESET=sanitizers runs the same tests in the AddressSanitizer + UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${PRESET:-dev}
./scripts/setup.sh
cmake --preset "$preset" >/dev/null
log="build/$preset/build.log"
if ! cmake --build --preset "$preset" -j "$(nproc)" >"$log" 2>&1; then
  # Show what failed, not only ninja's last line.
  grep -A 12 '^FAILED' "$log" | head -n 120 || true
  tail -n 3 "$log"
  df -h . | tail -n 1
  exit 1
fi
tail -n 1 "$log"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --preset "$preset"
