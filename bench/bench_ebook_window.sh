#!/usr/bin/env bash
# Ebook window speed, in a real offscreen window on an ebook of 50,000
# positions: a move played on the board into a position with 30 candidates
# until the window is repainted, and 1,000 moves walked forward and back.
# Peers: the same window rendered with nothing changed, and the store
# alone doing the reads the walk needs.
# Goal: under 15 ms from a played move to the redrawn window.
set -euo pipefail
build=${1:-build/release}
n=${BENCH_EBOOK_POSITIONS:-50000}
cmake --build "$build" --target bench_ebook_window >/dev/null 2>&1
driver="$build/src/ebook_window/view/bench_ebook_window"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

out=$(QT_QPA_PLATFORM=offscreen "$driver" "$work" "$n" 2> >(grep -v '^This plugin does not support' >&2))
grep -v '^MOVE_MS\|^REPAINT_MS\|^WALK_MS\|^STORE_MS' <<<"$out" || true
move=$(awk '/^MOVE_MS/ {print $2}' <<<"$out")
repaint=$(awk '/^REPAINT_MS/ {print $2}' <<<"$out")
walk=$(awk '/^WALK_MS/ {print $2}' <<<"$out")
store=$(awk '/^STORE_MS/ {print $2}' <<<"$out")

echo "move into a position with 30 candidates, window rendered again: $move ms (median)"
echo "the same window rendered with nothing changed: $repaint ms"
awk -v m="$move" -v r="$repaint" 'BEGIN {printf "ratio move / bare render: %.1f\n", m / r}'
echo "1,000 moves forward and back through $n positions: $walk ms ($(awk -v w="$walk" 'BEGIN {printf "%.2f", w / 1000}') ms a move)"
echo "the store alone reading the same positions: $store ms"
awk -v w="$walk" -v s="$store" 'BEGIN {printf "ratio walk / store reads: %.1f\n", w / s}'
awk -v m="$move" 'BEGIN {
  ok = (m < 15)
  printf "goal (a played move redrawn in under 15 ms): %s\n", ok ? "met" : "NOT met"
}'
