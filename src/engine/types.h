#pragma once
// Basic types of the corvane engine: squares, piece codes, bitboards and the
// 32-bit move code.
#include <cstdint>

namespace corvane {

using Bitboard = uint64_t;
using Key = uint64_t;
// Bits 0-5 destination, 6-11 origin, 12-15 promotion (1 N, 2 B, 3 R, 4 Q),
// 16-24 captured piece code, 25-30 moving piece code. 0 is the null move.
using MoveCode = uint32_t;

constexpr int kWhite = 0;
constexpr int kBlack = 1;

// Piece codes: colour bit (16 White, 32 Black) plus the type in the low bits.
constexpr int kPawn = 1, kKnight = 2, kBishop = 3, kRook = 4, kQueen = 5, kKing = 6;
constexpr int kWhiteBit = 16, kBlackBit = 32;
constexpr int WP = 17, WN = 18, WB = 19, WR = 20, WQ = 21, WK = 22;
constexpr int BP = 33, BN = 34, BB = 35, BR = 36, BQ = 37, BK = 38;
constexpr int kEmpty = 0;

// Castling right bits.
constexpr int kCastleWK = 1, kCastleWQ = 2, kCastleBK = 4, kCastleBQ = 8, kCastleAll = 15;

// Squares: rank * 8 + file, a1 = 0, h8 = 63.
// clang-format off
enum Square : int {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

constexpr int FileOf(int sq) {
  return sq & 7;
}
constexpr int RankOf(int sq) {
  return sq >> 3;
}
constexpr int TypeOf(int piece) {
  return piece & 7;
}
constexpr int ColourOf(int piece) {
  return piece >> 5;
}  // 0 White, 1 Black
constexpr int MakePiece(int colour, int type) {
  return (colour ? kBlackBit : kWhiteBit) | type;
}
constexpr Bitboard Bit(int sq) {
  return Bitboard(1) << sq;
}

// Move code fields.
constexpr int MoveTo(MoveCode m) {
  return int(m & 63);
}
constexpr int MoveFrom(MoveCode m) {
  return int((m >> 6) & 63);
}
constexpr int MovePromotion(MoveCode m) {
  return int((m >> 12) & 15);
}  // 0, 1 N .. 4 Q
constexpr int MoveCaptured(MoveCode m) {
  return int((m >> 16) & 511);
}
constexpr int MoveMover(MoveCode m) {
  return int((m >> 25) & 63);
}
constexpr MoveCode MakeMove(int from, int to, int mover, int captured = 0, int promotion = 0) {
  return MoveCode(to) | MoveCode(from) << 6 | MoveCode(promotion) << 12 | MoveCode(captured) << 16 |
         MoveCode(mover) << 25;
}
// Promotion field to piece type and back.
constexpr int PromotionType(int promotion) {
  return promotion + 1;
}
constexpr int PromotionField(int type) {
  return type - 1;
}

// The four castling moves, as king moves of two files.
constexpr MoveCode kWhiteShortCastle = MakeMove(E1, G1, WK);
constexpr MoveCode kWhiteLongCastle = MakeMove(E1, C1, WK);
constexpr MoveCode kBlackShortCastle = MakeMove(E8, G8, BK);
constexpr MoveCode kBlackLongCastle = MakeMove(E8, C8, BK);

// Room for the pseudo-legal moves of any position the FEN validation accepts
// (at most 16 pieces a side: 15 queens of 27 moves and a king with castling).
constexpr int kMaxMoves = 416;
constexpr int kMateScore = 32767;

}  // namespace corvane
