#!/usr/bin/env bash
# Installs what the build needs on Debian 12, builds luabind against Lua 5.1 and
# fetches Lua 5.1's sources for the sanitizer build. Safe to run again: it
# installs only what is missing and reuses a built luabind and fetched sources.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="${LUMARIS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/lumaris-deps}"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

packages=(
  build-essential cmake ninja-build pkg-config git clang clang-format libclang-rt-14-dev
  libsdl2-dev libsdl2-image-dev libpng-dev libdeflate-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0
  liblua5.1-0-dev libboost-dev libboost-system-dev libboost-filesystem-dev libboost-thread-dev
  libzip-dev libtinyxml-dev libbox2d-dev libsndfile1-dev libogg-dev libtheora-dev libvorbis-dev
  libutfcpp-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils libx11-dev xdotool imagemagick fonts-dejavu-core libfreetype-dev dpkg-dev
  python3 python3-pil locales lld patch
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

# Source packages come from where the machine's packages come from: source
# entries for its own package sources (its mirror, its suites) are added once.
deb_src_ready() {
  if ! has_deb_src /etc/apt; then
    entries="$(deb_src_entries /etc/apt)"
    [ -n "$entries" ] || { echo "setup: no deb entries in /etc/apt to take source entries from" >&2; exit 1; }
    printf '%s\n' "$entries" | $SUDO tee /etc/apt/sources.list.d/lumaris-deb-src.sources >/dev/null
    apt_updated=0
  fi
  apt_update
}

# luabind: Debian's binary package is built for Lua 5.2, so build its sources for Lua 5.1,
# with the project's patches (tools/luabind/*.patch, each says what it changes and why).
# The stamp names the patches a cached build has; a cache built with other patches (an
# older set-up's) is built again, and the build refuses one whose stamp differs
# (cmake/Dependencies.cmake computes the same digest).
lb_prefix="$deps/luabind-lua5.1"
lb_patches=()
while IFS= read -r p; do lb_patches+=("$p"); done < <(printf '%s\n' "$here"/tools/luabind/*.patch | LC_ALL=C sort)
lb_stamp="$lb_prefix/patches.sha256"
lb_level="$(cat "${lb_patches[@]}" | sha256sum | cut -d' ' -f1)"
if [ ! -f "$lb_prefix/lib/libluabind51.a" ] || [ "$(cat "$lb_stamp" 2>/dev/null)" != "$lb_level" ]; then
  echo "setup: building luabind for Lua 5.1 in $lb_prefix"
  work="$deps/luabind-src"
  rm -rf "$work" && mkdir -p "$work"
  deb_src_ready
  (cd "$work" && apt-get source -q luabind >/dev/null)
  src="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'luabind-*' | head -n1)"
  [ -n "$src" ] || { echo "setup: luabind sources not found" >&2; exit 1; }
  for p in "${lb_patches[@]}"; do
    patch -p1 -s -N -d "$src" < "$p" || { echo "setup: $p does not apply to $src" >&2; exit 1; }
  done
  sed -e 's|#cmakedefine \([A-Z_]*\) 1|/* #undef \1 */|' "$src/build_information.hpp.cmake_in" > "$src/luabind/build_information.hpp"
  mkdir -p "$work/obj" "$lb_prefix/lib" "$lb_prefix/include"
  flags=(-std=c++17 -O2 -g -fPIC -w -I"$src" -I/usr/include/lua5.1 -DLUABIND_USE_CXX11 -DBOOST_BIND_GLOBAL_PLACEHOLDERS)
  pids=()
  for f in "$src"/src/*.cpp; do
    g++ "${flags[@]}" -c "$f" -o "$work/obj/$(basename "$f" .cpp).o" &
    pids+=($!)
    # keep at most nproc compilers running
    if [ "${#pids[@]}" -ge "$(nproc)" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  for p in "${pids[@]}"; do wait "$p"; done
  # The library and headers are replaced each by a rename, and the stamp is
  # written last: a set-up stopped half way leaves a cache that is built again.
  rm -f "$lb_stamp"
  ar rcs "$work/libluabind51.a" "$work"/obj/*.o
  mv -f "$work/libluabind51.a" "$lb_prefix/lib/libluabind51.a"
  rm -rf "$lb_prefix/include/luabind.new" "$lb_prefix/include/luabind.old"
  cp -r "$src/luabind" "$lb_prefix/include/luabind.new"
  if [ -d "$lb_prefix/include/luabind" ]; then mv "$lb_prefix/include/luabind" "$lb_prefix/include/luabind.old"; fi
  mv "$lb_prefix/include/luabind.new" "$lb_prefix/include/luabind"
  rm -rf "$lb_prefix/include/luabind.old" "$work"
  echo "$lb_level" > "$lb_stamp"
fi

# Lua 5.1's sources, as Debian builds its liblua5.1 (its patches applied, the
# multiarch header its build writes): the sanitizer build (-DLUMARIS_SANITIZE=ON)
# compiles them with the sanitizers in place of the system's library, which no
# sanitizer sees inside (cmake/Dependencies.cmake). They follow the installed
# package: the stamp names its version, and a cache of another is fetched again.
lua_src="$deps/lua5.1-source"
lua_stamp="$lua_src/debian-version"
lua_version="$(dpkg-query -W -f='${Version}' liblua5.1-0-dev)"
if [ ! -f "$lua_src/src/lapi.c" ] || [ "$(cat "$lua_stamp" 2>/dev/null)" != "$lua_version" ]; then
  echo "setup: fetching the sources of Lua 5.1 ($lua_version) into $lua_src"
  work="$deps/lua5.1-fetch"
  rm -rf "$work" && mkdir -p "$work"
  deb_src_ready
  (cd "$work" && apt-get source -q "lua5.1=$lua_version" >/dev/null)
  src="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'lua5.1-*' | head -n1)"
  [ -n "$src" ] && [ -f "$src/src/lapi.c" ] || { echo "setup: Lua 5.1 sources not found" >&2; exit 1; }
  printf '#ifndef _LUA_DEB_MULTIARCH_\n#define _LUA_DEB_MULTIARCH_\n#define DEB_HOST_MULTIARCH "%s"\n#endif\n' \
    "$(dpkg-architecture -qDEB_HOST_MULTIARCH)" > "$src/src/lua5.1-deb-multiarch.h"
  # Replaced by a rename, the stamp written last (as luabind's above).
  rm -rf "$lua_src.old"
  if [ -d "$lua_src" ]; then mv "$lua_src" "$lua_src.old"; fi
  mv "$src" "$lua_src"
  rm -rf "$lua_src.old" "$work"
  echo "$lua_version" > "$lua_stamp"
fi
echo "$lb_prefix"
