#!/bin/sh
# Runs one fuzz target for a while on its seeds: run_fuzzer.sh BINARY SEEDS WORK SECONDS
# New inputs it finds go to WORK/corpus, a crash's input to WORK/.
set -eu
binary=$1 seeds=$2 work=$3 seconds=$4
mkdir -p "$work/corpus"
exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$seeds"
