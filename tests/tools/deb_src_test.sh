#!/usr/bin/env bash
# The set-up's source entries are derived from the machine's own deb entries:
# one-line and deb822 forms, options and keys kept, disabled ones left out.
# The fixtures use local file: mirrors, so they name no host.
set -u
. "$(dirname "$0")/../../tools/apt_sources.sh"
apt=$(mktemp -d)
trap 'rm -rf "$apt"' EXIT
mkdir -p "$apt/sources.list.d"
fail() { echo "FAILED: $*" >&2; exit 1; }

has_deb_src "$apt" && fail "an empty configuration has no source entries"
cat >"$apt/sources.list" <<'SRC'
# a comment
deb [arch=amd64 signed-by=/keys/a.gpg] file:/srv/mirror/debian bookworm main contrib
#deb file:/srv/disabled/debian bookworm main
deb file:/srv/mirror/security bookworm-security main
SRC
cat >"$apt/sources.list.d/local.sources" <<'SRC'
Types: deb
# a comment
URIs: file:/srv/mirror/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /keys/b.gpg

Types: deb
URIs: file:/srv/off/debian
Suites: bookworm
Components: main
Enabled: no
SRC
want='Types: deb-src
URIs: file:/srv/mirror/debian
Suites: bookworm
Components: main contrib
Signed-By: /keys/a.gpg

Types: deb-src
URIs: file:/srv/mirror/security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: file:/srv/mirror/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /keys/b.gpg'
got=$(deb_src_entries "$apt")
[ "$got" = "$want" ] || fail "entries differ:"$'\n'"$got"
has_deb_src "$apt" && fail "deb entries are not source entries"
printf '%s\n' "$got" >"$apt/sources.list.d/lumaris-deb-src.sources"
has_deb_src "$apt" || fail "the written entries are not seen"
[ "$(deb_src_entries "$apt")" = "$want" ] || fail "the written entries are read again"
echo "deb-src entries derived"
