# Timing and corpus helpers of the benchmark scripts (sourced, not run). The caller sets
# `work` (a scratch folder) and `runs` (runs per best_of).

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

# Best (lowest cpu) of $runs runs of a command; `prepare`, when given, runs
# untimed before each run. Sets best_wall and best_cpu, and keeps the output
# of the best run in best_out.txt.
best_of() {
  local prepare=$1
  shift
  best_wall=""
  best_cpu=""
  for _ in $(seq "$runs"); do
    [ -n "$prepare" ] && $prepare
    timed "$@"
    if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN {exit !(a < b)}'; then
      best_cpu=$cpu
      best_wall=$wall
      cp "$work/out.txt" "$work/best_out.txt"
    fi
  done
}

# Sets `peer` to pgn-extract, the peer of the PGN benchmarks; ends the
# script when it is not installed.
find_pgn_extract() {
  if ! command -v pgn-extract >/dev/null && [ ! -x /usr/games/pgn-extract ]; then
    echo "pgn-extract not found: no peer figure"
    exit 1
  fi
  peer=$(command -v pgn-extract || echo /usr/games/pgn-extract)
}

# The corpus of the PGN benchmarks: `games` games of our seeded generator
# (in $work/generated.pgn) followed by pgn-extract's eco.pgn, in $work/corpus.pgn.
make_corpus() {
  local build=$1 games=$2 seed=$3 eco=/usr/share/pgn-extract/eco.pgn
  corpus="$work/corpus.pgn"
  "$build/src/pgn/pgn_corpus" --games "$games" --seed "$seed" --out "$work/generated.pgn"
  cp "$work/generated.pgn" "$corpus"
  if [ -f "$eco" ]; then
    printf '\n' >>"$corpus"
    cat "$eco" >>"$corpus"
  fi
  echo "corpus: $games generated games (seed $seed) + ${eco}: $(du -h "$corpus" | cut -f1)"
}
