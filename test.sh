#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (its arguments go to ctest).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
. tools/steps.sh
steps_log build/logs/test.log
step "Installing what the build needs (tools/setup.sh)" ./tools/setup.sh
step "Configuring the build" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "Building the engine, the tools and the tests" cmake --build build
echo "Running the tests"
cd build && ctest --output-on-failure -j"$(nproc)" "$@"
