#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. SANITIZE=1 builds with ASan+UBSan in build-asan/.
# KORVANE_BUILD_DIR chooses another build folder; arguments go to ctest (e.g. -R engine_).
# KORVANE_TEST_STEP=build only builds, =run only runs the tests of a folder built before (CI runs
# one build's tests beside the other build).
set -euo pipefail
cd "$(dirname "$0")"
step=${KORVANE_TEST_STEP:-all}
case "$step" in all | build | run) ;; *) echo "test.sh: KORVANE_TEST_STEP must be build or run" >&2; exit 2 ;; esac
[ "$step" = run ] || scripts/setup.sh
if [ "${SANITIZE:-0}" = 1 ]; then
  dir=${KORVANE_BUILD_DIR:-build-asan}
  # Leaks are faults too; only memory kept by system libraries is suppressed (scripts/lsan.supp).
  # KORVANE_DETECT_LEAKS=0 turns leak detection off for a run. Set before the build: the build
  # runs the sanitized data generator.
  # Freed memory stays with the process instead of going back to the system every few seconds:
  # the giving back (thousands of madvise calls a minute, each flushing the TLB) cost the tests
  # a sixteenth of their time, and a test process lives for a minute or two.
  export ASAN_OPTIONS=detect_leaks=${KORVANE_DETECT_LEAKS:-1}:abort_on_error=1:allocator_release_to_os_interval_ms=-1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  [ "$step" = run ] || scripts/build.sh "$dir" -DKORVANE_SANITIZE=ON
  # LeakSanitizer's own tracer now and then crashes at the exit of a program that drew with
  # OpenGL ("Tracer caught signal 11"), after every test in it passed: a failed case runs once more.
  # A file's entry whose output passes ctest's cap (300 KiB) loses its middle, not its end, where
  # the list of the cases that failed stands.
  set -- --repeat until-pass:2 --test-output-truncation middle "$@"
else
  dir=${KORVANE_BUILD_DIR:-build}
  # CI's choices, each an environment variable set to 1 (default: off):
  # KORVANE_TESTS_BY_FILE runs each test file's cases in one process, as the sanitizer build
  # does (by default every case is an entry of its own: -R picks single cases);
  # KORVANE_LINE_TABLES compiles with line tables only (-g1) instead of full debug information:
  # enough for the tests' reports, and the libraries compile in less time;
  # KORVANE_LIGHT_OPTIMISATION compiles with -O1 instead of -O2 (see CMakeLists.txt);
  # KORVANE_LABELLED_TESTS builds only the test programs that hold a file labelled program,
  # scenario or sampled, the files CI's plain stage runs (see cmake/korvane.cmake).
  on() { if [ "${!1:-0}" = 1 ]; then echo ON; else echo OFF; fi; }
  [ "$step" = run ] ||
    scripts/build.sh "$dir" -DKORVANE_ALL_TESTS_BY_FILE="$(on KORVANE_TESTS_BY_FILE)" \
      -DKORVANE_LINE_TABLES="$(on KORVANE_LINE_TABLES)" \
      -DKORVANE_LIGHT_OPTIMISATION="$(on KORVANE_LIGHT_OPTIMISATION)" \
      -DKORVANE_LABELLED_TESTS_ONLY="$(on KORVANE_LABELLED_TESTS)"
fi
[ "$step" != build ] || exit 0

# One X server for the tests that need a display; plain widget tests run offscreen.
runtime=$(mktemp -d /tmp/korvane-runtime.XXXXXX)
chmod 700 "$runtime"
# Xvfb picks a free display number itself and writes it to the file.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$runtime/display" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 50); do [ -s "$runtime/display" ] && break; sleep 0.1; done
display=:$(cat "$runtime/display" 2>/dev/null)
[ "$display" != ":" ] || { echo "test.sh: Xvfb did not start" >&2; exit 1; }

export XDG_RUNTIME_DIR=$runtime
export KORVANE_TEST_DISPLAY=$display
export QT_QPA_PLATFORM=offscreen
export ALSOFT_DRIVERS=null
# Mesa's llvmpipe draws the GL tests on the CPU. Without drawing threads of its own (0; unless
# set) the program tests cost a third less CPU time than with four threads a test, a tenth less
# than with two on two cores: the tests run side by side and keep every core busy anyway.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
export LC_ALL=C.UTF-8
mkdir -p "$dir/artifacts"
ctest --test-dir "$dir" --output-on-failure -j"${KORVANE_JOBS:-$(nproc)}" --timeout 300 "$@"
