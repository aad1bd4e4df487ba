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
# disturbs least; both ratios are printed.
set -euo pipefail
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

# Runs a command; sets wall and cpu (seconds) of the run. Its output is kept
# in out.txt and err.txt.
timed() {
  local TIMEFORMAT='%R %U %S' failed=0
  { time "$@" >"$work/out.txt" 2>"$work/err.txt" || failed=1; } 2>"$work/time.txt"
  if [ "$failed" = 1 ]; then
    echo "failed: $*" >&2
    cat "$work/err.txt" >&2
    exit 1
  fi
  read -r wall user sys <"$work/time.txt"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}')
}

status=0
if ! command -v pgn-extract >/dev/null && [ ! -x /usr/games/pgn-extract ]; then
  echo "pgn-extract not found: no peer figure"
  exit 1
fi
peer=$(command -v pgn-extract || echo /usr/games/pgn-extract)

best_wall=""; best_cpu=""
for run in 1 2 3; do
  timed "$peer" -s -o /dev/null "$corpus"
  if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN {exit !(a < b)}'; then
    best_cpu=$cpu; best_wall=$wall
  fi
done
pe_wall=$best_wall; pe_cpu=$best_cpu
printf 'pgn-extract reads the corpus:         %7.2f s wall %7.2f s cpu (best of 3)\n' "$pe_wall" "$pe_cpu"

timed "$cli" import "$work/bench.4MD" "$corpus"
im_wall=$wall; im_cpu=$cpu
positions=$(awk -F: '/^Positions added/ {gsub(/[ ,]/, "", $2); print $2}' "$work/out.txt")
errors=$(awk -F: '/^Errors/ {print $2}' "$work/out.txt" | sed 's/^ *//')
printf 'import into an empty ebook:           %7.2f s wall %7.2f s cpu (%s positions, errors: %s)\n' \
  "$im_wall" "$im_cpu" "$positions" "$errors"

timed "$cli" import "$work/bench.4MD" "$corpus"
re_wall=$wall; re_cpu=$cpu
printf 're-import into the filled ebook:       %7.2f s wall %7.2f s cpu\n' "$re_wall" "$re_cpu"

timed "$cli" export "$work/bench.4MD" "$work/export.pgn"
ex_wall=$wall; ex_cpu=$cpu
written=$(awk '/^Exported/ {gsub(/,/, "", $2); print $2}' "$work/out.txt")
printf 'export of the tree:                   %7.2f s wall %7.2f s cpu (%s positions)\n' \
  "$ex_wall" "$ex_cpu" "$written"

awk -v pw="$pe_wall" -v pc="$pe_cpu" -v iw="$im_wall" -v ic="$im_cpu" -v rw="$re_wall" \
    -v rc="$re_cpu" -v ew="$ex_wall" -v ec="$ex_cpu" -v n="$written" 'BEGIN {
  m = 0.01  # the resolution of the timer
  printf "ratio import / pgn-extract:           %7.1fx wall %7.1fx cpu (goal <= 10x)\n", iw / (pw > m ? pw : m), ic / (pc > m ? pc : m)
  printf "ratio re-import / pgn-extract:        %7.1fx wall %7.1fx cpu (goal <= 5x)\n", rw / (pw > m ? pw : m), rc / (pc > m ? pc : m)
  printf "export:                               %7.0f positions/s wall %7.0f positions/s cpu (goal >= 20,000)\n", n / (ew > m ? ew : m), n / (ec > m ? ec : m)
  ok = (ic <= 10 * pc) && (rc <= 5 * pc) && (n / (ec > m ? ec : m) >= 20000)
  printf "goals (judged on cpu time): %s\n", ok ? "met" : "NOT met"
  exit ok ? 0 : 1
}' || status=1

# The export must be PGN that pgn-extract reads without a complaint.
"$peer" -s -o /dev/null -l "$work/check.log" "$work/export.pgn" >/dev/null 2>&1 || true
if [ -s "$work/check.log" ]; then
  echo "pgn-extract complained about the export:"
  head -n 5 "$work/check.log"
  status=1
else
  echo "pgn-extract reads the export without a complaint"
fi
exit $status
