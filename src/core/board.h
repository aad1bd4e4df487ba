#pragma once
// The position record, moves, take-back records and the fixed-size arrays
// that hold a line or a game. Plain records, copied by value.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tav {

// A square is rank * 10 + file (rank 0..7 for ranks 1..8, file 0..7 for a..h):
// a1 = 0, h1 = 7, a2 = 10, e4 = 34, h8 = 77. Values with units digit 8 or 9,
// or outside 0..77, are off the board; -1 (255 as a byte) means "no square".
using SquareType = std::int8_t;
// 0 empty, 1..6 white pawn, knight, bishop, rook, queen, king, 7..12 black.
using PieceType = std::uint8_t;
// Move annotation symbol 1..7 (1 = none), see core/codes.h.
using DiacriticType = std::uint8_t;

constexpr SquareType kNoSquare = -1;

constexpr PieceType kEmpty = 0;
constexpr PieceType kWhitePawn = 1;
constexpr PieceType kWhiteKnight = 2;
constexpr PieceType kWhiteBishop = 3;
constexpr PieceType kWhiteRook = 4;
constexpr PieceType kWhiteQueen = 5;
constexpr PieceType kWhiteKing = 6;
constexpr PieceType kBlackPawn = 7;
constexpr PieceType kBlackKnight = 8;
constexpr PieceType kBlackBishop = 9;
constexpr PieceType kBlackRook = 10;
constexpr PieceType kBlackQueen = 11;
constexpr PieceType kBlackKing = 12;

constexpr bool IsOffBoard(int square) {
  return square < 0 || square > 77 || square % 10 > 7;
}
constexpr bool IsWhitePiece(int piece) {
  return piece >= 1 && piece <= 6;
}
constexpr bool IsBlackPiece(int piece) {
  return piece >= 7 && piece <= 12;
}
// 1..6 <-> 7..12; 0 stays 0.
constexpr PieceType SwapPieceColor(PieceType piece) {
  return piece == 0 ? 0 : piece <= 6 ? PieceType(piece + 6) : PieceType(piece - 6);
}
// The piece kind in white codes (1..6), 0 for empty.
constexpr PieceType WhiteCodeOf(PieceType piece) {
  return piece > 6 ? piece - 6 : piece;
}
constexpr int RankOf(int square) {
  return square / 10;
}  // 0..7
constexpr int FileOf(int square) {
  return square % 10;
}  // 0..7
constexpr SquareType MakeSquare(int rank, int file) {
  return SquareType(rank * 10 + file);
}

// The 38-byte position record. Squares: 64 four-bit codes packed into 16
// words; square index n = rank * 8 + file lives in word n / 4, n % 4 = 0 in
// bits 12..15, 1 in bits 8..11, 2 in bits 4..7, 3 in bits 0..3. The byte form
// (BoardToBytes) stores each word little-endian.
// EnPassantSquare is the square of the pawn that has just made a double step
// when an enemy pawn stands beside it, else 0.
struct ChessBoardType {
  std::uint16_t Squares[16]{};
  bool WhiteOnMove = true;
  bool WhiteCanCastleKingside = false;
  bool WhiteCanCastleQueenside = false;
  bool BlackCanCastleKingside = false;
  bool BlackCanCastleQueenside = false;
  SquareType EnPassantSquare = 0;

  friend bool operator==(const ChessBoardType&, const ChessBoardType&) = default;
};
static_assert(sizeof(ChessBoardType) == 38, "ChessBoardType must be exactly 38 bytes");

namespace detail {
// Index rank * 8 + file of each square value 0..77; -1 for the off-board ones.
inline constexpr std::array<std::int8_t, 78> kSquareIndex = [] {
  std::array<std::int8_t, 78> index{};
  for (int square = 0; square < 78; ++square) {
    index[square] = IsOffBoard(square) ? -1 : std::int8_t(square - 2 * (square / 10));
  }
  return index;
}();
inline int SquareIndex(int square) {
  return static_cast<unsigned>(square) < kSquareIndex.size() ? kSquareIndex[square] : -1;
}
}  // namespace detail

