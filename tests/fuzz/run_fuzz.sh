#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time from a copy of its seed corpus.
set -euo pipefail
target=$1
seeds=$2
seconds=${TEMBRIN_FUZZ_SECONDS:-20}
corpus="$target.corpus"
mkdir -p "$corpus"
# The corpus grows between runs; a seed already in it is kept as it is.
for seed in "$seeds"/*; do
  [ -e "$corpus/$(basename "$seed")" ] || cp "$seed" "$corpus"/
done
"$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 "$corpus"
