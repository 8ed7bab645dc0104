#!/usr/bin/env bash
# Installs what is missing, builds, and plays the sample game in a window.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./tools/setup.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target Lumaris
exec build/bin/Lumaris "$@"
