#!/usr/bin/env bash
# corvane's perft 6 from the starting position (make and take back at every
# leaf) against stockfish's "go perft 6" (which counts the last ply in bulk).
set -uo pipefail
build=${1:-build/release}
corvane=$(realpath -m "$build/src/engine/corvane")
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
expected=119060324
depth=6

if [ ! -x "$corvane" ]; then
  echo "corvane not built at $corvane"
  exit 1
fi

# Runs one engine on "go perft" and prints "<nodes> <cpu seconds>". The
# engine reads its input while it counts, so "quit" is sent only after the
# total. CPU time (user + system) keeps the figure steady on a machine shared
# with builds.
run_perft() {
  local program=$1 dir line nodes="" ticks
  dir=$(mktemp -d)
  coproc ENGINE { cd "$dir" && exec "$program" 2>/dev/null; }
  printf 'uci\nposition startpos\ngo perft %d\n' "$depth" >&"${ENGINE[1]}"
  while IFS= read -r line <&"${ENGINE[0]}"; do
    if [[ $line == "Nodes searched: "* ]]; then
      nodes=${line#Nodes searched: }
      nodes=${nodes%% *}
      break
    fi
  done
  ticks=$(awk '{ print $14 + $15 }' "/proc/$ENGINE_PID/stat" 2>/dev/null || echo 0)
  echo quit >&"${ENGINE[1]}"
  wait "$ENGINE_PID" 2>/dev/null || true
  rm -rf "$dir"
  awk -v n="${nodes:-0}" -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%s %.3f\n", n, t / hz }'
}

read -r c_nodes c_secs < <(run_perft "$corvane")
c_rate=$(awk -v n="$c_nodes" -v s="$c_secs" 'BEGIN { printf "%.1f", n / s / 1e6 }')
printf 'corvane   perft %d: %d leaves in %s s CPU = %s M leaves/s (make/unmake at every leaf)\n' \
  "$depth" "$c_nodes" "$c_secs" "$c_rate"
status=0
if [ "$c_nodes" != "$expected" ]; then
  echo "corvane counted $c_nodes leaves, expected $expected"
  status=1
fi
if awk -v r="$c_rate" 'BEGIN { exit !(r >= 20) }'; then
  echo "goal >= 20 M leaves/s: met"
else
  echo "goal >= 20 M leaves/s: NOT met"
fi

if [ -x "$stockfish" ]; then
  read -r s_nodes s_secs < <(run_perft "$stockfish")
  s_rate=$(awk -v n="$s_nodes" -v s="$s_secs" 'BEGIN { printf "%.1f", n / s / 1e6 }')
  printf 'stockfish perft %d: %d leaves in %s s CPU = %s M leaves/s (bulk counting at the last ply)\n' \
    "$depth" "$s_nodes" "$s_secs" "$s_rate"
  awk -v a="$c_rate" -v b="$s_rate" 'BEGIN { printf "ratio corvane/stockfish: %.2f\n", a / b }'
else
  echo "stockfish not found: no comparison"
fi
exit $status
