#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, ASan + UBSan + libFuzzer) and runs them over their
# corpora: scripts/fuzz.sh [TARGET|all] [SECONDS]  (defaults: all, 60 s each).
# All targets run side by side, at most KORVANE_FUZZ_JOBS (default: the core count) at once.
# The build folder is build-fuzz/ unless KORVANE_FUZZ_DIR names another; inputs found there go
# to <dir>/corpus/<target>/ (the committed seeds in fuzz/corpus/ are only read; fuzz/<target>.dict,
# when there is one, gives libFuzzer byte strings to put into inputs), the input of a
# crash, leak, time-out or memory blow-up to <dir>/crashes/<target>/, each run's output to
# <dir>/logs/<target>.log. One input may take at most 5 seconds and 512 MB (no single allocation
# above that either): a reader that a small file makes slow or huge fails like one that crashes.
# KORVANE_FUZZ_TIMEOUT sets the seconds an input may take (CI raises it where the targets run at
# the lowest priority beside the tests, so that a starved input is not taken for a slow one).
# KORVANE_FUZZ_STEP=setup only installs what is missing, =build only builds, =run only runs
# targets built before (CI installs first, then runs the targets beside the sanitizer tests),
# =recheck runs alone, within the time an input may take, the input of each target of the last
# run that failed by a time-out only: one that passes was starved, not slow, and its target
# passes (CI rechecks once the tests beside the targets have ended).
# Exit 1 when any target failed, 2 for a wrong argument.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-60}
dir=${KORVANE_FUZZ_DIR:-build-fuzz}
jobs=${KORVANE_FUZZ_JOBS:-$(nproc)}
step=${KORVANE_FUZZ_STEP:-all}
input_seconds=${KORVANE_FUZZ_TIMEOUT:-5}
case "$step" in all | setup | build | run | recheck) ;; *) echo "fuzz.sh: KORVANE_FUZZ_STEP must be setup, build, run or recheck" >&2; exit 2 ;; esac

case "$seconds" in '' | *[!0-9]* | 0) echo "fuzz.sh: SECONDS must be a whole number above 0" >&2; exit 2 ;; esac
case "$input_seconds" in '' | *[!0-9]* | 0) echo "fuzz.sh: KORVANE_FUZZ_TIMEOUT must be a whole number above 0" >&2; exit 2 ;; esac
targets=()
for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
if [ "$target" != all ]; then
  if [ ! -f "fuzz/$target.cpp" ]; then
    echo "fuzz.sh: no target '$target'; there are: all ${targets[*]}" >&2
    exit 2
  fi
  targets=("$target")
fi
if [ "$step" != run ] && [ "$step" != recheck ]; then
  scripts/setup.sh
  # The compiler and libFuzzer's runtime, besides what the normal build needs.
  missing=()
  for p in clang-14 libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  [ "$step" != setup ] || exit 0
  compiler=clang++-14

  if [ "$target" = all ]; then build=fuzz_all; else build=fuzz_$target; fi
  KORVANE_BUILD_TARGET=$build scripts/build.sh "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DKORVANE_FUZZ=ON
fi
[ "$step" != build ] || exit 0

runtime=$(mktemp -d /tmp/korvane-fuzz-runtime.XXXXXX)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen ALSOFT_DRIVERS=null LC_ALL=C.UTF-8
# ASan holds freed memory back (256 MB by default) to catch late uses, and that counts against
# the 512 MB above: a target whose inputs each allocate tens of megabytes passed it with no input
# near the limit. A smaller hold-back keeps the limit about what one input takes.
export ASAN_OPTIONS=quarantine_size_mb=32
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/logs"

# One target: runs it, then prints one line (and the end of its output when it failed).
run() {
  local name=$1 corpus="$dir/corpus/$1" crashes="$dir/crashes/$1/" log="$dir/logs/$1.log"
  local seeds=() dict=()
  [ ! -d "fuzz/corpus/$name" ] || seeds=("fuzz/corpus/$name")
  [ ! -f "fuzz/$name.dict" ] || dict=(-dict="fuzz/$name.dict")
  mkdir -p "$corpus" "$crashes"
  if "$dir/bin/fuzz_$name" -max_total_time="$seconds" -timeout="$input_seconds" -rss_limit_mb=512 -malloc_limit_mb=512 \
      -print_final_stats=1 -artifact_prefix="$crashes" "${dict[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz_$name: ok, ${runs:-?} runs in ${seconds} s"
  else
    echo "fuzz_$name: FAILED (input in $crashes, output in $log):"
    grep -E 'ERROR|SUMMARY|fuzz check failed|runtime error|Test unit written' "$log" | head -20 | sed 's/^/  /'
    # A time-out, and nothing else, keeps its input's name for a recheck alone.
    if grep -q 'ERROR: libFuzzer: timeout' "$log" &&
      ! grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|fuzz check failed|runtime error' "$log"; then
      sed -n 's/.*Test unit written to //p' "$log" | tail -1 >"$dir/logs/$name.timeout"
    fi
    return 1
  fi
}

# One target of the last run that failed by a time-out: its input alone, within the time an
# input may take; the target passes when it does.
recheck() {
  local name=$1 input start
  input=$(cat "$dir/logs/$name.timeout" 2>/dev/null || true)
  [ -n "$input" ] && [ -f "$input" ] || return 1
  start=$(date +%s%N)
  if "$dir/bin/fuzz_$name" -timeout="$input_seconds" -rss_limit_mb=512 -malloc_limit_mb=512 "$input" \
      >"$dir/logs/$name.recheck.log" 2>&1; then
    echo "fuzz_$name: ok, the input that timed out beside other work ran alone in" \
      "$(( ($(date +%s%N) - start) / 1000000 )) ms ($input)"
    rm -f "$dir/logs/$name.failed"
  else
    echo "fuzz_$name: FAILED, the input that timed out takes over ${input_seconds} s alone ($input," \
      "output in $dir/logs/$name.recheck.log)"
    return 1
  fi
}

if [ "$step" = recheck ]; then
  status=0
  for name in "${targets[@]}"; do
    [ -e "$dir/logs/$name.failed" ] || continue
    if [ -e "$dir/logs/$name.timeout" ]; then
      recheck "$name" || status=1
    else
      echo "fuzz_$name: FAILED in the last run, not by a time-out only (output in $dir/logs/$name.log)"
      status=1
    fi
  done
  exit $status
fi

for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  rm -f "$dir/logs/$name.failed" "$dir/logs/$name.timeout"
  run "$name" || touch "$dir/logs/$name.failed" &
done
wait
failed=0
for name in "${targets[@]}"; do [ ! -e "$dir/logs/$name.failed" ] || failed=1; done
exit $failed
