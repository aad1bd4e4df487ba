#pragma once
// Retrograde generator of corvane's endgame tables (layout in
// src/engine/tbfile.h and tbindex.h).
//
// A class is solved for both sides to move at once. Every index is set up
// and checked; its legal moves are counted, except captures and promotions,
// whose results are read from the tables of the smaller or other classes
// they lead to (solved first). Then, ply by ply: positions lost in n plies
// make their predecessors won in n + 1; positions won in n plies take one
// move from each predecessor's count, and a predecessor whose moves all
// lose is lost in n + 1 (or later, when a capture or promotion holds out
// longer). What is never reached is a draw.
//
// A pawn's double step next to an enemy pawn gives an en-passant capture
// that the tables do not store; the generator keeps such positions as
// extra nodes, so the positions before the double step get their true
// value.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tbindex.h"

namespace corvane {

struct TbGenOptions {
  std::string folder;                                // where tables are written and looked for
  bool plain = false;                                // write the plain variant
  bool compressed = true;                            // write the compressed variant
  std::function<void(const std::string&)> progress;  // one line per class
};

class TbGenerator {
 public:
  explicit TbGenerator(TbGenOptions options);

  // Solves and writes the class, first solving every class it converts into
  // that is neither solved in this run nor found in the folder; "" or the
  // error.
  std::string Generate(const TbClass& c);

 private:
  // The values of a class for a side to move (solved, or read from the
  // folder); null with *error set when neither works.
  const std::vector<int16_t>* Values(const TbClass& c, int side, std::string* error);
  std::string Solve(const TbClass& c);
  TbGenOptions fOptions;
  std::map<int, std::array<std::vector<int16_t>, 2>> fTables;  // by class number
};

}  // namespace corvane
