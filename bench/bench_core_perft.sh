#!/usr/bin/env bash
# Move generation speed: `tavolin-cli perft startpos 5` against stockfish's
# `go perft 5`, best wall time of several runs each, and the leaf rate.
set -euo pipefail
build=${1:-build/release}
cli="$build/src/cli/tavolin-cli"
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
depth=5
runs=5

[ -x "$cli" ] || { echo "missing $cli (build first)"; exit 1; }

# Best wall time in seconds of a command over $runs runs.
best_time() {
  local best="" start end t
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

sf_perft() { printf 'position startpos\ngo perft %s\nquit\n' "$depth" | "$stockfish"; }
sf_start() { printf 'quit\n' | "$stockfish"; }

leaves=$("$cli" perft startpos "$depth")
ours=$(best_time "$cli" perft startpos "$depth")
rate=$(awk -v n="$leaves" -v t="$ours" 'BEGIN { printf "%.1f", n / t / 1e6 }')
echo "tavolin-cli perft startpos $depth: $leaves leaves in ${ours}s = ${rate}M leaf nodes/s (goal >= 3M)"

if [ -x "$stockfish" ]; then
  theirs=$(best_time sf_perft)
  startup=$(best_time sf_start)
  echo "stockfish go perft $depth:          ${theirs}s (of which ${startup}s process start-up)"
  awk -v a="$ours" -v b="$theirs" -v s="$startup" 'BEGIN {
    printf "ratio tavolin-cli / stockfish:     %.2f (wall), %.2f (stockfish start-up excluded)\n",
      a / b, (b - s > 0.0005 ? a / (b - s) : 0) }'
else
  echo "stockfish not found: no ratio"
fi
# A missed goal is reported, not a failure of the benchmark.
awk -v r="$rate" 'BEGIN { printf "goal >= 3M leaf nodes/s: %s\n", (r >= 3.0 ? "met" : "NOT met") }'
