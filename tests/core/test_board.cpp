/*
 * Checks the board and move records against their byte layouts. It covers nibble-packed squares
 * and their serialisation, off-board squares under the rank*10+file numbering, and the rejection
 * of damaged bytes with EDatabaseProblem. It also covers move packing and equality, take-back
 * records and the start position of TChessPosition.
 */
#include <gtest/gtest.h>

#include "core/board.h"
#include "core/errors.h"
#include "core/position.h"

namespace tav {
namespace {

TEST(Board, RecordLayoutPacksSquaresAsNibblesOfLittleEndianWords) {
  const ChessBoardType b = InitialBoard();
  // a1..d1 hold R N B Q: nibbles from the top 4, 2, 3, 5.
  EXPECT_EQ(b.Squares[0], 0x4235);
  EXPECT_EQ(b.Squares[1], 0x6324);  // e1..h1: K B N R
  const auto bytes = BoardToBytes(b);
  // Little-endian: word 0x4235 is stored low byte first, 0x35 and then 0x42.
  EXPECT_EQ(bytes[0], 0x35);
  EXPECT_EQ(bytes[1], 0x42);
  EXPECT_EQ(bytes[32], 1);  // White to move
  EXPECT_EQ(bytes[33] + bytes[34] + bytes[35] + bytes[36], 4);
  // Byte 37 holds the en passant square, 0 here; the last check of
  // DamagedBytesAreReportedNotTrusted reads 44 back from it.
  EXPECT_EQ(bytes[37], 0);
  EXPECT_EQ(BoardFromBytes(bytes.data()), b);
}

TEST(Board, OffBoardSquaresReadEmptyAndIgnoreWrites) {
  ChessBoardType b = InitialBoard();
  // With squares numbered rank*10+file, file digits 8 and 9 (8, 9, 29, 78, 98) and anything below
  // 0 or above 77 fall outside the 8x8 board.
  for (int s : {8, 9, 29, 78, 98, -1, -21, 100}) {
    EXPECT_TRUE(IsOffBoard(s)) << s;
    EXPECT_EQ(GetPiece(b, s), 0) << s;
  }
  const ChessBoardType before = b;
  SetPiece(b, 29, kWhiteQueen);
  SetPiece(b, -1, kWhiteQueen);
  // Writes to off-board squares change nothing, checked against the whole record.
  EXPECT_EQ(b, before);
  for (int s : {0, 7, 34, 70, 77}) EXPECT_FALSE(IsOffBoard(s)) << s;
}

TEST(Board, WritingASquareChangesOnlyItsNibble) {
  ChessBoardType b;
  for (int rank = 0; rank < 8; ++rank) {
    // The pattern (rank+file)%13 gives neighbouring squares different codes, so a write that
    // spilled into the next nibble would show.
    for (int file = 0; file < 8; ++file)
      SetPiece(b, rank * 10 + file, PieceType((rank + file) % 13));
  }
  SetPiece(b, 45, kBlackKing);
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      const int s = rank * 10 + file;
      // Square 45 (rank 4, file 5) would hold code 9 under the pattern; only it changes.
      EXPECT_EQ(GetPiece(b, s), s == 45 ? kBlackKing : PieceType((rank + file) % 13)) << s;
    }
  }
}

TEST(Board, PositionsDifferingOnlyInEnPassantAreDifferent) {
  ChessBoardType a = InitialBoard(), b = InitialBoard();
  b.EnPassantSquare = 34;
  EXPECT_FALSE(BoardsAreEqual(a, b));
}

TEST(Board, DamagedBytesAreReportedNotTrusted) {
  const auto good = BoardToBytes(InitialBoard());
  struct Case {
    int index;
    std::uint8_t value;
  } cases[] = {{0, 0x3F}, {31, 0xD0}, {32, 2}, {36, 7}, {37, 24}, {37, 99}, {37, 0xFF}};
  for (const auto& c : cases) {
    auto bytes = good;
    // Each case alters one byte of an otherwise good record.
    bytes[c.index] = c.value;
    EXPECT_THROW(BoardFromBytes(bytes.data()), EDatabaseProblem) << c.index << " " << int(c.value);
  }
  auto withEnPassant = good;
  withEnPassant[37] = 44;
  EXPECT_EQ(BoardFromBytes(withEnPassant.data()).EnPassantSquare, 44);
}