// Piece on a square; 0 for an off-board square. Inline: the parser, the key
// and the store call these for every square of every position they touch.
inline PieceType GetPiece(const ChessBoardType& board, int square) {
  const int n = detail::SquareIndex(square);
  if (n < 0) return 0;
  return PieceType((board.Squares[n >> 2] >> (12 - 4 * (n & 3))) & 15);
}
// Writes one nibble; ignored for an off-board square.
inline void SetPiece(ChessBoardType& board, int square, PieceType piece) {
  const int n = detail::SquareIndex(square);
  if (n < 0) return;
  const int shift = 12 - 4 * (n & 3);
  board.Squares[n >> 2] =
      std::uint16_t((board.Squares[n >> 2] & ~(15u << shift)) | ((piece & 15u) << shift));
}
inline bool BoardsAreEqual(const ChessBoardType& a, const ChessBoardType& b) {
  return a == b;
}
// Hash of the whole record, for unordered containers of positions.
struct BoardHash {
  std::size_t operator()(const ChessBoardType& b) const noexcept {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(&b), sizeof b));
  }
};
// The standard initial position, White to move, all castling rights.
ChessBoardType InitialBoard();
// An empty board, White to move, no rights.
inline ChessBoardType EmptyBoard() {
  return ChessBoardType{};
}

// The exact 38-byte form: 16 little-endian words, five flag bytes (0/1), the
// en passant byte.
std::array<std::uint8_t, 38> BoardToBytes(const ChessBoardType& board);
// Throws EDatabaseProblem for piece codes above 12, flags other than 0/1 or
// an en passant byte that is neither 0 nor a square of rank 4 or 5.
ChessBoardType BoardFromBytes(const std::uint8_t* bytes);

// A move: four bytes; as one 32-bit value FromSquare is the lowest byte.
// PromotionPiece 0 = none, otherwise the promoted piece (the parser always
// returns it in the mover's colour). Diacritic 1..7, 1 = none.
struct ChessMoveType {
  SquareType FromSquare = 0;
  SquareType ToSquare = 0;
  PieceType PromotionPiece = 0;
  DiacriticType Diacritic = 1;
};
static_assert(sizeof(ChessMoveType) == 4, "ChessMoveType must be exactly 4 bytes");

// Same squares and same promotion piece kind (a promotion piece given in
// either colour's code compares equal); the diacritic is ignored.
bool MovesAreEqual(const ChessMoveType& a, const ChessMoveType& b);
std::uint32_t MoveToUInt32(const ChessMoveType& move);
ChessMoveType MoveFromUInt32(std::uint32_t value);
// Checks a move read from storage: both squares on the board, promotion piece
// a knight, bishop, rook or queen code (or 0), diacritic 1..7. Throws
// EDatabaseProblem ("... The database is damaged.") otherwise.
void CheckStoredMove(const ChessMoveType& move);

// What is needed to step back from a position to the one before a move. The
// four square/piece pairs are the squares the move changed with the pieces
// that stood there before it (the "other" squares: the castling rook or the
// pawn taken en passant; kNoSquare and 0 when unused); the flags and the en
// passant square are those of the earlier position.
struct TUnMove {
  SquareType FromSquare = kNoSquare;
  SquareType ToSquare = kNoSquare;
  SquareType OtherSquare1 = kNoSquare;
  SquareType OtherSquare2 = kNoSquare;
  PieceType FromSquarePiece = 0;
  PieceType ToSquarePiece = 0;
  PieceType OtherSquare1Piece = 0;
  PieceType OtherSquare2Piece = 0;
  bool WhiteOnMove = true;
  bool WhiteCanCastleKingside = false;
  bool WhiteCanCastleQueenside = false;
  bool BlackCanCastleKingside = false;
  bool BlackCanCastleQueenside = false;
  SquareType EnPassantSquare = 0;

  friend bool operator==(const TUnMove&, const TUnMove&) = default;
};
static_assert(sizeof(TUnMove) == 14, "TUnMove must be exactly 14 bytes");

std::array<std::uint8_t, 14> UnMoveToBytes(const TUnMove& unMove);
TUnMove UnMoveFromBytes(const std::uint8_t* bytes);

// A line or a game holds at most 500 plies.
constexpr int kMaxPlies = 500;
constexpr int kMaxNotationLength = 255;

using MoveArrayType = std::array<ChessMoveType, kMaxPlies>;
using UnMoveArrayType = std::array<TUnMove, kMaxPlies>;
using NotationArrayType = std::array<std::string, kMaxPlies>;  // each at most 255 characters
using PastBoardsType = std::array<ChessBoardType, kMaxPlies + 1>;

struct GameRecordType {
  bool Loaded = false;
  ChessBoardType InitialBoard;
  std::int32_t NumberOfMoves = 0;
  MoveArrayType Moves{};
};

}  // namespace tav
