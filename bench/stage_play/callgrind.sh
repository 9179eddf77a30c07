#!/bin/sh
# Instructions of every shipped stage's hint run under callgrind: Engine::Frame (the whole
# game frame, no drawing) against b2World::Step inside it, per stage.
# Usage: bench/stage_play/callgrind.sh [build/release/bench/bench_stage_play]
set -e
BIN=${1:-build/release/bench/bench_stage_play}
DIR=$(mktemp -d /tmp/callgrind.stage.XXXXXX)
valgrind --tool=callgrind --callgrind-out-file="$DIR/out" --collect-atstart=no \
  "$BIN" --callgrind >"$DIR/log" 2>&1
printf '%-8s %16s %16s %8s\n' stage frame_Ir b2step_Ir x_b2step
for f in "$DIR"/out.*; do
  stage=$(sed -n 's/^desc: Trigger: Client Request: stage \([0-9]*\).*/\1/p' "$f")
  [ -n "$stage" ] || continue
  total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$f")
  step=$(callgrind_annotate --inclusive=yes "$f" 2>/dev/null |
    grep -E 'b2World::Step\(' | head -1 | sed -E 's/^ *([0-9,]+).*/\1/' | tr -d ,)
  printf '%-8s %16s %16s %8s\n' "$stage" "$total" "${step:-0}" \
    "$(awk -v a="$total" -v b="${step:-0}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')"
done | sort -n
rm -rf "$DIR"
