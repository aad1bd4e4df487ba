// pgn_corpus: writes a reproducible PGN corpus of random legal games for the
// PGN benchmarks. The same seed always gives the same file.
//   pgn_corpus --games N --seed S [--out FILE]
// Openings follow a fixed preference per position (so games share their
// first moves as real games do); later moves are uniform. Some games carry
// comments, glyphs and short variations.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/board_key.h"
#include "core/parser.h"

namespace {

using namespace tav;

// splitmix64: tiny and identical on every platform.
class Random {
 public:
  // The whole sequence follows from the seed alone, so two generators built with the same seed
  // return the same values call for call.
  explicit Random(std::uint64_t seed) : fState(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (fState += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Gives a value in 0..n-1 from the remainder of Next(); n must be positive.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // True for Below(100) results 0..percent-1, e.g. Chance(35) holds in 35 of 100 outcomes.
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  std::uint64_t fState;
};

// Byte-wise xor-and-multiply hash whose start value is mixed with salt, so one string hashed with
// different salts yields unrelated numbers.
std::uint64_t Hash(const std::string& s, std::uint64_t salt) {
  std::uint64_t h = 1469598103934665603ULL ^ salt;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

const char* kNames[] = {"Adams, M",      "Berg, E",     "Carlsen, M", "Dubov, D",
                        "Erigaisi, A",   "Firouzja, A", "Giri, A",    "Harikrishna, P",
                        "Ivanchuk, V",   "Jones, G",    "Kramnik, V", "Leko, P",
                        "Mamedyarov, S", "Nakamura, H", "Oparin, G",  "Praggnanandhaa, R",
                        "Rapport, R",    "So, W",       "Topalov, V", "Vachier-Lagrave, M"};
const char* kWords[] = {"a",     "strong", "move",     "idea",   "with", "pressure", "on",
                        "the",   "centre", "kingside", "attack", "is",   "better",   "than",
                        "quiet", "play",   "risky",    "but",    "good", "endgame"};

// Moves of a position in a fixed order of preference: the "book" of the corpus.
std::vector<ChessMoveType> Preferred(TChessParser& parser) {
  std::vector<ChessMoveType> moves = parser.LegalMoves();
  const std::string key = BoardKey(parser.GetBoard());
  // The ranking depends only on the position key and each move's encoding, never on Random, so a
  // position always ranks its moves the same way; stable_sort keeps the legal-move order on equal
  // hashes.
  std::stable_sort(moves.begin(), moves.end(), [&](const ChessMoveType& a, const ChessMoveType& b) {
    return Hash(key, MoveToUInt32(a)) < Hash(key, MoveToUInt32(b));
  });
  return moves;
}

class Writer {
 public:
  explicit Writer(std::ostream& out) : fOut(out) {}
  void Token(const std::string& t) {
    // Starts a new line when a space plus the token would pass 79 characters: a 75-character line
    // takes "e4" (78) but not "Nf3" (79 would fit, "Nxf3" at 80 would not). An overlong token
    // still goes whole onto an empty line.
    if (!fLine.empty() && fLine.size() + 1 + t.size() > 79) Flush();
    if (!fLine.empty()) fLine += ' ';
    fLine += t;
  }
  void Flush() {
    if (!fLine.empty()) fOut << fLine << '\n';
    fLine.clear();
  }

 private:
  std::ostream& fOut;
  std::string fLine;
};

std::string Date(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d", year, month, day);
  return text;
}

std::string Notation(TChessParser& parser, const ChessMoveType& move) {
  // The SAN is read before the parser advances; checkmate is then tested on the new position to
  // turn a trailing '+' into '#'.
  std::string san = parser.NotationFor(move);
  parser.MakeMoveNotation();
  if (!san.empty() && san.back() == '+' && parser.IsCheckmate()) san.back() = '#';
  return san;
}

// A few random moves from the parser's position, written as a variation.
void WriteVariation(Writer& w, TChessParser parser, int ply, Random& random) {
  const int length = 2 + random.Below(5);
  for (int i = 0; i < length; ++i, ++ply) {
    std::vector<ChessMoveType> moves = parser.LegalMoves();
    if (moves.empty()) return;
    const ChessMoveType move = moves[static_cast<std::size_t>(random.Below(int(moves.size())))];
    const bool white = parser.WhiteOnMove();
    // A number goes before each white move and before a first black move, e.g. ply 9 gives "5...".
    if (white || i == 0) w.Token(std::to_string(ply / 2 + 1) + (white ? "." : "..."));
    w.Token(Notation(parser, move));
  }
}

void WriteGame(std::ostream& out, int number, Random& random) {
  const int white = random.Below(20);
  // Adds 1..19 modulo 20, so black never equals white: white 19 with Below 0 gives 0.
  const int black = (white + 1 + random.Below(19)) % 20;
  const int plies = 20 + random.Below(101);
  TChessParser parser;
  std::string result;

  // Groups games by thousands: games 1..999 are "Corpus 0", 1000..1999 "Corpus 1".
  out << "[Event \"Corpus " << number / 1000 << "\"]\n"
      << "[Site \"Generated\"]\n"
      << "[Date \"" << Date(1990 + random.Below(35), 1 + random.Below(12), 1 + random.Below(28))
      << "\"]\n"
      << "[Round \"" << 1 + random.Below(11) << "\"]\n"
      << "[White \"" << kNames[white] << "\"]\n"
      << "[Black \"" << kNames[black] << "\"]\n";

  const bool hasVariation = random.Chance(10);
  // Drawn even without a variation, so the random stream advances the same way in every game; a
  // game shorter than this ply gets no variation.
  const int variationPly = 8 + random.Below(30);
  int ply = 0;
  // The movetext is buffered because the Result tag, known only after the moves, precedes it.
  std::ostringstream text;
  Writer moves(text);
  for (; ply < plies; ++ply) {
    std::vector<ChessMoveType> legal = ply < 14 ? Preferred(parser) : parser.LegalMoves();
    if (legal.empty()) break;
    std::size_t index = 0;
    // Walks down the preference list with 35% per step: rank 0 with 65%, rank 1 with about 23%.
    if (ply < 14) {
      while (index + 1 < legal.size() && random.Chance(35)) ++index;
    } else {
      index = static_cast<std::size_t>(random.Below(int(legal.size())));
    }
    const bool whiteMoves = parser.WhiteOnMove();
    if (whiteMoves) moves.Token(std::to_string(ply / 2 + 1) + ".");
    // Copy of the position before this move, used as the variation's start.
    TChessParser before = parser;
    moves.Token(Notation(parser, legal[index]));
    if (random.Chance(3)) moves.Token("$" + std::to_string(1 + random.Below(6)));
    if (random.Chance(2)) moves.Token("$" + std::to_string(10 + random.Below(10)));
    if (random.Chance(2)) {
      std::string comment = "{";
      const int words = 2 + random.Below(12);
      for (int i = 0; i < words; ++i)
        comment += std::string(i ? " " : "") + kWords[random.Below(20)];
      moves.Token(comment + "}");
    }
    if (hasVariation && ply == variationPly) {
      moves.Token("(");
      WriteVariation(moves, before, ply, random);
      moves.Token(")");
      // Resumes black's move number after the variation, e.g. after white's move at ply 10:
      // "6...".
      if (!parser.WhiteOnMove()) moves.Token(std::to_string(ply / 2 + 1) + "...");
    }
  }
  if (parser.IsCheckmate()) {
    // The side to move is the mated one; otherwise the result is random and may be "*".
    result = parser.WhiteOnMove() ? "0-1" : "1-0";
  } else {
    const char* results[] = {"1-0", "0-1", "1/2-1/2", "*"};
    result = results[random.Below(4)];
  }
  moves.Token(result);
  moves.Flush();
  out << "[Result \"" << result << "\"]\n\n" << text.str() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  int games = 20000;
  std::uint64_t seed = 20240607;
  std::string outName;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Each option needs a following value; anything else exits with status 2.
    if (a == "--games" && i + 1 < argc) {
      games = std::stoi(argv[++i]);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = std::stoull(argv[++i]);
    } else if (a == "--out" && i + 1 < argc) {
      outName = argv[++i];
    } else {
      std::cerr << "usage: pgn_corpus --games N --seed S [--out FILE]\n";
      return 2;
    }
  }
  std::ofstream file;
  // Binary mode keeps '\n' untranslated.
  if (!outName.empty()) file.open(outName, std::ios::binary | std::ios::trunc);
  std::ostream& out = outName.empty() ? std::cout : file;
  Random random(seed);
  for (int g = 1; g <= games; ++g) WriteGame(out, g, random);
  out.flush();
  // A failed stream, including a file that would not open, gives status 1.
  return out ? 0 : 1;
}
