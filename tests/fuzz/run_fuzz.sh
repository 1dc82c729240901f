#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time from a copy of its seed corpus.
set -euo pipefail
target=$1
seeds=$2
seconds=${TEMBRIN_FUZZ_SECONDS:-20}
max_len=${TEMBRIN_FUZZ_MAX_LEN:-4096}
corpus="$target.corpus"
mkdir -p "$corpus"
# The corpus grows between runs; a seed already in it is kept as it is.
for seed in "$seeds"/*; do
  [ -e "$corpus/$(basename "$seed")" ] || cp "$seed" "$corpus"/
done
# Crashing inputs are kept beside the target, wherever the target's working folder is.
"$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$target-" "$corpus"
