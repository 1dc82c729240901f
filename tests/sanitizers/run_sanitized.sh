#!/usr/bin/env bash
# Runs one command of a sanitized build with every sanitizer report written to a file, and fails
# when the command fails, when any report was written (by it or by a program it started), or
# when a GoogleTest filter selected no test.
# Usage: run_sanitized.sh COMMAND [ARGS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
chmod 0777 "$reports"  # a host started as another user writes its reports here too

common="log_path=$reports/report:halt_on_error=1:print_stacktrace=1"
# A test's own preloaded shim comes before the AddressSanitizer runtime in the library list.
export ASAN_OPTIONS="$common:detect_leaks=1:verify_asan_link_order=0:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="$common"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="$common:second_deadlock_stack=1:suppressions=$here/tsan.supp"

"$@" 2>&1 | tee "$reports/output.txt"
status=${PIPESTATUS[0]}

found=0
for report in "$reports"/report*; do
  [ -e "$report" ] || continue
  found=1
  echo "== sanitizer report $report"
  cat "$report"
done
if [ "$found" -ne 0 ]; then
  echo "sanitizer reports were written"
  exit 1
fi
if grep -q '^\[==========\] 0 tests from 0 test suites ran' "$reports/output.txt"; then
  echo "the test filter selected no test"
  exit 1
fi
exit "$status"
