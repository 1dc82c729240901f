#!/usr/bin/env bash
# Runs every test suite and ends with one summary line for the whole run: CTest's tests, the
# interface's type check, lint and Vitest tests one by one, and the C++ format check.
# Usage: run-tests.sh [BUILD]
set -uo pipefail
build=$(realpath -m "${1:-build}")
cd "$(dirname "$0")/.." || exit 1
passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check NAME COMMAND...: one check that passes or fails as a whole.
check() {
  local name=$1
  shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "$name failed"
    failed=$((failed + 1))
  fi
}

ctest --test-dir "$build" -j "$(nproc)" --output-on-failure 2>&1 | tee "$work/ctest.log"
summary=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$work/ctest.log" | tail -1)
if [ -z "$summary" ]; then
  echo "ctest did not report a summary"
  failed=$((failed + 1))
else
  read -r bad total <<<"$summary"
  passed=$((passed + total - bad))
  failed=$((failed + bad))
fi

if [ -f ui/package.json ]; then
  # The node that scripts/setup.sh chose; npm and npx find it first on PATH.
  [ -x "$build/node-bin/node" ] && export PATH="$build/node-bin:$PATH"
  echo "== node $(node --version) at $(command -v node)"
  check "ui typecheck" npm --prefix ui run typecheck
  check "ui lint" npm --prefix ui run lint
  echo "== ui tests"
  vitest_status=0
  (cd ui && npx --no -- vitest run --reporter=default --reporter=json --outputFile="$work/vitest.json") ||
    vitest_status=$?
  # A report that is missing or unreadable counts as a failure, never as no tests.
  counts=$(node -e '
    const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    if (!Number.isInteger(r.numPassedTests) || !Number.isInteger(r.numFailedTests)) process.exit(1);
    console.log(r.numPassedTests, r.numFailedTests);
  ' "$work/vitest.json") || counts=""
  if [ -z "$counts" ]; then
    echo "vitest wrote no readable report"
    failed=$((failed + 1))
  else
    read -r ok bad <<<"$counts"
    # A file that fails to load fails the run without failing a test.
    if [ "$vitest_status" -ne 0 ] && [ "$bad" -eq 0 ]; then
      echo "vitest failed outside its tests"
      bad=1
    fi
    passed=$((passed + ok))
    failed=$((failed + bad))
  fi
fi

check "clang-format" make --no-print-directory -s format-check

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
