# Gives every game of pgn-extract's ECO file the result 1/2-1/2: the ECO
# lines carry no results, and the book builder counts only games with one.
# As draws, each line adds the same weight to every position on it, so a
# book move's weight grows with the number of named lines through it.
#   cmake -DIN=eco.pgn -DOUT=eco_results.pgn -P eco_results.cmake
file(READ "${IN}" text)
string(REPLACE "\n[ECO " "\n[Result \"1/2-1/2\"]\n[ECO " text "${text}")
file(WRITE "${OUT}" "${text}")
