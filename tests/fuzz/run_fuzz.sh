#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time from a copy of its seed corpus.
set -euo pipefail
target=$1
seeds=$2
seconds=${TEMBRIN_FUZZ_SECONDS:-20}
corpus="$target.corpus"
mkdir -p "$corpus"
cp -n "$seeds"/* "$corpus"/
"$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 "$corpus"
