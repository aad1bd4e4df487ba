#!/usr/bin/env bash
# PGN import and export speed.
# Corpus: games from our seeded generator (tools/pgn_corpus, 20,000 by
# default) followed by every PGN file that installed Debian packages ship.
# Peer: pgn-extract reading (parsing and checking every move of) the corpus.
# Figures: pgn-extract's reading time, our import into an empty ebook, our
# re-import into the filled ebook, the ratios, and export positions/s.
# Goals: import within 10x pgn-extract, re-import within 5x, export at least
# 20,000 positions per second. Times are wall clock and CPU (user + system);
# the goals are judged on CPU time, which the other work of a shared machine
# disturbs least; both ratios are printed. pgn-extract, the import and the
# re-import are each the best of BENCH_PGN_RUNS (3) runs. The script fails only when the benchmark cannot
# run or the export is not valid PGN; a missed goal is reported.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
build=${1:-build/release}
games=${BENCH_PGN_GAMES:-20000}
seed=${BENCH_PGN_SEED:-20240607}
cmake --build "$build" --target pgn_corpus tavolin-cli >/dev/null 2>&1
cli="$build/src/cli/tavolin-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus="$work/corpus.pgn"

"$build/src/pgn/pgn_corpus" --games "$games" --seed "$seed" --out "$corpus"
shipped=()
while IFS= read -r f; do
  [ -f "$f" ] || continue
  shipped+=("$f")
  case "$f" in
    *.gz) zcat "$f" >>"$corpus" ;;
    *) cat "$f" >>"$corpus" ;;
  esac
  printf '\n' >>"$corpus"
done < <(dpkg-query -S '*.pgn' '*.pgn.gz' 2>/dev/null | sed 's/^[^:]*: //' | sort -u)
total_games=$(grep -c '^\[Event \|^\[ECO ' "$corpus" || true)
echo "corpus: $games generated games (seed $seed) + ${#shipped[@]} shipped file(s): ${shipped[*]:-none}"
echo "        $(du -h "$corpus" | cut -f1), about $total_games games"

status=0
if ! command -v pgn-extract >/dev/null && [ ! -x /usr/games/pgn-extract ]; then
  echo "pgn-extract not found: no peer figure"
  exit 1
fi
peer=$(command -v pgn-extract || echo /usr/games/pgn-extract)
runs=${BENCH_PGN_RUNS:-3}

best_of "" "$peer" -s -o /dev/null "$corpus"
pe_wall=$best_wall; pe_cpu=$best_cpu
printf 'pgn-extract reads the corpus:         %7.2f s wall %7.2f s cpu (best of %s)\n' \
  "$pe_wall" "$pe_cpu" "$runs"

# Every import starts from an empty ebook, every re-import from the ebook
# one import made.
fresh_ebook() { rm -f "$work/bench.4MD" "$work/bench.4MD-journal"; }
best_of fresh_ebook "$cli" import "$work/bench.4MD" "$corpus"
im_wall=$best_wall; im_cpu=$best_cpu
positions=$(awk -F: '/^Positions added/ {gsub(/[ ,]/, "", $2); print $2}' "$work/best_out.txt")
errors=$(awk -F: '/^Errors/ {print $2}' "$work/best_out.txt" | sed 's/^ *//')
printf 'import into an empty ebook:           %7.2f s wall %7.2f s cpu (%s positions, errors: %s)\n' \
  "$im_wall" "$im_cpu" "$positions" "$errors"

cp "$work/bench.4MD" "$work/filled.4MD"
filled_ebook() { cp "$work/filled.4MD" "$work/bench.4MD"; }
best_of filled_ebook "$cli" import "$work/bench.4MD" "$corpus"
re_wall=$best_wall; re_cpu=$best_cpu
printf 're-import into the filled ebook:       %7.2f s wall %7.2f s cpu\n' "$re_wall" "$re_cpu"

timed "$cli" export "$work/filled.4MD" "$work/export.pgn"
ex_wall=$wall; ex_cpu=$cpu
written=$(awk '/^Exported/ {gsub(/,/, "", $2); print $2}' "$work/out.txt")
printf 'export of the tree:                   %7.2f s wall %7.2f s cpu (%s positions)\n' \
  "$ex_wall" "$ex_cpu" "$written"

awk -v pw="$pe_wall" -v pc="$pe_cpu" -v iw="$im_wall" -v ic="$im_cpu" -v rw="$re_wall" \
    -v rc="$re_cpu" -v ew="$ex_wall" -v ec="$ex_cpu" -v n="$written" 'BEGIN {
  m = 0.01  # the resolution of the timer
  pw = pw > m ? pw : m; pc = pc > m ? pc : m; ew = ew > m ? ew : m; ec = ec > m ? ec : m
  printf "ratio import / pgn-extract:           %7.1fx wall %7.1fx cpu (goal <= 10x)\n", iw / pw, ic / pc
  printf "ratio re-import / pgn-extract:        %7.1fx wall %7.1fx cpu (goal <= 5x)\n", rw / pw, rc / pc
  printf "export:                               %7.0f positions/s wall %7.0f positions/s cpu (goal >= 20,000)\n", n / ew, n / ec
  # The goals are judged on cpu time.
  printf "goal import within 10x pgn-extract:      %s\n", (ic <= 10 * pc) ? "met" : "NOT met"
  printf "goal re-import within 5x pgn-extract:    %s\n", (rc <= 5 * pc) ? "met" : "NOT met"
  printf "goal export >= 20,000 positions/s:       %s\n", (n / ec >= 20000) ? "met" : "NOT met"
}'

# The export must be PGN that pgn-extract reads without a complaint: a
# complaint is a fault, not a missed speed goal.
"$peer" -s -o /dev/null -l "$work/check.log" "$work/export.pgn" >/dev/null 2>&1 || true
if [ -s "$work/check.log" ]; then
  echo "pgn-extract complained about the export:"
  head -n 5 "$work/check.log"
  status=1
else
  echo "pgn-extract reads the export without a complaint"
fi
exit $status
