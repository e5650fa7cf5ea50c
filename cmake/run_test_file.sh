#!/usr/bin/env bash
# Runs the cases of one test file, or of a group of short files, in one process of its test
# program: the ctest entry of a file (or group) in the sanitizer build and CI's plain run, where
# a process costs about half a CPU-second before its first case.
#   run_test_file.sh PROGRAM SUITE.CASE[:SUITE.CASE...]
# When that run fails, every case of the entry runs again in a process of its own, so that the
# report names each failing case: also those a crash kept from running, and the one that leaked
# (LeakSanitizer reports at the exit of the process, not per case). The entry still fails.
# KORVANE_TEST_FILE_TIMEOUT (default 1800) and KORVANE_TEST_CASE_TIMEOUT (300) limit the seconds
# of the whole run and of each case alone; an entry of one case (a scenario's) runs it alone with
# the whole run's limit, which it may have needed on a busy machine.
set -uo pipefail
program=$1
cases=$2
log=$(mktemp "${TMPDIR:-/tmp}/korvane-test-file.XXXXXX")
trap 'rm -f "$log"' EXIT

timeout -k 10 "${KORVANE_TEST_FILE_TIMEOUT:-1800}" "$program" --gtest_filter="$cases" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && exit 0

echo
if [ "$status" -eq 124 ]; then
  echo "== run_test_file: the file's cases took longer than ${KORVANE_TEST_FILE_TIMEOUT:-1800} s"
else
  echo "== run_test_file: the run of the file's cases failed (exit status $status)"
fi
# LeakSanitizer's tracer now and then crashes at the exit of a GL program after every case
# passed; ctest runs a failed entry once more (test.sh), so the cases need not run alone.
if grep -q "Tracer caught signal" "$log" && grep -q "^\[  PASSED  \]" "$log" &&
   ! grep -q "^\[  FAILED  \]" "$log"; then
  echo "== every case passed; LeakSanitizer's tracer crashed at the exit"
  exit 1
fi

echo "== each case again in a process of its own:"
IFS=: read -ra list <<<"$cases"
case_timeout=${KORVANE_TEST_CASE_TIMEOUT:-300}
[ ${#list[@]} -gt 1 ] || case_timeout=${KORVANE_TEST_FILE_TIMEOUT:-1800}
failed=()
for case in "${list[@]}"; do
  timeout -k 10 "$case_timeout" "$program" --gtest_filter="$case" >"$log" 2>&1
  alone=$?
  if [ "$alone" -ne 0 ]; then
    failed+=("$case")
    cat "$log"
    echo "== FAILED alone (exit status $alone): $case"
  fi
done
echo
if [ ${#failed[@]} -eq 0 ]; then
  echo "== every case passed alone: the failure comes from running them in one process, or it"
  echo "   does not come back every time"
else
  echo "== ${#failed[@]} of ${#list[@]} cases failed alone:"
  printf '  %s\n' "${failed[@]}"
fi
exit 1
