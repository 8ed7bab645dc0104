#!/usr/bin/env bash
# Installs what is missing, builds, and plays the sample game in a window.
# Its arguments go to the game: ./run.sh --help lists them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
. tools/steps.sh
steps_log build/logs/run.log
step "Installing what the build needs (tools/setup.sh)" ./tools/setup.sh
step "Configuring the build" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "Building the game" cmake --build build --target Lumaris
exec build/bin/Lumaris "$@"
