#!/usr/bin/env bash
# Installs what the build needs on Debian 12 and builds, from Debian's own
# sources, Lua 5.1 as a static library and luabind against it.
# Safe to run again: it installs only what is missing and reuses what it built.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="${LUMARIS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/lumaris-deps}"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

packages=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  libsdl2-dev libsdl2-image-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0
  libboost-dev libboost-system-dev libboost-filesystem-dev libboost-thread-dev
  libzip-dev libtinyxml-dev libbox2d-dev libsndfile1-dev libogg-dev libtheora-dev libvorbis-dev
  libutfcpp-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils libx11-dev xdotool imagemagick fonts-dejavu-core libfreetype-dev dpkg-dev
  python3 python3-pil locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
. "$here/tools/apt_sources.sh"

apt_updated=0
apt_update() {
  if [ "$apt_updated" = 0 ]; then $SUDO apt-get update -q; apt_updated=1; fi
}
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt_update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

# Source packages come from the machine's own package sources.
sources_ready=0
ensure_deb_src() {
  [ "$sources_ready" = 0 ] || return 0
  if ! has_deb_src /etc/apt; then
    # Source entries for the machine's own package sources (its mirror, its
    # suites), so that the sources come from where its packages come from.
    entries="$(deb_src_entries /etc/apt)"
    [ -n "$entries" ] || { echo "setup: no deb entries in /etc/apt to take source entries from" >&2; exit 1; }
    printf '%s\n' "$entries" | $SUDO tee /etc/apt/sources.list.d/lumaris-deb-src.sources >/dev/null
    apt_updated=0
  fi
  apt_update
  sources_ready=1
}

# Unpacks source package $1 (with Debian's patches) into folder $2; prints the
# unpacked folder.
unpack_source() {
  rm -rf "$2" && mkdir -p "$2"
  (cd "$2" && apt-get source -q "$1" >/dev/null)
  local src
  src="$(find "$2" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n1)"
  [ -n "$src" ] || { echo "setup: $1 sources not found" >&2; exit 1; }
  echo "$src"
}

# Compiles the sources given after "--" with the flags given before it into
# objects in folder $1, at most nproc compilers at a time.
compile_all() {
  local obj="$1" compiler="$2"; shift 2
  local flags=() pids=()
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  mkdir -p "$obj"
  for f in "$@"; do
    local name
    name="$(basename "$f")"
    $compiler "${flags[@]}" -c "$f" -o "$obj/${name%.*}.o" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$(nproc)" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  for p in "${pids[@]}"; do wait "$p"; done
}

# Lua 5.1: Debian's sources (the same version, patches and flags as its
# liblua5.1 package) built as a static, position-dependent library. The
# engine's script loop spends most of its time in the interpreter and in calls
# into it; linked in, those calls skip the shared library's call stubs.
lua_prefix="$deps/lua5.1-static"
if [ ! -f "$lua_prefix/lib/liblua5.1.a" ]; then
  echo "setup: building Lua 5.1 in $lua_prefix"
  ensure_deb_src
  work="$deps/lua5.1-src"
  src="$(unpack_source lua5.1 "$work")"
  multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)"
  printf '#ifndef _LUA_DEB_MULTIARCH_\n#define _LUA_DEB_MULTIARCH_\n#define DEB_HOST_MULTIARCH "%s"\n#endif\n' \
    "$multiarch" > "$src/src/lua5.1-deb-multiarch.h"
  core=(lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring ltable ltm
        lundump lvm lzio lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
  files=()
  for f in "${core[@]}"; do files+=("$src/src/$f.c"); done
  compile_all "$work/obj" gcc -O2 -g -fstack-protector-strong -D_FORTIFY_SOURCE=2 -DLUA_USE_LINUX -I"$src/src" \
    -- "${files[@]}"
  rm -rf "$lua_prefix" && mkdir -p "$lua_prefix/lib" "$lua_prefix/include"
  (cd "$work/obj" && ar rcs "$lua_prefix/lib/liblua5.1.a.part" "${core[@]/%/.o}")
  (cd "$src/src" && cp lua.h luaconf.h lualib.h lauxlib.h lua5.1-deb-multiarch.h ../etc/lua.hpp "$lua_prefix/include/")
  mv "$lua_prefix/lib/liblua5.1.a.part" "$lua_prefix/lib/liblua5.1.a"
  rm -rf "$work"
fi

# luabind: Debian's binary package is built for Lua 5.2, so build its sources for Lua 5.1.
lb_prefix="$deps/luabind-lua5.1"
if [ ! -f "$lb_prefix/lib/libluabind51.a" ]; then
  echo "setup: building luabind for Lua 5.1 in $lb_prefix"
  ensure_deb_src
  work="$deps/luabind-src"
  src="$(unpack_source luabind "$work")"
  sed -e 's|#cmakedefine \([A-Z_]*\) 1|/* #undef \1 */|' "$src/build_information.hpp.cmake_in" > "$src/luabind/build_information.hpp"
  mkdir -p "$lb_prefix/lib" "$lb_prefix/include"
  compile_all "$work/obj" g++ -std=c++17 -O2 -g -fPIC -w -I"$src" -I"$lua_prefix/include" -DLUABIND_USE_CXX11 \
    -DBOOST_BIND_GLOBAL_PLACEHOLDERS -- "$src"/src/*.cpp
  rm -f "$lb_prefix/lib/libluabind51.a"
  ar rcs "$lb_prefix/lib/libluabind51.a" "$work"/obj/*.o
  rm -rf "$lb_prefix/include/luabind" && cp -r "$src/luabind" "$lb_prefix/include/"
  rm -rf "$work"
fi
echo "$lua_prefix"
echo "$lb_prefix"
