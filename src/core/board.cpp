/*
 * Converts positions, moves and take-back records to and from their fixed byte forms, and builds
 * the initial position. The writers copy fields without checking them. The readers check every
 * stored byte and throw EDatabaseProblem through Damaged, so a record with a bad value is never
 * returned. Squares are stored as signed bytes, so kNoSquare round-trips as 255.
 */
#include "core/board.h"

#include "core/errors.h"

namespace tav {

namespace {

// Appends the fixed sentence, so every message reads like "A stored move has a bad square. The
// database is damaged."
void Damaged(const char* what) {
  throw EDatabaseProblem(std::string(what) + " The database is damaged.");
}

// Ranks 3 and 4 are board ranks 4 and 5, where a pawn that has just made a double step stands. For
// example, e4 = 34 is on rank 3.
bool IsPawnRankSquare(int square) {
  return !IsOffBoard(square) && (RankOf(square) == 3 || RankOf(square) == 4);
}

}  // namespace

ChessBoardType InitialBoard() {
  ChessBoardType b;
  // White codes for a1..h1: rook, knight, bishop, queen, king, bishop, knight, rook. Black's back
  // rank on 70..77 adds 6 to each code.
  const PieceType back[8] = {4, 2, 3, 5, 6, 3, 2, 4};
  for (int f = 0; f < 8; ++f) {
    SetPiece(b, f, back[f]);
    SetPiece(b, 10 + f, kWhitePawn);
    SetPiece(b, 60 + f, kBlackPawn);
    SetPiece(b, 70 + f, PieceType(back[f] + 6));
  }
  b.WhiteOnMove = true;
  b.WhiteCanCastleKingside = b.WhiteCanCastleQueenside = true;
  b.BlackCanCastleKingside = b.BlackCanCastleQueenside = true;
  // 0 means no en passant square.
  b.EnPassantSquare = 0;
  return b;
}

std::array<std::uint8_t, 38> BoardToBytes(const ChessBoardType& board) {
  std::array<std::uint8_t, 38> out{};
  // Each word is written low byte first, so 0x4235 becomes the bytes 0x35, 0x42.
  for (int w = 0; w < 16; ++w) {
    out[2 * w] = std::uint8_t(board.Squares[w] & 0xFF);
    out[2 * w + 1] = std::uint8_t(board.Squares[w] >> 8);
  }
  out[32] = board.WhiteOnMove;
  out[33] = board.WhiteCanCastleKingside;
  out[34] = board.WhiteCanCastleQueenside;
  out[35] = board.BlackCanCastleKingside;
  out[36] = board.BlackCanCastleQueenside;
  out[37] = std::uint8_t(board.EnPassantSquare);
  return out;
}

ChessBoardType BoardFromBytes(const std::uint8_t* bytes) {
  ChessBoardType b;
  for (int w = 0; w < 16; ++w) {
    b.Squares[w] = std::uint16_t(bytes[2 * w] | (bytes[2 * w + 1] << 8));
    for (int shift = 0; shift < 16; shift += 4) {
      // A nibble can hold 13..15, but those values are not pieces.
      if (((b.Squares[w] >> shift) & 15) > 12) Damaged("A stored board has a bad piece value.");
    }
  }
  // Bytes 32..36 are the five flags and must be 0 or 1.
  for (int i = 32; i < 37; ++i) {
    if (bytes[i] > 1) Damaged("A stored board has a bad flag value.");
  }
  b.WhiteOnMove = bytes[32];
  b.WhiteCanCastleKingside = bytes[33];
  b.WhiteCanCastleQueenside = bytes[34];
  b.BlackCanCastleKingside = bytes[35];
  b.BlackCanCastleQueenside = bytes[36];
  // Read as signed, so 255 becomes -1, which fails the rank test and is rejected.
  const int ep = static_cast<std::int8_t>(bytes[37]);
  if (ep != 0 && !IsPawnRankSquare(ep)) Damaged("A stored board has a bad en passant square.");
  b.EnPassantSquare = SquareType(ep);
  return b;
}

// WhiteCodeOf makes a white queen (5) and a black queen (11) compare equal.
bool MovesAreEqual(const ChessMoveType& a, const ChessMoveType& b) {
  return a.FromSquare == b.FromSquare && a.ToSquare == b.ToSquare &&
         WhiteCodeOf(a.PromotionPiece) == WhiteCodeOf(b.PromotionPiece);
}

// The squares go through uint8 first so that -1 fills only its own byte and does not sign-extend
// into the others. For example, e2-e4 with no promotion and diacritic 1 gives 0x0E | 0x22<<8 |
// 0<<16 | 1<<24 = 0x0100220E.
std::uint32_t MoveToUInt32(const ChessMoveType& move) {
  return std::uint32_t(std::uint8_t(move.FromSquare)) |
         (std::uint32_t(std::uint8_t(move.ToSquare)) << 8) |
         (std::uint32_t(move.PromotionPiece) << 16) | (std::uint32_t(move.Diacritic) << 24);
}

ChessMoveType MoveFromUInt32(std::uint32_t value) {
  ChessMoveType m;
  // The cast through int8 turns 0xFF back into -1.
  m.FromSquare = SquareType(std::int8_t(value & 0xFF));
  m.ToSquare = SquareType(std::int8_t((value >> 8) & 0xFF));
  m.PromotionPiece = PieceType((value >> 16) & 0xFF);
  m.Diacritic = DiacriticType((value >> 24) & 0xFF);
  return m;
}

void CheckStoredMove(const ChessMoveType& move) {
  if (IsOffBoard(move.FromSquare) || IsOffBoard(move.ToSquare)) {
    Damaged("A stored move has a bad square.");
  }
  const int kind = WhiteCodeOf(move.PromotionPiece);
  // A nonzero promotion piece must be a knight, bishop, rook or queen in either colour; pawns,
  // kings and codes 13 and above are rejected.
  if (move.PromotionPiece > 12 || (move.PromotionPiece != 0 && (kind < 2 || kind > 5))) {
    Damaged("A stored move has a bad promotion piece.");
  }
  if (move.Diacritic < 1 || move.Diacritic > 7) Damaged("A stored move has a bad diacritic.");
}

std::array<std::uint8_t, 14> UnMoveToBytes(const TUnMove& u) {
  return {std::uint8_t(u.FromSquare),
          std::uint8_t(u.ToSquare),
          std::uint8_t(u.OtherSquare1),
          std::uint8_t(u.OtherSquare2),
          u.FromSquarePiece,
          u.ToSquarePiece,
          u.OtherSquare1Piece,
          u.OtherSquare2Piece,
          u.WhiteOnMove,
          u.WhiteCanCastleKingside,
          u.WhiteCanCastleQueenside,
          u.BlackCanCastleKingside,
          u.BlackCanCastleQueenside,
          std::uint8_t(u.EnPassantSquare)};
}

TUnMove UnMoveFromBytes(const std::uint8_t* bytes) {
  TUnMove u;
  // kNoSquare marks an unused slot and is allowed; any other value must be on the board.
  const auto square = [&](int i) {
    const int s = static_cast<std::int8_t>(bytes[i]);
    if (s != kNoSquare && IsOffBoard(s)) Damaged("A stored take-back record has a bad square.");
    return SquareType(s);
  };
  const auto piece = [&](int i) {
    if (bytes[i] > 12) Damaged("A stored take-back record has a bad piece value.");
    return PieceType(bytes[i]);
  };
  const auto flag = [&](int i) {
    if (bytes[i] > 1) Damaged("A stored take-back record has a bad flag value.");
    return bytes[i] == 1;
  };
  u.FromSquare = square(0);
  u.ToSquare = square(1);
  u.OtherSquare1 = square(2);
  u.OtherSquare2 = square(3);
  u.FromSquarePiece = piece(4);
  u.ToSquarePiece = piece(5);
  u.OtherSquare1Piece = piece(6);
  u.OtherSquare2Piece = piece(7);
  u.WhiteOnMove = flag(8);
  u.WhiteCanCastleKingside = flag(9);
  u.WhiteCanCastleQueenside = flag(10);
  u.BlackCanCastleKingside = flag(11);
  u.BlackCanCastleQueenside = flag(12);
  // The same en passant rule as in BoardFromBytes: 0 or a square on rank 4 or 5.
  const int ep = static_cast<std::int8_t>(bytes[13]);
  if (ep != 0 && !IsPawnRankSquare(ep)) {
    Damaged("A stored take-back record has a bad en passant square.");
  }
  u.EnPassantSquare = SquareType(ep);
  return u;
}

}  // namespace tav
