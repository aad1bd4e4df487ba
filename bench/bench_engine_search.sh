#!/usr/bin/env bash
# corvane's search speed: nodes per second over a fixed set of middlegame
# positions searched to a fixed depth, against Debian's stockfish (one
# thread, same hash size) on the same positions in the same run; then the
# node counts and the effective branching factor of corvane's default search
# and of its search with the Reductions option on.
set -euo pipefail
build=${1:-build/release}
corvane=$build/src/engine/corvane
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
corvane_depth=${CORVANE_BENCH_DEPTH:-9}
stockfish_depth=${STOCKFISH_BENCH_DEPTH:-16}
[ -x "$corvane" ] || { echo "no corvane in $build"; exit 1; }
[ -x "$stockfish" ] || { echo "no stockfish"; exit 1; }

positions=(
  "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQK2R w KQ - 0 7"
  "r2q1rk1/pp1nbppp/2p1pn2/3p1b2/2PP4/1PN1PN2/P3BPPP/R1BQ1RK1 w - - 0 9"
  "r1bqr1k1/pp3pbp/2np1np1/2p1p3/2P1P3/2NP1NP1/PP3PBP/R1BQR1K1 w - - 0 10"
  "r3kb1r/pp1n1ppp/2p1pn2/q4b2/2BP4/2N1PN2/PP3PPP/R1BQ1RK1 w kq - 0 9"
  "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12"
  "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PNP1/PB3PBP/R2Q1RK1 w - - 0 11"
  "r4rk1/1ppqbppp/p1npbn2/4p3/4P3/1NNPB3/PPPQBPPP/R4RK1 w - - 0 11"
  "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/3PP3/2P2N1P/PPBN1PP1/R1BQR1K1 w - - 0 13"
)

# Runs one UCI engine over the positions, one search at a time (a command
# sent during a search would end it), and prints the output. engine_options:
# setoption lines sent first; before_each: a line sent before each position.
search_all() {
  local depth=$1; shift
  coproc ENGINE { exec "$@" 2>/dev/null; }
  local line
  echo uci >&"${ENGINE[1]}"
  for option in "${engine_options[@]}"; do echo "$option" >&"${ENGINE[1]}"; done
  for fen in "${positions[@]}"; do
    [ -n "${before_each:-}" ] && echo "$before_each" >&"${ENGINE[1]}"
    echo "position fen $fen" >&"${ENGINE[1]}"
    echo "go depth $depth" >&"${ENGINE[1]}"
    while IFS= read -r line <&"${ENGINE[0]}"; do
      echo "$line"
      [[ $line == bestmove* ]] && break
    done
  done
  # CPU seconds the engine used (the machine may be shared, so wall-clock
  # rates alone would understate the speed).
  local ticks
  ticks=$(awk '{ print $14 + $15 }' "/proc/$ENGINE_PID/stat" 2>/dev/null || echo 0)
  echo "cputicks $ticks $(getconf CLK_TCK)"
  echo quit >&"${ENGINE[1]}"
  wait "$ENGINE_PID" 2>/dev/null || true
}

# Sums nodes and milliseconds of the final figures of every search; the
# arguments are extra setoption lines.
run_corvane() {
  engine_options=("$@")
  search_all "$corvane_depth" "$corvane" | awk '
    /^info nps / { nps = $3; nodes = $5; list = list " " nodes; if (nps > 0) { n += nodes; ms += nodes * 1000 / nps } }
    /^bestmove/ { moves++ }
    /^cputicks/ { cpu = $2 * 1000 / $3 }
    END { printf "%d %d %d %d%s\n", n, ms, moves, cpu, list }'
}

run_stockfish() {
  engine_options=("setoption name Threads value 1" "setoption name Hash value 32")
  search_all "$stockfish_depth" "$stockfish" | awk '
    /^info depth/ {
      for (i = 1; i < NF; i++) { if ($i == "nodes") last_nodes = $(i + 1); if ($i == "time") last_ms = $(i + 1) }
    }
    /^bestmove/ { n += last_nodes; ms += last_ms; moves++ }
    /^cputicks/ { cpu = $2 * 1000 / $3 }
    END { printf "%d %d %d %d\n", n, ms, moves, cpu }'
}

# c_each: the node count of every search, in order; the same build gives the
# same counts, so they show whether a change altered the search.
read -r c_nodes c_ms c_moves c_cpu c_each < <(run_corvane)
read -r s_nodes s_ms s_moves s_cpu < <(run_stockfish)
[ "$c_moves" -eq "${#positions[@]}" ] || { echo "corvane answered $c_moves of ${#positions[@]} searches"; exit 1; }
[ "$s_moves" -eq "${#positions[@]}" ] || { echo "stockfish answered $s_moves of ${#positions[@]} searches"; exit 1; }
rate() { echo $(( $1 * 1000 / ($2 > 0 ? $2 : 1) )); }
c_nps=$(rate "$c_nodes" "$c_ms"); s_nps=$(rate "$s_nodes" "$s_ms")
c_cps=$(rate "$c_nodes" "$c_cpu"); s_cps=$(rate "$s_nodes" "$s_cpu")
printf "positions: %d middlegame positions, one thread each\n" "${#positions[@]}"
printf "%-20s %12s %9s %9s %14s %14s\n" "" nodes "wall s" "cpu s" "nodes/s wall" "nodes/s cpu"
printf "%-20s %12d %9.2f %9.2f %14d %14d\n" "corvane depth $corvane_depth" "$c_nodes" \
  "$(echo "$c_ms / 1000" | bc -l)" "$(echo "$c_cpu / 1000" | bc -l)" "$c_nps" "$c_cps"
printf "%-20s %12d %9.2f %9.2f %14d %14d\n" "stockfish depth $stockfish_depth" "$s_nodes" \
  "$(echo "$s_ms / 1000" | bc -l)" "$(echo "$s_cpu / 1000" | bc -l)" "$s_nps" "$s_cps"
printf "corvane nodes per position at depth %d: %s\n" "$corvane_depth" "$c_each"
printf "ratio corvane/stockfish (cpu): %.2f   goal: corvane >= 1500000 nodes/s\n" \
  "$(echo "$c_cps / $s_cps" | bc -l)"

# Effective branching factor: (nodes to depth D / nodes to depth D-2)^(1/2)
# summed over the positions, each search from an empty hash table.
ebf() {
  engine_options=("$@")
  local before_each="setoption name Clear Hash"
  {
    search_all $((corvane_depth - 2)) "$corvane"
    search_all "$corvane_depth" "$corvane"
  } | awk -v n="${#positions[@]}" '
    /^info nps / { k++; if (k <= n) a += $5; else b += $5 }
    END { printf "%.2f\n", sqrt(b / a) }'
}
reductions="setoption name Reductions value true"
read -r r_nodes r_ms r_moves r_cpu r_each < <(run_corvane "$reductions")
[ "$r_moves" -eq "${#positions[@]}" ] || { echo "corvane answered $r_moves of ${#positions[@]} searches"; exit 1; }
printf "corvane Reductions on, nodes per position at depth %d: %s (total %d)\n" "$corvane_depth" "$r_each" "$r_nodes"
printf "effective branching factor, depth %d to %d: default %s, Reductions on %s\n" \
  $((corvane_depth - 2)) "$corvane_depth" "$(ebf)" "$(ebf "$reductions")"
