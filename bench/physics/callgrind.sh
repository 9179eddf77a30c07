#!/bin/sh
# Instruction counts of the measured functions of bench_physics (one callgrind run).
# Usage: bench/physics/callgrind.sh [build/release/bench/bench_physics] [filter]
set -e
BIN=${1:-build/release/bench/bench_physics}
FILTER=${2:-.}
OUT=$(mktemp /tmp/callgrind.physics.XXXXXX)
valgrind --tool=callgrind --callgrind-out-file="$OUT" --collect-atstart=no \
  --toggle-collect='*Measured*' "$BIN" --benchmark_filter="$FILTER" >/dev/null 2>&1
callgrind_annotate --inclusive=yes "$OUT" | grep -E 'Measured[A-Za-z]+\(' |
  sed -E 's/^ *([0-9,]+).*(Measured[A-Za-z]+).*/\2 \1/'
rm -f "$OUT"
