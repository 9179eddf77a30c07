#!/bin/sh
# Instruction counts of the stage table load and of pugixml's bare parse of the same
# bytes, from one callgrind run of the alternating ratio benchmark (both run equally often).
# Usage: bench/logic_data/callgrind.sh [build/release/bench/bench_logic_data]
set -e
BIN=${1:-build/release/bench/bench_logic_data}
OUT=$(mktemp /tmp/callgrind.logic.XXXXXX)
valgrind --tool=callgrind --callgrind-out-file="$OUT" --collect-atstart=no \
  --toggle-collect='*Measured*' "$BIN" --benchmark_filter=Ratio \
  --benchmark_min_time=0.05 >/dev/null 2>&1
callgrind_annotate --tree=caller --inclusive=yes "$OUT" |
  grep -E '^ *[0-9,]+ .*\* .*Measured[A-Za-z]+\(' |
  sed -E 's/^ *([0-9,]+).*(Measured[A-Za-z]+).*/\2 \1/' | tr -d , |
  awk '{ total[$1] = $2 } END {
         for (k in total) printf "%s %.0f\n", k, total[k]
         if (total["MeasuredBareParse"] > 0)
           printf "instruction ratio %.3f\n", total["MeasuredStageSpecLoad"] / total["MeasuredBareParse"] }'
rm -f "$OUT"
