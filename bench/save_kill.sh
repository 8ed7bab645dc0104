#!/usr/bin/env bash
# The players' saves under SIGKILL, long form: 1,000 trials (or $1) of killing a
# process that saves 3 players (or $3) with 50 states each in a loop, at a random
# instant within 20 ms; every trial then loads the profiles and checks them. From
# 8 players on, the state files are written with one sync for all.
#   bench/save_kill.sh [TRIALS] [BUILD] [PLAYERS]
set -eu
trials=${1:-1000}
build=${2:-build}
players=${3:-3}
exec "$build/bin/lumaris-savekill" --folder "$build/reliability/save_kill_long" --trials "$trials" --players "$players"
