#!/usr/bin/env bash
# Runs every test suite and ends with one summary line for the whole run.
set -uo pipefail
build=${1:-build}
passed=0
failed=0

ctest_log=$(mktemp)
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure 2>&1 | tee "$ctest_log"
total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$ctest_log" | tail -1)
bad=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$ctest_log" | tail -1)
if [ -z "$total" ]; then
  echo "ctest did not report a summary"
  failed=$((failed + 1))
else
  passed=$((passed + total - bad))
  failed=$((failed + bad))
fi
rm -f "$ctest_log"

if [ -f ui/package.json ]; then
  if (cd ui && npm test); then passed=$((passed + 1)); else failed=$((failed + 1)); fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
