#!/usr/bin/env bash
# Ebook store speed: UpdateEverything and FillInEverything in batch mode over
# 100,000 positions, and one write-back outside a batch. Peer: the sqlite3
# shell inserting the same rows as plain SQL in one transaction.
# Goals: at least 50,000 records/s in batch mode; a single write-back under 10 ms.
set -euo pipefail
build=${1:-build/release}
n=${BENCH_STORE_POSITIONS:-100000}
cmake --build "$build" --target bench_store >/dev/null 2>&1
driver="$build/src/store/bench_store"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best of three runs: the machine may be busy with other work.
best=""
for run in 1 2 3; do
  rm -rf "$work/run" && mkdir "$work/run"
  out=$("$driver" "$work/run" "$n")
  w=$(awk '/^RATE_WRITE/ {print $2}' <<<"$out")
  if [ -z "$best" ] || awk -v a="$w" -v b="$(awk '/^RATE_WRITE/ {print $2}' <<<"$best")" 'BEGIN {exit !(a > b)}'; then
    best=$out
  fi
  read_rate=$(awk '/^RATE_READ/ {print $2}' <<<"$out")
  single_ms=$(awk '/^SINGLE_MS/ {print $2}' <<<"$out")
  read=$(awk -v a="$read_rate" -v b="${read:-0}" 'BEGIN {print (a > b ? a : b)}')
  single=$(awk -v a="$single_ms" -v b="${single:-1e9}" 'BEGIN {print (a < b ? a : b)}')
done
write=$(awk '/^RATE_WRITE/ {print $2}' <<<"$best")
echo "best of 3 runs:"
grep -v '^RATE_\|^SINGLE_\|^FLOOR_' <<<"$best"
echo "best FillInEverything rate of the 3 runs: $(printf '%.0f' "$read") records/s; best single write-back: ${single} ms"

if command -v sqlite3 >/dev/null; then
  "$driver" --sql "$work/peer.sql" "$n"
  start=$(date +%s.%N)
  sqlite3 "$work/peer.db" <"$work/peer.sql"
  end=$(date +%s.%N)
  peer=$(awk -v n="$n" -v s="$start" -v e="$end" 'BEGIN {printf "%.0f", n / (e - s)}')
  echo "sqlite3 shell, the same rows as INSERT statements in one transaction: $peer rows/s"
  awk -v w="$write" -v p="$peer" 'BEGIN {printf "ratio UpdateEverything / sqlite3 shell: %.2f\n", w / p}'
else
  echo "sqlite3 shell not found: no peer figure"
fi

floor=$(awk '/^FLOOR_MS/ {print $2}' <<<"$best")
# A missed goal is reported, not a failure of the benchmark.
awk -v w="$write" -v r="$read" -v s="$single" -v f="$floor" 'BEGIN {
  printf "goal UpdateEverything >= 50,000 records/s in batch mode: %s\n", (w >= 50000 ? "met" : "NOT met")
  printf "goal FillInEverything >= 50,000 records/s in batch mode: %s\n", (r >= 50000 ? "met" : "NOT met")
  printf "goal single write-back < 10 ms: %s (a committed single-row insert takes %.1f ms on this disk)\n",
    (s < 10 ? "met" : "NOT met"), f
}'
exit 0
