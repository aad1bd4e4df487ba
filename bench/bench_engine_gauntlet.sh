#!/usr/bin/env bash
# A short gauntlet of corvane against Debian's fairymax and phalanx (xboard)
# and stockfish limited to a few UCI_Elo levels, refereed by our own match
# runner (tools/match, built as the match target against the project's chess
# rules), once with the default search and once with the Reductions option
# on; before it, a self-play match of the two searches at a fixed node count
# a move.
# GAUNTLET_GAMES games per opponent (default 10), time control GAUNTLET_TC
# (default 10+0.1 seconds); SELFPLAY_GAMES (default 192, 0 for none) at
# SELFPLAY_NODES nodes a move (default 30000).
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
corvane=$build/src/engine/corvane
games=${GAUNTLET_GAMES:-10}
tc=${GAUNTLET_TC:-10+0.1}
levels=${GAUNTLET_ELO_LEVELS:-"2000 2400 2800"}
selfplay_games=${SELFPLAY_GAMES:-192}
selfplay_nodes=${SELFPLAY_NODES:-30000}
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
[ -x "$corvane" ] || { echo "no corvane in $build"; exit 1; }

cmake --build "$build" --target match >/dev/null
match=$build/tools/match

if [ "$selfplay_games" -gt 0 ]; then
  echo "self-play: Reductions on against the default search, $selfplay_games games at $selfplay_nodes nodes a move"
  "$match" --games "$selfplay_games" --tc 600+0 --openings "$here/bench/selfplay_openings.txt" \
    --pgn "$build/tools/selfplay.pgn" "uci:reductions:$corvane:Reductions=true,nodes=$selfplay_nodes" \
    "uci:default:$corvane:nodes=$selfplay_nodes" | sed -n '/ against:/,$p'
  echo
fi

opponents=("xboard:fairymax:/usr/games/fairymax"
           "xboard:phalanx:/usr/games/phalanx -l-")
for elo in $levels; do
  opponents+=("uci:stockfish-$elo:$stockfish:Threads=1,Hash=16,UCI_LimitStrength=true,UCI_Elo=$elo")
done
for search in default reductions; do
  options=""
  [ "$search" = reductions ] && options=":Reductions=true"
  echo "gauntlet, $search search: $games games per opponent at $tc"
  "$match" --games "$games" --tc "$tc" --pgn "$build/tools/gauntlet-$search.pgn" \
    "uci:corvane-$search:$corvane$options" "${opponents[@]}"
  echo
done
