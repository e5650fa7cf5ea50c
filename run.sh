#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. Only the program and the data it
# reads are built; ./test.sh builds the tests, tools and benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
KORVANE_BUILD_TARGET=${KORVANE_BUILD_TARGET:-chess} scripts/build.sh build
exec build/bin/chess "$@"
