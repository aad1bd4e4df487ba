#pragma once
// Endgame classes of the tablebases and the index of a position within its
// class's table.
//
// A class is a material combination of at most five pieces, kings
// included, written with the stronger side as White: the side with more
// pieces, or with the stronger pieces when both have as many (queen, rook,
// bishop, knight, pawn, compared strongest first). Its name lists White's
// king and pieces, then Black's: "kqkr", "krpk". There are 145 classes:
//   1..5     three pieces (one piece beside the kings): 5
//   6..35    four pieces: both with White (15 pairs), one each (15): 30
//   36..145  five pieces: three with White (35 triples), two with White
//            and one with Black (15 pairs times 5): 110
// A position whose material is a class with colours exchanged is probed
// with colours exchanged and the board turned upside down.
//
// Index. The pieces of a class are taken in a fixed order: White's king,
// Black's king, White's other pieces strongest first, Black's other pieces
// strongest first. Each piece contributes a digit of a mixed-radix number
// (the first piece the most significant):
//   - White's king: in classes without pawns its square after the board
//     symmetry that brings it into the triangle a1-d1-d4 (10 values, in the
//     order a1 b1 c1 d1 b2 c2 d2 c3 d3 d4); in classes with pawns its square
//     after the mirror that brings it onto files a to d (32 values, rank * 4
//     + file);
//   - a pawn: its square minus 8 (48 values, ranks 2 to 7);
//   - any other piece: its square (64 values), after the same symmetry.
// Without pawns, when several symmetries bring White's king into the
// triangle (the king on the diagonal a1-d4), the smallest index wins, so
// every position has exactly one index however it is turned. Identical
// pieces are not sorted: both orders of two white rooks have an index, and
// the tables hold the same value under both. Indices of impossible
// placements (two pieces on a square, the side not to move in check, a
// position turned away from its smallest index) hold the value "not
// available". The side to move selects the table file; castling rights and
// en-passant captures are not part of any table.
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

constexpr int kTbMaxPieces = 5;
constexpr int kTbClassCount = 145;
constexpr int kTbLastThreePiece = 5;  // class numbers up to here have three pieces
constexpr int kTbLastFourPiece = 35;  // and up to here four

struct TbPiece {
  int8_t colour;  // kWhite or kBlack
  int8_t type;    // kPawn .. kKing
};

struct TbClass {
  int number;    // 1 .. 145
  char name[8];  // "kqkr", NUL-terminated
  int count;     // pieces, kings included
  TbPiece pieces[kTbMaxPieces];
  bool pawns;
  int radix[kTbMaxPieces];  // values of each piece's digit
  uint64_t size;            // indices per side to move
};

// Every class in number order (element i has number i + 1).
const std::vector<TbClass>& TbClasses();
const TbClass* TbClassByName(const std::string& name);
// The class of a material given as piece counts per colour and type
// (counts[colour][type], type kPawn .. kQueen; kings implied); null when
// there is none. mirrored tells whether the class has the colours
// exchanged.
const TbClass* TbClassOf(const int counts[2][8], bool* mirrored);

// The index of a placement: squares[i] is the square of the class's piece
// i, on a board oriented as the class has it (White the class's White).
uint64_t TbIndex(const TbClass& c, const int* squares);
// The placement an index stands for (before any symmetry); false when the
// index is outside the class. Pawns come out on ranks 2 to 7 and White's
// king on its reduced squares; the placement may still be impossible.
bool TbSquares(const TbClass& c, uint64_t index, int* squares);

}  // namespace corvane
