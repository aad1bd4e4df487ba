#!/usr/bin/env bash
# A short gauntlet of corvane against Debian's fairymax and phalanx (xboard)
# and stockfish limited to a few UCI_Elo levels, refereed by our own match
# runner (tools/match, built as the match target against the project's chess
# rules).
# GAUNTLET_GAMES games per opponent (default 10), time control GAUNTLET_TC
# (default 10+0.1 seconds).
set -euo pipefail
build=${1:-build/release}
build=$(cd "$build" && pwd)
corvane=$build/src/engine/corvane
games=${GAUNTLET_GAMES:-10}
tc=${GAUNTLET_TC:-10+0.1}
levels=${GAUNTLET_ELO_LEVELS:-"1500 2000 2500"}
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
[ -x "$corvane" ] || { echo "no corvane in $build"; exit 1; }

cmake --build "$build" --target match >/dev/null
match=$build/tools/match

engines=("uci:corvane:$corvane"
         "xboard:fairymax:/usr/games/fairymax"
         "xboard:phalanx:/usr/games/phalanx -l-")
for elo in $levels; do
  engines+=("uci:stockfish-$elo:$stockfish:Threads=1,Hash=16,UCI_LimitStrength=true,UCI_Elo=$elo")
done
echo "gauntlet: $games games per opponent at $tc"
"$match" --games "$games" --tc "$tc" --pgn "$build/tools/gauntlet.pgn" "${engines[@]}"
