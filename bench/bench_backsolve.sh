#!/usr/bin/env bash
# Backsolving speed.
# Ebooks: imported (tavolin-cli import) from our seeded generator's games
# (tools/pgn_corpus): 20,000 games for the large one, 70 for the small one.
# Peer: reading every record of the same ebook once (every column of every
# row of tMainPosition), timed in the same run by the same driver.
# Figures: the read, the first backsolve of the imported ebook (every record
# changes), a second one (nothing changes), positions per second, the ratios.
# Each is the best of BENCH_BACKSOLVE_RUNS (3) runs, each run on a fresh copy
# of the imported ebook. Times are wall clock and processor time; the goals
# are judged on processor time, which the other work of a shared machine
# disturbs least.
# Goals: a backsolve costs at most 2x reading the records once; a 4,000
# position ebook is backsolved in under 100 ms. A missed goal is reported;
# the script fails only when the benchmark cannot run.
set -euo pipefail
build=${1:-build/release}
games=${BENCH_BACKSOLVE_GAMES:-20000}
seed=${BENCH_BACKSOLVE_SEED:-20240607}
runs=${BENCH_BACKSOLVE_RUNS:-3}
cmake --build "$build" --target pgn_corpus tavolin-cli bench_backsolve >/dev/null 2>&1
cli="$build/src/cli/tavolin-cli"
driver="$build/src/store/bench_backsolve"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Imports `games` generated games into $work/<name>.4MD.
make_ebook() {
  local name=$1 count=$2
  "$build/src/pgn/pgn_corpus" --games "$count" --seed "$seed" --out "$work/$name.pgn"
  "$cli" import "$work/$name.4MD" "$work/$name.pgn" >/dev/null
}

# Runs the driver on fresh copies; keeps the figures of each kind from the
# run where that kind took the least processor time. Prints lines
# "<KIND> <wall> <cpu>" and the counts.
best_of() {
  local name=$1
  for _ in $(seq "$runs"); do
    cp "$work/$name.4MD" "$work/run.4MD"
    rm -f "$work/run.4MD-journal"
    "$driver" "$work/run.4MD"
  done | awk '
    /_S / { if (!($1 in cpu) || $3 < cpu[$1]) { cpu[$1] = $3; wall[$1] = $2 } ; next }
    { other[$1] = $2 }
    END {
      for (k in cpu) print k, wall[k], cpu[k]
      for (k in other) print k, other[k]
    }'
}

figure() { awk -v k="$1" -v f="$2" '$1 == k {print $f}' <<<"$3"; }

make_ebook large "$games"
make_ebook small 70
large=$(best_of large)
small=$(best_of small)

rows=$(figure ROWS 2 "$large")
echo "ebook: $games generated games (seed $seed), $(printf "%'d" "$rows") positions"
for kind in READ FIRST SECOND; do
  label=$(case $kind in
    READ) echo "reading every record once:        " ;;
    FIRST) echo "backsolve, first (all change):    " ;;
    SECOND) echo "backsolve, again (nothing changes):" ;;
  esac)
  printf '%s %7.2f s wall %7.2f s cpu (best of %s)\n' "$label" \
    "$(figure "${kind}_S" 2 "$large")" "$(figure "${kind}_S" 3 "$large")" "$runs"
done
echo "first backsolve: $(figure FIRST_VISITED 2 "$large") positions visited," \
  "$(figure FIRST_CHANGED 2 "$large") changed, $(figure FIRST_CYCLES 2 "$large") cycles found"
small_rows=$(figure ROWS 2 "$small")
printf 'small ebook (70 games, %s positions): first backsolve %.1f ms wall %.1f ms cpu, again %.1f ms wall %.1f ms cpu\n' \
  "$small_rows" "$(awk -v s="$(figure FIRST_S 2 "$small")" 'BEGIN {print s * 1000}')" \
  "$(awk -v s="$(figure FIRST_S 3 "$small")" 'BEGIN {print s * 1000}')" \
  "$(awk -v s="$(figure SECOND_S 2 "$small")" 'BEGIN {print s * 1000}')" \
  "$(awk -v s="$(figure SECOND_S 3 "$small")" 'BEGIN {print s * 1000}')"

awk -v n="$rows" -v rc="$(figure READ_S 3 "$large")" -v fc="$(figure FIRST_S 3 "$large")" \
    -v sc="$(figure SECOND_S 3 "$large")" -v sn="$small_rows" \
    -v smallf="$(figure FIRST_S 3 "$small")" -v smalls="$(figure SECOND_S 3 "$small")" 'BEGIN {
  m = 0.001  # the resolution of the timer
  rc = rc > m ? rc : m; fc = fc > m ? fc : m; sc = sc > m ? sc : m
  printf "backsolve: %.0f positions/s cpu first, %.0f positions/s cpu again; reading: %.0f records/s cpu\n", n / fc, n / sc, n / rc
  printf "ratio backsolve / reading once:       %5.1fx first, %5.1fx again (goal <= 2x)\n", fc / rc, sc / rc
  printf "goal backsolve within 2x reading once:  %s first, %s again\n", (fc <= 2 * rc) ? "met" : "NOT met", (sc <= 2 * rc) ? "met" : "NOT met"
  printf "goal %d-position ebook under 100 ms:   %s\n", sn, (smallf < 0.1 && smalls < 0.1) ? "met" : "NOT met"
}'
exit 0