TEST(Moves, ByteOrderAndEquality) {
  const ChessMoveType m{12, 34, 0, 3};
  // Little-endian bytes 0x0C, 0x22, 0x00, 0x03: from 12, to 34, no promotion, diacritic 3.
  EXPECT_EQ(MoveToUInt32(m), 0x0300220Cu);
  const ChessMoveType back = MoveFromUInt32(0x0300220Cu);
  EXPECT_EQ(back.FromSquare, 12);
  EXPECT_EQ(back.ToSquare, 34);
  EXPECT_EQ(back.Diacritic, 3);
  EXPECT_TRUE(MovesAreEqual(m, ChessMoveType{12, 34, 0, 1}));  // diacritic ignored
  EXPECT_FALSE(MovesAreEqual(m, ChessMoveType{12, 44, 0, 3}));
  // A promotion piece stored in white codes for a black move is the same move.
  EXPECT_TRUE(
      MovesAreEqual(ChessMoveType{14, 4, kBlackQueen, 1}, ChessMoveType{14, 4, kWhiteQueen, 1}));
  EXPECT_FALSE(
      MovesAreEqual(ChessMoveType{14, 4, kBlackQueen, 1}, ChessMoveType{14, 4, kBlackKnight, 1}));
}

TEST(Moves, StoredMovesOutOfRangeAreDamagedRecords) {
  EXPECT_NO_THROW(CheckStoredMove(ChessMoveType{12, 34, 0, 1}));
  EXPECT_NO_THROW(CheckStoredMove(ChessMoveType{64, 74, kBlackKnight, 7}));
  // 38 has file digit 8, -1 is below the board, and diacritics 0 and 8 lie outside 1..7; the pawn,
  // king and 13 promotion codes are refused too.
  const ChessMoveType bad[] = {{12, 38, 0, 1},          {-1, 34, 0, 1},  {12, 34, kWhitePawn, 1},
                               {12, 34, kBlackKing, 1}, {12, 34, 13, 1}, {12, 34, 0, 0},
                               {12, 34, 0, 8}};
  for (const auto& m : bad) {
    EXPECT_THROW(CheckStoredMove(m), EDatabaseProblem)
        << int(m.FromSquare) << "-" << int(m.ToSquare);
  }
}

TEST(Moves, TakeBackRecordBytesRoundTripAndDamageIsReported) {
  TUnMove u{4, 6, 7, 5, kWhiteKing, 0, kWhiteRook, 0, true, true, true, false, false, 0};
  const auto bytes = UnMoveToBytes(u);
  // In the damage cases, 88 in byte 2 is an off-board square under rank*10+file, and 13 in byte 5
  // lies past the codes 0..12.
  EXPECT_EQ(bytes.size(), 14u);
  EXPECT_EQ(UnMoveFromBytes(bytes.data()), u);
  auto badPiece = bytes;
  badPiece[5] = 13;
  EXPECT_THROW(UnMoveFromBytes(badPiece.data()), EDatabaseProblem);
  auto badSquare = bytes;
  badSquare[2] = 88;
  EXPECT_THROW(UnMoveFromBytes(badSquare.data()), EDatabaseProblem);
}

TEST(Position, CreateGivesTheInitialPosition) {
  TChessPosition p;
  EXPECT_TRUE(p.WhiteOnMove());
  EXPECT_TRUE(p.WhiteCanCastleKingside() && p.WhiteCanCastleQueenside());
  EXPECT_TRUE(p.BlackCanCastleKingside() && p.BlackCanCastleQueenside());
  EXPECT_EQ(p.EnPassantSquare(), 0);
  // Square 4 is e1 and 73 is d8 under rank*10+file.
  EXPECT_EQ(p.PieceOnSquare(4), kWhiteKing);
  EXPECT_EQ(p.PieceOnSquare(73), kBlackQueen);
  EXPECT_FALSE(p.NoPawns());
  EXPECT_EQ(p.SquareOfKingOnMove(), 4);
  p.SetBoard(EmptyBoard());
  EXPECT_TRUE(p.NoPawns());
  // An empty board has no king, so asking for it is reported as a damaged record, not given a
  // default answer.
  EXPECT_THROW(p.SquareOfKingOnMove(), EDatabaseProblem);
}

}  // namespace
}  // namespace tav
