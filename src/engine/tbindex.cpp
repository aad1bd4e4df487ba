/*
 * Builds the fixed list of endgame classes and maps placements to table indices and back. A table
 * of the eight board symmetries, computed once, gives each square's image under every symmetry,
 * the triangle digit of the a1-d4 squares, and the symmetries that carry a square into the
 * triangle. MakeClass derives a class's name, piece order and mixed-radix digit sizes.
 * EnumerateClasses numbers the classes in a fixed loop order, and a name map built on first use
 * serves TbClassByName and TbClassOf. TbIndex encodes a placement under the chosen symmetry, and
 * TbSquares decodes an index digit by digit without undoing any symmetry.
 */
#include "tbindex.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "types.h"

namespace corvane {

namespace {

// Letters indexed by piece type value; entries 0 and 7 are not piece types.
constexpr char kLetters[8] = {'?', 'p', 'n', 'b', 'r', 'q', 'k', '?'};
// White's king squares of the triangle a1-d1-d4, by digit.
constexpr int kTriangle[10] = {A1, B1, C1, D1, B2, C2, D2, C3, D3, D4};

// The eight symmetries of the board: file mirror, rank mirror and the
// a1-h8 transposition, combined.
struct Symmetries {
  int square[8][64];
  int triangle[64];  // digit of a triangle square, -1 elsewhere
  // The symmetries that bring a square into the triangle: one, or two for
  // the squares of the diagonal.
  int toTriangle[64][2];
  int toTriangleCount[64];
  Symmetries() {
    for (int t = 0; t < 8; ++t)
      for (int sq = 0; sq < 64; ++sq) {
        // Bit 0 of t mirrors the file, bit 1 the rank, bit 2 then swaps file and rank; t = 0 is
        // the identity. With t = 5, (file 1, rank 0) becomes (0, 6).
        int f = FileOf(sq), r = RankOf(sq);
        if (t & 1) f = 7 - f;
        if (t & 2) r = 7 - r;
        if (t & 4) std::swap(f, r);
        square[t][sq] = r * 8 + f;
      }
    for (int& d : triangle) d = -1;
    for (int d = 0; d < 10; ++d) triangle[kTriangle[d]] = d;
    for (int sq = 0; sq < 64; ++sq) {
      toTriangleCount[sq] = 0;
      for (int t = 0; t < 8; ++t)
        if (triangle[square[t][sq]] >= 0) toTriangle[sq][toTriangleCount[sq]++] = t;
    }
  }
};
// Built during static initialization, so it is complete before any index is computed.
const Symmetries kSym;

TbClass MakeClass(int number, const std::vector<int>& white, const std::vector<int>& black) {
  TbClass c{};
  c.number = number;
  std::string name = "k";
  for (int t : white) name += kLetters[t];
  name += 'k';
  for (int t : black) name += kLetters[t];
  // snprintf would cut a name at 7 characters; the enumerated names have at most 5.
  snprintf(c.name, sizeof c.name, "%s", name.c_str());
  c.pieces[c.count++] = {kWhite, kKing};
  c.pieces[c.count++] = {kBlack, kKing};
  for (int t : white) c.pieces[c.count++] = {kWhite, int8_t(t)};
  for (int t : black) c.pieces[c.count++] = {kBlack, int8_t(t)};
  for (int i = 0; i < c.count; ++i) c.pawns |= c.pieces[i].type == kPawn;
  c.size = 1;
  for (int i = 0; i < c.count; ++i) {
    // The first digit belongs to White's king: kqkr has 10 * 64 * 64 * 64 = 2,621,440 indices,
    // krpk 32 * 64 * 64 * 48 = 6,291,456.
    if (i == 0)
      c.radix[i] = c.pawns ? 32 : 10;
    else
      c.radix[i] = c.pieces[i].type == kPawn ? 48 : 64;
    c.size *= uint64_t(c.radix[i]);
  }
  return c;
}

std::vector<TbClass> EnumerateClasses() {
  std::vector<TbClass> classes;
  auto add = [&](std::vector<int> white, std::vector<int> black) {
    classes.push_back(MakeClass(int(classes.size()) + 1, white, black));
  };
  // The loops fix the numbering: 5 single pieces, 15 pairs, 15 one-against-one with White's piece
  // at least as strong, 35 triples, then 15 pairs against any of 5 pieces, 145 in all.
  for (int a = kQueen; a >= kPawn; --a) add({a}, {});
  for (int a = kQueen; a >= kPawn; --a)
    for (int b = a; b >= kPawn; --b) add({a, b}, {});
  for (int a = kQueen; a >= kPawn; --a)
    for (int b = a; b >= kPawn; --b) add({a}, {b});
  for (int a = kQueen; a >= kPawn; --a)
    for (int b = a; b >= kPawn; --b)
      for (int c = b; c >= kPawn; --c) add({a, b, c}, {});
  for (int a = kQueen; a >= kPawn; --a)
    for (int b = a; b >= kPawn; --b)
      for (int c = kQueen; c >= kPawn; --c) add({a, b}, {c});
  return classes;
}

// Digits of a placement after symmetry t.
uint64_t IndexWith(const TbClass& c, const int* squares, int t) {
  uint64_t index = 0;
  for (int i = 0; i < c.count; ++i) {
    int sq = kSym.square[t][squares[i]];
    int digit;
    if (i == 0)
      digit = c.pawns ? RankOf(sq) * 4 + FileOf(sq) : kSym.triangle[sq];
    else
      digit = c.pieces[i].type == kPawn ? sq - 8 : sq;
    // Horner's rule: each new digit is less significant than all before it, so piece 0 is the most
    // significant.
    index = index * uint64_t(c.radix[i]) + uint64_t(digit);
  }
  return index;
}

// Sorted lists of a side's piece types, strongest first.
std::vector<int> SideTypes(const int counts[8]) {
  std::vector<int> types;
  // Only pawn to queen counts are read; kings are implied.
  for (int t = kQueen; t >= kPawn; --t)
    for (int n = 0; n < counts[t]; ++n) types.push_back(t);
  return types;
}

}  // namespace

const std::vector<TbClass>& TbClasses() {
  static const std::vector<TbClass> classes = EnumerateClasses();
  return classes;
}

const TbClass* TbClassByName(const std::string& name) {
  static const std::map<std::string, const TbClass*> byName = [] {
    std::map<std::string, const TbClass*> m;
    for (const TbClass& c : TbClasses()) m[c.name] = &c;
    return m;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

const TbClass* TbClassOf(const int counts[2][8], bool* mirrored) {
  std::vector<int> white = SideTypes(counts[kWhite]), black = SideTypes(counts[kBlack]);
  if (white.size() + black.size() + 2 > kTbMaxPieces) return nullptr;
  *mirrored = white.size() < black.size() || (white.size() == black.size() && white < black);
  if (*mirrored) std::swap(white, black);
  std::string name = "k";
  for (int t : white) name += kLetters[t];
  name += 'k';
  for (int t : black) name += kLetters[t];
  // Material with no enumerated class, bare kings for one, gives null through the map lookup.
  return TbClassByName(name);
}

uint64_t TbIndex(const TbClass& c, const int* squares) {
  // Pawn classes use only the file mirror, applied when White's king stands on files e to h.
  if (c.pawns) return IndexWith(c, squares, FileOf(squares[0]) >= 4 ? 1 : 0);
  const int king = squares[0];
  // Without pawns every symmetry that brings the king into the triangle is tried and the smallest
  // index is kept.
  uint64_t best = IndexWith(c, squares, kSym.toTriangle[king][0]);
  if (kSym.toTriangleCount[king] > 1)
    best = std::min(best, IndexWith(c, squares, kSym.toTriangle[king][1]));
  return best;
}

bool TbSquares(const TbClass& c, uint64_t index, int* squares) {
  // An index at or beyond the class size is refused before any digit is taken.
  if (index >= c.size) return false;
  for (int i = c.count - 1; i >= 0; --i) {
    // Digits come off least significant first, so the pieces are decoded from the last to the
    // first.
    int digit = int(index % uint64_t(c.radix[i]));
    index /= uint64_t(c.radix[i]);
    if (i == 0)
      squares[i] = c.pawns ? (digit / 4) * 8 + digit % 4 : kTriangle[digit];
    else
      squares[i] = c.pieces[i].type == kPawn ? digit + 8 : digit;
  }
  return true;
}

}  // namespace corvane
