#!/usr/bin/env bash
# Game index speed.
# Corpus: 20,000 games from our seeded generator (tools/pgn_corpus) followed
# by pgn-extract's eco.pgn, in one file.
# Peer: pgn-extract reading (parsing and checking every move of) the same file.
# Figures: pgn-extract's reading time, `tavolin-cli index` on the file, the
# ratio; then the first page (1000 games) of move-order searches in an index
# of 200,000 games (the generated games ten times over).
# Goals: indexing no slower than pgn-extract reads the file (ratio <= 1.0);
# the first 1000 games of a move-order search in under 50 ms. Times are wall
# clock and CPU (user + system); the goals are judged on CPU time, which the
# other work of a shared machine disturbs least. pgn-extract and the
# indexing are each the best of BENCH_GAMES_RUNS (3) runs. The script fails
# only when the benchmark cannot run; a missed goal is reported.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
build=${1:-build/release}
games=${BENCH_GAMES_GAMES:-20000}
seed=${BENCH_GAMES_SEED:-20240607}
runs=${BENCH_GAMES_RUNS:-3}
cmake --build "$build" --target pgn_corpus tavolin-cli bench_games >/dev/null 2>&1
cli="$build/src/cli/tavolin-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find_pgn_extract
make_corpus "$build" "$games" "$seed"

best_of "" "$peer" -s -o /dev/null "$corpus"
pe_wall=$best_wall; pe_cpu=$best_cpu
printf 'pgn-extract reads the corpus:   %7.2f s wall %7.2f s cpu (best of %s)\n' \
  "$pe_wall" "$pe_cpu" "$runs"

best_of "" "$cli" index "$corpus"
ix_wall=$best_wall; ix_cpu=$best_cpu
indexed=$(awk -F: '/^Games indexed/ {gsub(/[ ,]/, "", $2); print $2}' "$work/best_out.txt")
printf 'tavolin-cli index:              %7.2f s wall %7.2f s cpu (%s games)\n' \
  "$ix_wall" "$ix_cpu" "$indexed"

# The 200,000-game index: the generated games ten times over.
big="$work/big.pgn"
for _ in $(seq 10); do cat "$work/generated.pgn" >>"$big"; done
timed "$cli" index "$big"
big_games=$(awk -F: '/^Games indexed/ {gsub(/[ ,]/, "", $2); print $2}' "$work/out.txt")
printf 'index of %s games:         %7.2f s wall %7.2f s cpu\n' "$big_games" "$wall" "$cpu"
"$build/src/games/bench_games" "$work/big.GM4" >"$work/search.txt"
echo "first page of move-order searches in that index (median of 7 runs):"
sed -n 's/^PAGE /  /p' "$work/search.txt"
slowest=$(awk '/^SLOWEST_CPU_MS/ {print $2}' "$work/search.txt")

awk -v pw="$pe_wall" -v pc="$pe_cpu" -v iw="$ix_wall" -v ic="$ix_cpu" -v s="$slowest" 'BEGIN {
  m = 0.01  # the resolution of the timer
  pw = pw > m ? pw : m; pc = pc > m ? pc : m
  printf "ratio index / pgn-extract:      %7.2fx wall %7.2fx cpu (goal <= 1.0x)\n", iw / pw, ic / pc
  printf "slowest first page:             %7.2f ms cpu (goal < 50 ms)\n", s
  printf "goal indexing no slower than pgn-extract reads: %s\n", (ic <= pc) ? "met" : "NOT met"
  printf "goal first 1000 games in under 50 ms:           %s\n", (s < 50) ? "met" : "NOT met"
}'
exit 0
