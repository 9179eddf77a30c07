#!/bin/sh
# Instruction counts per call of the stage table load and of pugixml's bare parse of the
# same bytes, from one callgrind run of the alternating ratio benchmark.
# Usage: bench/logic_data/callgrind.sh [build/release/bench/bench_logic_data]
set -e
BIN=${1:-build/release/bench/bench_logic_data}
OUT=$(mktemp /tmp/callgrind.logic.XXXXXX)
valgrind --tool=callgrind --callgrind-out-file="$OUT" --collect-atstart=no \
  --toggle-collect='*Measured*' "$BIN" --benchmark_filter=Ratio \
  --benchmark_min_time=0.05 >/dev/null 2>&1
# The caller lines ("< … (9x)") give the call count, the "*" line the inclusive cost.
callgrind_annotate --tree=caller --inclusive=yes "$OUT" | tr -d , | awk '
  / < / { if (match($0, /\(([0-9]+)x\)/)) calls = substr($0, RSTART + 1, RLENGTH - 3) }
  / \* / && /Measured[A-Za-z]+\(/ {
    match($0, /Measured[A-Za-z]+/); name = substr($0, RSTART, RLENGTH)
    per[name] = $1 / calls; printf "%s %.0f instructions per call (%d calls)\n", name, per[name], calls }
  END { if (per["MeasuredBareParse"] > 0)
          printf "instruction ratio %.3f\n", per["MeasuredStageSpecLoad"] / per["MeasuredBareParse"] }'
rm -f "$OUT"
