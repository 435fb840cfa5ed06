#!/bin/sh
# Runs one libFuzzer target for a bounded time over a copy of its seed corpus. Any crash, leak,
# sanitizer report, slow input (over 10 s) or memory blow-up (over 2 GB) ends the run with a
# non-zero exit code and leaves the input in <work folder>/artifacts.
# Usage: run-fuzzer.sh <fuzzer> <seed folder> <dictionary> <seconds> <work folder>
set -eu
fuzzer=$1 seeds=$2 dictionary=$3 seconds=$4 work=$5

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$seeds"/* "$work/corpus/"

# A small quarantine and no fill of fresh memory: the targets allocate many short-lived strings,
# and the defaults spend most of the run faulting in memory pages.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:max_malloc_fill_size=0}"

exec "$fuzzer" \
    -max_total_time="$seconds" \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -max_len=16384 \
    -dict="$dictionary" \
    -artifact_prefix="$work/artifacts/" \
    -print_final_stats=1 \
    "$work/corpus"
