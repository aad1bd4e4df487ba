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

out=$("$driver" "$work" "$n")
grep -v '^RATE_\|^SINGLE_' <<<"$out"
write=$(awk '/^RATE_WRITE/ {print $2}' <<<"$out")
read=$(awk '/^RATE_READ/ {print $2}' <<<"$out")
single=$(awk '/^SINGLE_MS/ {print $2}' <<<"$out")

status=0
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

awk -v w="$write" -v r="$read" -v s="$single" 'BEGIN {
  ok = (w >= 50000 && r >= 50000 && s < 10)
  printf "goals (>= 50,000 records/s in batch mode, write-back < 10 ms): %s\n", ok ? "met" : "NOT met"
  exit ok ? 0 : 1
}' || status=1
exit $status
