#!/usr/bin/env bash
# The browser build: the same game as WebAssembly, with a static site in build/web/site/.
#
#   scripts/web.sh            installs what it needs, builds the libraries once (cached), the game
#                             and the site (an HTML page, the .wasm, the packed content, icons
#                             and a web app manifest)
#   scripts/web.sh serve [PORT]   builds, then serves the site on 127.0.0.1 and prints the address
#   scripts/web.sh test       builds, then runs the browser tests (headless Chromium)
#   scripts/web.sh deps       only the cached libraries (FB_DEPS_CACHE, FB_JOBS: parallel jobs)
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
jobs=${FB_JOBS:-$(nproc)}
# The recipe of the cached libraries: change it to rebuild them.
recipe=4

install_packages() {
  local packages=(emscripten node-acorn chromium dpkg-dev tcl ninja-build cmake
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
  local t0=$SECONDS
  local log="$web/build/$name.log"
  mkdir -p "$web/build"
  if ! (set -e; $step "$src" "$web/build/$name") >"$log" 2>&1; then
    echo "web: building $name failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  stamp_set "$name" "$version"
  echo "web: built $name in $((SECONDS - t0)) s"
}

cmake_lib() {  # SRC BUILD cmake-options...
  local src=$1 build=$2
  shift 2
  rm -rf "$build"
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  ninja -C "$build" -j"$jobs" install
}

# cc_lib LIBRARY SRC_DIR FLAGS FILE...: compiles the files (paths under SRC_DIR) with emcc, $jobs
# at a time, and archives them as LIBRARY in the prefix. SDL and its companions are built this
# way rather than by their CMake builds: under emcc every configure check is a full compile and
# link, and SDL's hundreds of them took most of a cold build (about 8 minutes of 10).
cc_lib() {
  local lib=$1 src=$2 flags=$3 obj=$PWD/obj
  shift 3
  mkdir -p "$obj" "$prefix/lib"
  printf '%s\n' "$@" | SRC=$src OBJ=$obj FLAGS=$flags xargs -P "$jobs" -n 1 sh -c \
    'exec emcc $FLAGS -c "$SRC/$1" -o "$OBJ/$(printf %s "$1" | tr / _).o"' cc
  rm -f "$prefix/lib/$lib"
  emar rcs "$prefix/lib/$lib" "$obj"/*.o
}

# SDL with its own configuration for Emscripten (include/SDL_config_emscripten.h, which its
# SDL_config.h picks): the core, the Emscripten video, audio, joystick, power, file system and
# locale back ends, the OpenGL ES 2 renderer (WebGL) and the software one, no threads.
sdl2_sources=(
  SDL.c SDL_assert.c SDL_dataqueue.c SDL_error.c SDL_guid.c SDL_hints.c SDL_list.c SDL_log.c SDL_utils.c
  atomic/SDL_atomic.c atomic/SDL_spinlock.c
  audio/SDL_audio.c audio/SDL_audiocvt.c audio/SDL_audiodev.c audio/SDL_audiotypecvt.c audio/SDL_mixer.c
  audio/SDL_wave.c audio/disk/SDL_diskaudio.c audio/dummy/SDL_dummyaudio.c audio/emscripten/SDL_emscriptenaudio.c
  cpuinfo/SDL_cpuinfo.c dynapi/SDL_dynapi.c
  events/SDL_clipboardevents.c events/SDL_displayevents.c events/SDL_dropevents.c events/SDL_events.c
  events/SDL_gesture.c events/SDL_keyboard.c events/SDL_keysym_to_scancode.c events/SDL_mouse.c events/SDL_quit.c
  events/SDL_scancode_tables.c events/SDL_touch.c events/SDL_windowevents.c events/imKStoUCS.c
  file/SDL_rwops.c filesystem/emscripten/SDL_sysfilesystem.c haptic/SDL_haptic.c haptic/dummy/SDL_syshaptic.c
  hidapi/SDL_hidapi.c joystick/SDL_gamecontroller.c joystick/SDL_joystick.c joystick/controller_type.c
  joystick/emscripten/SDL_sysjoystick.c joystick/virtual/SDL_virtualjoystick.c
  libm/e_atan2.c libm/e_exp.c libm/e_fmod.c libm/e_log.c libm/e_log10.c libm/e_pow.c libm/e_rem_pio2.c
  libm/e_sqrt.c libm/k_cos.c libm/k_rem_pio2.c libm/k_sin.c libm/k_tan.c libm/s_atan.c libm/s_copysign.c
  libm/s_cos.c libm/s_fabs.c libm/s_floor.c libm/s_scalbn.c libm/s_sin.c libm/s_tan.c
  loadso/dlopen/SDL_sysloadso.c locale/SDL_locale.c locale/emscripten/SDL_syslocale.c misc/SDL_url.c
  misc/emscripten/SDL_sysurl.c power/SDL_power.c power/emscripten/SDL_syspower.c
  render/SDL_render.c render/SDL_yuv_sw.c render/opengles2/SDL_render_gles2.c render/opengles2/SDL_shaders_gles2.c
  render/software/SDL_blendfillrect.c render/software/SDL_blendline.c render/software/SDL_blendpoint.c
  render/software/SDL_drawline.c render/software/SDL_drawpoint.c render/software/SDL_render_sw.c
  render/software/SDL_rotate.c render/software/SDL_triangle.c
  sensor/SDL_sensor.c sensor/dummy/SDL_dummysensor.c
  stdlib/SDL_crc16.c stdlib/SDL_crc32.c stdlib/SDL_getenv.c stdlib/SDL_iconv.c stdlib/SDL_malloc.c
  stdlib/SDL_qsort.c stdlib/SDL_stdlib.c stdlib/SDL_string.c stdlib/SDL_strtokr.c
  thread/SDL_thread.c thread/generic/SDL_syscond.c thread/generic/SDL_sysmutex.c thread/generic/SDL_syssem.c
  thread/generic/SDL_systhread.c thread/generic/SDL_systls.c timer/SDL_timer.c timer/unix/SDL_systimer.c
  video/SDL_RLEaccel.c video/SDL_blit.c video/SDL_blit_0.c video/SDL_blit_1.c video/SDL_blit_A.c video/SDL_blit_N.c
  video/SDL_blit_auto.c video/SDL_blit_copy.c video/SDL_blit_slow.c video/SDL_bmp.c video/SDL_clipboard.c
  video/SDL_egl.c video/SDL_fillrect.c video/SDL_pixels.c video/SDL_rect.c video/SDL_shape.c video/SDL_stretch.c
  video/SDL_surface.c video/SDL_video.c video/SDL_vulkan_utils.c video/SDL_yuv.c
  video/dummy/SDL_nullevents.c video/dummy/SDL_nullframebuffer.c video/dummy/SDL_nullvideo.c
  video/emscripten/SDL_emscriptenevents.c video/emscripten/SDL_emscriptenframebuffer.c
  video/emscripten/SDL_emscriptenmouse.c video/emscripten/SDL_emscriptenopengles.c
  video/emscripten/SDL_emscriptenvideo.c video/yuv2rgb/yuv_rgb.c
)
step_sdl2() {
  local src=$1 build=$2
  rm -rf "$build" && mkdir -p "$build" && cd "$build"
  cc_lib libSDL2.a "$src/src" "-O3 -DNDEBUG -fno-strict-aliasing -w -I$src/include -idirafter $src/src/video/khronos" \
    "${sdl2_sources[@]}"
  rm -rf "$prefix/include/SDL2" && mkdir -p "$prefix/include/SDL2"
  cp "$src"/include/*.h "$prefix/include/SDL2/"
}
step_freetype() {
  cmake_lib "$1" "$2" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
}
sdl_flags="-O3 -DNDEBUG -w -DBUILD_SDL -I$prefix/include/SDL2"
step_ttf() {
  local src=$1 build=$2
  rm -rf "$build" && mkdir -p "$build" && cd "$build"
  cc_lib libSDL2_ttf.a "$src" "$sdl_flags -I$prefix/include/freetype2" SDL_ttf.c
  cp "$src/SDL_ttf.h" "$prefix/include/SDL2/"
}
# PNG through stb_image (and miniz for screenshots) and SVG through nanosvg, both inside SDL_image;
# the other formats' files are there for the names SDL_image itself calls, and load nothing.
step_image() {
  local src=$1 build=$2
  rm -rf "$build" && mkdir -p "$build" && cd "$build"
  cc_lib libSDL2_image.a "$src" "$sdl_flags -I$src -DLOAD_PNG -DLOAD_SVG -DUSE_STBIMAGE -DSDL_IMAGE_SAVE_PNG=1" \
    IMG.c IMG_avif.c IMG_bmp.c IMG_gif.c IMG_jpg.c IMG_jxl.c IMG_lbm.c IMG_pcx.c IMG_png.c IMG_pnm.c IMG_qoi.c \
    IMG_stb.c IMG_svg.c IMG_tga.c IMG_tif.c IMG_webp.c IMG_xcf.c IMG_xpm.c IMG_xv.c IMG_xxx.c
  cp "$src/SDL_image.h" "$prefix/include/SDL2/"
}
# The game's sounds are synthesised into chunks: WAVE only, no codecs.
step_mixer() {
  local src=$1 build=$2 c
  rm -rf "$build" && mkdir -p "$build" && cd "$build"
  local files=(src/effect_position.c src/effect_stereoreverse.c src/effects_internal.c src/mixer.c src/music.c
               src/utils.c)
  for c in load_aiff load_voc mp3utils music_cmd music_drflac music_drmp3 music_flac music_fluidsynth music_modplug \
           music_mpg123 music_nativemidi music_ogg music_ogg_stb music_opus music_timidity music_wav music_xmp; do
    files+=("src/codecs/$c.c")
  done
  cc_lib libSDL2_mixer.a "$src" "$sdl_flags -I$src/include -I$src/src -I$src/src/codecs -DMUSIC_WAV" "${files[@]}"
  cp "$src/include/SDL_mixer.h" "$prefix/include/SDL2/"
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
# libsodium: the files and the configuration that its own configure picks for Emscripten with
# --disable-asm and no threads (its configure alone took two and a half minutes under emcc).
sodium_sources=(
  crypto_aead/aes256gcm/aesni/aead_aes256gcm_aesni.c
  crypto_aead/chacha20poly1305/sodium/aead_chacha20poly1305.c
  crypto_aead/xchacha20poly1305/sodium/aead_xchacha20poly1305.c crypto_auth/crypto_auth.c
  crypto_auth/hmacsha256/auth_hmacsha256.c crypto_auth/hmacsha512/auth_hmacsha512.c
  crypto_auth/hmacsha512256/auth_hmacsha512256.c crypto_box/crypto_box.c crypto_box/crypto_box_easy.c
  crypto_box/crypto_box_seal.c crypto_box/curve25519xchacha20poly1305/box_curve25519xchacha20poly1305.c
  crypto_box/curve25519xchacha20poly1305/box_seal_curve25519xchacha20poly1305.c
  crypto_box/curve25519xsalsa20poly1305/box_curve25519xsalsa20poly1305.c crypto_core/ed25519/core_ed25519.c
  crypto_core/ed25519/core_ristretto255.c crypto_core/ed25519/ref10/ed25519_ref10.c
  crypto_core/hchacha20/core_hchacha20.c crypto_core/hsalsa20/core_hsalsa20.c
  crypto_core/hsalsa20/ref2/core_hsalsa20_ref2.c crypto_core/salsa/ref/core_salsa_ref.c
  crypto_generichash/blake2b/generichash_blake2.c crypto_generichash/blake2b/ref/blake2b-compress-avx2.c
  crypto_generichash/blake2b/ref/blake2b-compress-ref.c crypto_generichash/blake2b/ref/blake2b-compress-sse41.c
  crypto_generichash/blake2b/ref/blake2b-compress-ssse3.c crypto_generichash/blake2b/ref/blake2b-ref.c
  crypto_generichash/blake2b/ref/generichash_blake2b.c crypto_generichash/crypto_generichash.c
  crypto_hash/crypto_hash.c crypto_hash/sha256/cp/hash_sha256_cp.c crypto_hash/sha256/hash_sha256.c
  crypto_hash/sha512/cp/hash_sha512_cp.c crypto_hash/sha512/hash_sha512.c crypto_kdf/blake2b/kdf_blake2b.c
  crypto_kdf/crypto_kdf.c crypto_kx/crypto_kx.c crypto_onetimeauth/crypto_onetimeauth.c
  crypto_onetimeauth/poly1305/donna/poly1305_donna.c crypto_onetimeauth/poly1305/onetimeauth_poly1305.c
  crypto_onetimeauth/poly1305/sse2/poly1305_sse2.c crypto_pwhash/argon2/argon2-core.c
  crypto_pwhash/argon2/argon2-encoding.c crypto_pwhash/argon2/argon2-fill-block-avx2.c
  crypto_pwhash/argon2/argon2-fill-block-avx512f.c crypto_pwhash/argon2/argon2-fill-block-ref.c
  crypto_pwhash/argon2/argon2-fill-block-ssse3.c crypto_pwhash/argon2/argon2.c
  crypto_pwhash/argon2/blake2b-long.c crypto_pwhash/argon2/pwhash_argon2i.c
  crypto_pwhash/argon2/pwhash_argon2id.c crypto_pwhash/crypto_pwhash.c
  crypto_pwhash/scryptsalsa208sha256/crypto_scrypt-common.c
  crypto_pwhash/scryptsalsa208sha256/nosse/pwhash_scryptsalsa208sha256_nosse.c
  crypto_pwhash/scryptsalsa208sha256/pbkdf2-sha256.c
  crypto_pwhash/scryptsalsa208sha256/pwhash_scryptsalsa208sha256.c
  crypto_pwhash/scryptsalsa208sha256/scrypt_platform.c
  crypto_pwhash/scryptsalsa208sha256/sse/pwhash_scryptsalsa208sha256_sse.c
  crypto_scalarmult/crypto_scalarmult.c crypto_scalarmult/curve25519/ref10/x25519_ref10.c
  crypto_scalarmult/curve25519/scalarmult_curve25519.c
  crypto_scalarmult/ed25519/ref10/scalarmult_ed25519_ref10.c
  crypto_scalarmult/ristretto255/ref10/scalarmult_ristretto255_ref10.c crypto_secretbox/crypto_secretbox.c
  crypto_secretbox/crypto_secretbox_easy.c crypto_secretbox/xchacha20poly1305/secretbox_xchacha20poly1305.c
  crypto_secretbox/xsalsa20poly1305/secretbox_xsalsa20poly1305.c
  crypto_secretstream/xchacha20poly1305/secretstream_xchacha20poly1305.c crypto_shorthash/crypto_shorthash.c
  crypto_shorthash/siphash24/ref/shorthash_siphash24_ref.c
  crypto_shorthash/siphash24/ref/shorthash_siphashx24_ref.c crypto_shorthash/siphash24/shorthash_siphash24.c
  crypto_shorthash/siphash24/shorthash_siphashx24.c crypto_sign/crypto_sign.c
  crypto_sign/ed25519/ref10/keypair.c crypto_sign/ed25519/ref10/obsolete.c crypto_sign/ed25519/ref10/open.c
  crypto_sign/ed25519/ref10/sign.c crypto_sign/ed25519/sign_ed25519.c
  crypto_stream/chacha20/dolbeau/chacha20_dolbeau-avx2.c
  crypto_stream/chacha20/dolbeau/chacha20_dolbeau-ssse3.c crypto_stream/chacha20/ref/chacha20_ref.c
  crypto_stream/chacha20/stream_chacha20.c crypto_stream/crypto_stream.c
  crypto_stream/salsa20/ref/salsa20_ref.c crypto_stream/salsa20/stream_salsa20.c
  crypto_stream/salsa20/xmm6int/salsa20_xmm6int-avx2.c crypto_stream/salsa20/xmm6int/salsa20_xmm6int-sse2.c
  crypto_stream/salsa2012/ref/stream_salsa2012_ref.c crypto_stream/salsa2012/stream_salsa2012.c
  crypto_stream/salsa208/ref/stream_salsa208_ref.c crypto_stream/salsa208/stream_salsa208.c
  crypto_stream/xchacha20/stream_xchacha20.c crypto_stream/xsalsa20/stream_xsalsa20.c
  crypto_verify/sodium/verify.c randombytes/randombytes.c sodium/codecs.c sodium/core.c sodium/runtime.c
  sodium/utils.c sodium/version.c
)
sodium_defines="-DCONFIGURED=1 -DNATIVE_LITTLE_ENDIAN=1 -DCPU_UNALIGNED_ACCESS=1 -DHAVE_ATOMIC_OPS=1 -DHAVE_C_VARARRAYS=1
  -DHAVE_ALLOCA_H=1 -DHAVE_ALLOCA=1 -DHAVE_POSIX_MEMALIGN=1 -DHAVE_GETPID=1 -DHAVE_NANOSLEEP=1 -DHAVE_EXPLICIT_BZERO=1
  -DHAVE_SYS_MMAN_H=1 -DHAVE_SYS_RANDOM_H=1 -DHAVE_DLFCN_H=1 -DHAVE_INLINE_ASM=1 -DHAVE_STDIO_H=1 -DHAVE_STDLIB_H=1
  -DHAVE_STRING_H=1 -DHAVE_INTTYPES_H=1 -DHAVE_STDINT_H=1 -DHAVE_STRINGS_H=1 -DHAVE_SYS_STAT_H=1 -DHAVE_SYS_TYPES_H=1
  -DHAVE_UNISTD_H=1 -DHAVE_WCHAR_H=1 -DSTDC_HEADERS=1 -D_GNU_SOURCE=1"
step_sodium() {
  local src=$1 build=$2 major minor version
  rm -rf "$build" && mkdir -p "$build/include/sodium" && cd "$build"
  local lib="$src/src/libsodium"
  major=$(sed -n 's/^SODIUM_LIBRARY_VERSION_MAJOR=//p' "$src/configure.ac")
  minor=$(sed -n 's/^SODIUM_LIBRARY_VERSION_MINOR=//p' "$src/configure.ac")
  version=$(sed -n 's/^AC_INIT(\[libsodium\],\[\([^]]*\)\].*/\1/p' "$src/configure.ac")
  [[ -n $major && -n $minor && -n $version ]] || { echo "libsodium: no version in configure.ac" >&2; return 1; }
  sed -e "s/@VERSION@/$version/" -e "s/@SODIUM_LIBRARY_VERSION_MAJOR@/$major/" \
      -e "s/@SODIUM_LIBRARY_VERSION_MINOR@/$minor/" -e "s/@SODIUM_LIBRARY_MINIMAL_DEF@//" \
      "$lib/include/sodium/version.h.in" > "$build/include/sodium/version.h"
  cc_lib libsodium.a "$lib" "-O2 -fno-strict-aliasing -fno-strict-overflow -w $(echo $sodium_defines)
    -I$build/include/sodium -I$lib/include/sodium" "${sodium_sources[@]}"
  rm -rf "$prefix/include/sodium" && mkdir -p "$prefix/include/sodium"
  cp "$lib/include/sodium.h" "$prefix/include/"
  cp "$lib"/include/sodium/*.h "$build/include/sodium/version.h" "$prefix/include/sodium/"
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
  # Copied with their dates kept, so that the game's build sees them unchanged.
  mkdir -p "$prefix/include/nlohmann-json"
  rm -rf "$prefix/include/nlohmann-json/nlohmann"
  cp -a /usr/include/nlohmann "$prefix/include/nlohmann-json/"
}

build_game() {
  "$root/scripts/debian-source.sh" box2d >/dev/null
  local b="$root/build/web/game"
  if [[ ! -f "$b/build.ninja" ]]; then
    emcmake cmake -S "$root" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFB_WEB_PREFIX="$prefix" >/dev/null
  fi
  ninja -C "$b" -j"$jobs" flingbody | tail -n 1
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
  deps)
    install_packages
    build_deps
    ;;
  serve)
    build_all
    exec python3 "$root/scripts/web_serve.py" "$site" "${2:-8080}"
    ;;
  test)
    build_all
    exec "$root/web/test/run.sh" "$site"
    ;;
  *)
    echo "usage: scripts/web.sh [build | deps | serve [PORT] | test]" >&2
    exit 2
    ;;
esac
