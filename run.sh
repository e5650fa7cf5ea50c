#!/usr/bin/env bash
# Installs what is missing, builds and starts the program: `chess` (the current program), or the
# older program with `./run.sh chess-d3d8`. Only the program and the data it reads are built;
# ./test.sh builds the tests, tools and benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
program=chess
if [[ $# -gt 0 && ( $1 == chess || $1 == chess-d3d8 ) ]]; then
  program=$1
  shift
fi
scripts/setup.sh
KORVANE_BUILD_TARGET=${KORVANE_BUILD_TARGET:-$program} scripts/build.sh build
exec build/bin/$program "$@"
