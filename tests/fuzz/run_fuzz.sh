#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for a bounded time from its seed corpus.
set -euo pipefail
clangxx=$1
source=$2
out=$3
name=$(basename "$source" .cpp)
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${TEMBRIN_FUZZ_SECONDS:-20}
mkdir -p "$out"
sources=$(sed -n 's|^// sources: ||p' "$source")
srcs=()
for s in $sources; do srcs+=("$root/$s"); done
"$clangxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" -DTEMBRIN_VERSION=\"fuzz\" "$source" "${srcs[@]}" -o "$out/$name"
corpus="$out/$name.corpus"
mkdir -p "$corpus"
seeds="$root/tests/fuzz/seeds/${name%_fuzz}"
[ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
"$out/$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 "$corpus"
