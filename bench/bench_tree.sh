#!/usr/bin/env bash
# Game tree speed.
# Corpus: 20,000 games from our seeded generator (tools/pgn_corpus) followed
# by pgn-extract's eco.pgn, in one file (the eco lines have no result, so
# they are read but not counted).
# Peer: pgn-extract reading (parsing and checking every move of) the same
# file.
# Figures: games per second of pgn-extract and of `tavolin-cli mktree` on
# the corpus (40 plies), the ratio; the gap report (`tavolin-cli gaps`, both
# sides) over a 4,000-position ebook (the first 70 games of the corpus,
# imported whole) against that tree; the statistics of 30 candidates looked
# up one by one, as the ebook window does for each position.
# Goals: mktree within 4x of pgn-extract reading the input; the gap report
# in under 1 s; the 30 lookups in under 2 ms. Times are wall clock and
# processor time (user + system); the goals are judged on processor time,
# which the other work of a shared machine disturbs least. pgn-extract and
# mktree are each the best of BENCH_TREE_RUNS (3) runs. The script fails
# only when the benchmark cannot run; a missed goal is reported.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
build=${1:-build/release}
games=${BENCH_TREE_GAMES:-20000}
seed=${BENCH_TREE_SEED:-20240607}
runs=${BENCH_TREE_RUNS:-3}
cmake --build "$build" --target pgn_corpus tavolin-cli bench_tree >/dev/null 2>&1
cli="$build/src/cli/tavolin-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find_pgn_extract
make_corpus "$build" "$games" "$seed"

best_of "" "$peer" -s -o /dev/null "$corpus"
pe_wall=$best_wall; pe_cpu=$best_cpu
printf 'pgn-extract reads the corpus:   %7.2f s wall %7.2f s cpu\n' "$pe_wall" "$pe_cpu"

remove_tree() { rm -f "$work/tree.GMT"; }
best_of remove_tree "$cli" mktree "$work/tree.GMT" "$corpus"
mk_wall=$best_wall; mk_cpu=$best_cpu
positions=$(awk -F: '/^Positions/ {gsub(/[ ,]/, "", $2); print $2}' "$work/best_out.txt")
counted=$(awk '/^Games counted/ {gsub(/,/, "", $3); print $3}' "$work/best_out.txt")
read_games=$(awk '/^Games counted/ {gsub(/,/, "", $5); print $5}' "$work/best_out.txt")
printf 'tavolin-cli mktree:             %7.2f s wall %7.2f s cpu (%s games read, %s counted, %s positions)\n' \
  "$mk_wall" "$mk_cpu" "$read_games" "$counted" "$positions"
remove_tree
timed "$cli" mktree "$work/tree.GMT" "$corpus"

"$build/src/pgn/pgn_corpus" --games 70 --seed "$seed" --out "$work/small.pgn"
"$cli" import "$work/small.4MD" "$work/small.pgn" >/dev/null
ebook_positions=$("$cli" ebook info "$work/small.4MD" | awk -F: '/^positions/ {gsub(/[ ,]/, "", $2); print $2}')
timed "$cli" gaps "$work/small.4MD" --tree "$work/tree.GMT" --side white --min-games 5
gw_wall=$wall; gw_cpu=$cpu
white_gaps=$(awk '/ gaps? in / {print $1}' "$work/out.txt")
timed "$cli" gaps "$work/small.4MD" --tree "$work/tree.GMT" --side black --min-games 5
gb_wall=$wall; gb_cpu=$cpu
black_gaps=$(awk '/ gaps? in / {print $1}' "$work/out.txt")
printf 'gaps, White, %s positions:    %7.2f s wall %7.2f s cpu (%s gaps)\n' \
  "$ebook_positions" "$gw_wall" "$gw_cpu" "$white_gaps"
printf 'gaps, Black, %s positions:    %7.2f s wall %7.2f s cpu (%s gaps)\n' \
  "$ebook_positions" "$gb_wall" "$gb_cpu" "$black_gaps"

"$build/src/games/bench_tree" "$work/tree.GMT" >"$work/lookup.txt"
read -r _ first_cpu first_wall < <(grep '^FIRST_MS' "$work/lookup.txt")
read -r _ median_cpu median_wall < <(grep '^MEDIAN_MS' "$work/lookup.txt")
printf 'statistics of 30 candidates:    %7.3f ms cpu %7.3f ms wall (median of 101; first %.3f ms cpu)\n' \
  "$median_cpu" "$median_wall" "$first_cpu"

awk -v pw="$pe_wall" -v pc="$pe_cpu" -v mw="$mk_wall" -v mc="$mk_cpu" -v n="$read_games" \
  -v gw="$gw_cpu" -v gb="$gb_cpu" -v l="$median_cpu" 'BEGIN {
  m = 0.01  # the resolution of the timer
  pw = pw > m ? pw : m; pc = pc > m ? pc : m; mw = mw > m ? mw : m; mc = mc > m ? mc : m
  printf "games per second (cpu):         pgn-extract %.0f, mktree %.0f\n", n / pc, n / mc
  printf "ratio mktree / pgn-extract:     %7.2fx wall %7.2fx cpu (goal <= 4x)\n", mw / pw, mc / pc
  g = gw > gb ? gw : gb
  printf "goal mktree within 4x of pgn-extract reading: %s\n", (mc <= 4 * pc) ? "met" : "NOT met"
  printf "goal gap report under 1 s:                    %s\n", (g < 1) ? "met" : "NOT met"
  printf "goal 30 statistics under 2 ms:                %s\n", (l < 2) ? "met" : "NOT met"
}'
exit 0
