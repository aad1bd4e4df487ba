#!/usr/bin/env bash
# Runs every benchmark script of this folder against the given build folder.
# Each script prints its own figures (and ratios against peer tools).
set -uo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for script in "$here"/bench_*.sh; do
  [ -e "$script" ] || continue
  echo "== $(basename "$script" .sh)"
  bash "$script" "$build" || status=1
  echo
done
exit $status
