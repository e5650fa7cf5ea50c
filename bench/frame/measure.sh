#!/usr/bin/env bash
# Builds frame-bench and its data, starts a private Xvfb and runs the bench twice: on every core,
# then pinned to cores 0 and 1 (under the shared measuring lock when it exists), each with the load
# average before and after. Arguments go to both runs (e.g. --quick). From the tree's top:
#   bench/frame/measure.sh [--passes] [--quick]
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${KORVANE_BUILD_DIR:-build}
KORVANE_BUILD_TARGET=frame-bench scripts/build.sh "$dir" >/dev/null
cmake --build "$dir" --target assets shaders >/dev/null

runtime=$(mktemp -d /tmp/korvane-frame.XXXXXX)
chmod 700 "$runtime"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$runtime/display" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 50); do [ -s "$runtime/display" ] && break; sleep 0.1; done
[ -s "$runtime/display" ] || { echo "measure.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$runtime/display") QT_QPA_PLATFORM=xcb ALSOFT_DRIVERS=null
export XDG_RUNTIME_DIR=$runtime

echo "== all cores ($(nproc)), $(date '+%F %T'), load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$dir/bin/frame-bench" "$@"
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
lock=/tmp/korvane-measure.lock
pinned=(taskset -c 0,1 "$dir/bin/frame-bench" "$@")
[ -e "$lock" ] && pinned=(flock "$lock" "${pinned[@]}")
echo "== cores 0 and 1, $(date '+%F %T'), load: $(cut -d' ' -f1-3 /proc/loadavg)"
"${pinned[@]}"
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
