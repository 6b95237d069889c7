#!/usr/bin/env bash
# Sets everything up, builds and runs every test; prints the test summary.
# PRESET=sanitizers runs the same tests in the AddressSanitizer + UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${PRESET:-dev}
./scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" 2>&1 | tail -n 1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --preset "$preset"
