#!/usr/bin/env bash
# The browser build: the same game as WebAssembly, with a static site in build/web/site/.
#
#   scripts/web.sh            installs what it needs, builds the libraries once (cached), the game
#                             and the site (an HTML page, the .wasm, the packed content, icons
#                             and a web app manifest)
#   scripts/web.sh serve [PORT]   builds, then serves the site on 127.0.0.1 and prints the address
#   scripts/web.sh test       builds, then runs the browser tests (headless Chromium)
#
# Everything comes from Debian: Emscripten, and the libraries that the desktop build takes as
# Debian binaries built here from their Debian source packages (scripts/debian-source.sh) into
# the dependency cache ($FB_DEPS_CACHE, default ~/.cache/flingbody/web). A second build only
# compiles the game. The browser tests take puppeteer-core from npm.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmd=${1:-build}

cache=${FB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/flingbody}
web="$cache/web"
prefix="$web/prefix"
site="$root/build/web/site"
jobs=$(nproc)
# The recipe of the cached libraries: change it to rebuild them.
recipe=3

install_packages() {
  local packages=(emscripten node-acorn chromium dpkg-dev autoconf automake libtool tcl ninja-build cmake
                  imagemagick fonts-quicksand gzip python3)
  # Node.js and npm may come from elsewhere than Debian (npm is part of some nodejs packages).
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=""
  [[ $(id -u) != 0 ]] && sudo="sudo"
  echo "web: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Emscripten's optimiser needs Debian's acorn; node 20's own fetch confuses the old loader that
# configure checks run under node.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch

stamp_ok() { [[ -f "$web/stamps/$1" && "$(cat "$web/stamps/$1")" == "$2" ]]; }
stamp_set() { mkdir -p "$web/stamps"; echo "$2" > "$web/stamps/$1"; }

# build_lib NAME SOURCE_PACKAGE STEP: runs STEP (a function) once per source version and recipe.
build_lib() {
  local name=$1 pkg=$2 step=$3 src version
  src=$("$root/scripts/debian-source.sh" "$pkg")
  version="$(cat "$src/.unpacked") recipe $recipe $emcc_version"
  if stamp_ok "$name" "$version"; then return 0; fi
  echo "web: building $name ($(cat "$src/.unpacked"))"
  local log="$web/build/$name.log"
  mkdir -p "$web/build"
  if ! (set -e; $step "$src" "$web/build/$name") >"$log" 2>&1; then
    echo "web: building $name failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  stamp_set "$name" "$version"
}

cmake_lib() {  # SRC BUILD cmake-options...
  local src=$1 build=$2
  shift 2
  rm -rf "$build"
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  ninja -C "$build" install
}

step_sdl2() { cmake_lib "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF; }
step_freetype() {
  cmake_lib "$1" "$2" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
}
step_ttf() {
  cmake_lib "$1" "$2" -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_HARFBUZZ=OFF -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"
}
# PNG through stb_image (and miniz for screenshots) and SVG through nanosvg, both inside SDL_image.
step_image() {
  cmake_lib "$1" "$2" -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_SVG=ON \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF \
    -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
    -DSDL2IMAGE_XV=OFF
}
# The game's sounds are synthesised into chunks: no codecs.
step_mixer() {
  cmake_lib "$1" "$2" -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON
}
# SQLite's amalgamation is made by its own build with the host compiler, then compiled alone.
step_sqlite() {
  local src=$1 build=$2
  rm -rf "$build" && mkdir -p "$build" && cd "$build"
  "$src/configure" --disable-tcl
  make -j"$jobs" sqlite3.c
  emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION
  mkdir -p "$prefix/lib" "$prefix/include"
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h "$prefix/include/"
}
step_sodium() {
  local src=$1 build=$2
  rm -rf "$build" && cp -r "$src" "$build" && cd "$build"
  autoreconf -fi
  emconfigure ./configure --prefix="$prefix" --disable-shared --enable-static --disable-ssp --disable-asm \
    --without-pthreads --disable-pie CFLAGS=-O2
  emmake make -j"$jobs" install
}

build_deps() {
  emcc_version=$(emcc --version 2>/dev/null || true)
  emcc_version=${emcc_version%%$'\n'*}
  build_lib sdl2 libsdl2 step_sdl2
  build_lib freetype freetype step_freetype
  build_lib sdl2_ttf libsdl2-ttf step_ttf
  build_lib sdl2_image libsdl2-image step_image
  build_lib sdl2_mixer libsdl2-mixer step_mixer
  build_lib sqlite sqlite3 step_sqlite
  build_lib sodium libsodium step_sodium
  # nlohmann's JSON (header only) from Debian's package, in a folder of its own: the system's
  # include folder must not reach the Emscripten compiler.
  mkdir -p "$prefix/include/nlohmann-json"
  rm -rf "$prefix/include/nlohmann-json/nlohmann"
  cp -r /usr/include/nlohmann "$prefix/include/nlohmann-json/"
}

build_game() {
  "$root/scripts/debian-source.sh" box2d >/dev/null
  local b="$root/build/web/game"
  if [[ ! -f "$b/build.ninja" ]]; then
    emcmake cmake -S "$root" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFB_WEB_PREFIX="$prefix" >/dev/null
  fi
  ninja -C "$b" flingbody | tail -n 1
}

build_site() {
  local b="$root/build/web/game"
  rm -rf "$site.new" && mkdir -p "$site.new"
  cp "$b/bin/flingbody.js" "$b/bin/flingbody.wasm" "$site.new/"
  cp web/index.html web/boot.js web/manifest.webmanifest web/icon.svg "$site.new/"
  convert -background none -density 200 web/icon.svg -resize 192x192 "$site.new/icon-192.png"
  convert -background none -density 400 web/icon.svg -resize 512x512 "$site.new/icon-512.png"
  # The content at /content (its generators stay behind) and the fonts where the desktop finds
  # them, packed into one file that the page loads before the game starts.
  local fonts=/usr/share/fonts/truetype/quicksand
  python3 /usr/share/emscripten/tools/file_packager.py "$site.new/content.data" \
    --preload "$root/content@/content" "$fonts/Quicksand-Bold.ttf@$fonts/Quicksand-Bold.ttf" \
    "$fonts/Quicksand-Medium.ttf@$fonts/Quicksand-Medium.ttf" "$fonts/Quicksand-Regular.ttf@$fonts/Quicksand-Regular.ttf" \
    --exclude '*/gen' '*/gen/*' '*.py' '*__pycache__*' --js-output="$site.new/content.js" --no-node >/dev/null
  rm -rf "$site" && mv "$site.new" "$site"
  local raw gz
  raw=$(du -cb "$site"/* | tail -n 1 | cut -f1)
  gz=$(for f in "$site"/*; do gzip -9c "$f" | wc -c; done | awk '{s += $1} END {print s}')
  echo "web: site in build/web/site: $((raw / 1024)) KiB, $((gz / 1024)) KiB compressed (gzip -9)"
}

build_all() {
  install_packages
  build_deps
  build_game
  build_site
}

case "$cmd" in
  build) build_all ;;
  serve)
    build_all
    exec python3 "$root/scripts/web_serve.py" "$site" "${2:-8080}"
    ;;
  test)
    build_all
    exec "$root/web/test/run.sh" "$site"
    ;;
  *)
    echo "usage: scripts/web.sh [build | serve [PORT] | test]" >&2
    exit 2
    ;;
esac
