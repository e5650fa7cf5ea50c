#!/usr/bin/env bash
# Configures and builds into the folder given (default build/); extra arguments go to cmake.
# KORVANE_BUILD_TARGET builds one target instead of all; KORVANE_JOBS caps the parallel jobs.
# A new folder uses Ninja when it is installed; a folder configured before keeps its generator.
set -euo pipefail
dir=${1:-build}; shift || true
generator=()
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"${KORVANE_JOBS:-$(nproc)}" ${KORVANE_BUILD_TARGET:+--target "$KORVANE_BUILD_TARGET"}
