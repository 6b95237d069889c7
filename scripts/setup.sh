#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Flingbody needs.
# Quiet and quick when everything is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  g++ clang clang-tools libclang-rt-dev clang-format clang-tidy
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  dpkg-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libsodium-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-quicksand fonts-dejavu-core
  xvfb xauth imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

fetch_sources() {
  # Box2D is built from Debian's source package (see cmake/Box2D.cmake).
  "$(dirname "$0")/debian-source.sh" box2d >/dev/null
}

if ((${#missing[@]} == 0)); then
  fetch_sources
  exit 0
fi

SUDO=""
if [[ $(id -u) != 0 ]]; then SUDO="sudo"; fi
echo "setup: installing ${#missing[@]} package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fetch_sources
echo "setup: done"
