// The legacy board and records: rights word, the en passant and
// playability checks, and the bounds of every field read.
#include <gtest/gtest.h>

#include "core/fen.h"
#include "legacy/legacy_records.h"
#include "legacy_test_support.h"

namespace tav::legacy::test {
namespace {

TEST(LegacyBoard, RightsWordLayout) {
  // White to move, White kingside and Black queenside, en passant d5 (43).
  const TLegacyBoard legacy = LegacyFen("r3k3/8/8/3pP3/8/8/8/4K2R w Kq d6");
  // The low byte of the rights word holds the side-to-move and castling flags. The high byte holds
  // the square of the pawn that moved: with squares numbered rank*10+file from a1 = 0, d5 is 43.
  EXPECT_EQ(RightsWordOf(legacy), 1 | 8 | 16 | (43 << 8));
  EXPECT_EQ(legacy[32], 1 | 8 | 16);
  EXPECT_EQ(legacy[33], 43);
  // The squares are the board record's words, little-endian.
  const ChessBoardType board = Fen("r3k3/8/8/3pP3/8/8/8/4K2R w Kq d6");
  // Bytes 0 to 31 hold sixteen square words, low byte first; bytes 32 and 33 hold the rights word.
  for (int w = 0; w < 16; ++w) {
    EXPECT_EQ(legacy[2 * w] | (legacy[2 * w + 1] << 8), board.Squares[w]) << w;
  }
  ChessBoardType back;
  // Converting back restores the same board, the en passant square d6 included.
  EXPECT_EQ(ConvertLegacyBoard(legacy, back), TBoardCheck::kAccepted);
  EXPECT_EQ(back, board);
}

TEST(LegacyBoard, EnPassantSquaresFollowTheDoubleStepRuleAndImpossibleBoardsAreRefused) {
  struct Case {
    const char* name;
    std::string fen;
    int rightsHighByte;  // -1: as the FEN gives it
    TBoardCheck expected;
    int enPassant;
  };
  // A legacy en passant value names the pawn that moved: d5 gives 43 and d4 gives 33. 48 would be
  // file 8, past the h-file. 200 and 12 are refused as well, and a dropped square leaves the rest
  // of the board accepted.
  const Case cases[] = {
      {"start", std::string(kStartFEN), -1, TBoardCheck::kAccepted, 0},
      {"black pawn just moved beside a white one", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", -1,
       TBoardCheck::kAccepted, 43},
      {"white pawn just moved beside a black one", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3", -1,
       TBoardCheck::kAccepted, 33},
      {"no enemy pawn beside", "4k3/8/8/3p4/8/8/8/4K3 w - -", 43, TBoardCheck::kEnPassantDropped,
       0},
      {"square behind the pawn taken", "4k3/8/3n4/3pP3/8/8/8/4K3 w - -", 43,
       TBoardCheck::kEnPassantDropped, 0},
      {"wrong rank for the side to move", "4k3/8/8/3pP3/8/8/8/4K3 b - -", 43,
       TBoardCheck::kEnPassantDropped, 0},
      {"off-board value", "4k3/8/8/3pP3/8/8/8/4K3 w - -", 48, TBoardCheck::kEnPassantDropped, 0},
      {"negative value", "4k3/8/8/3pP3/8/8/8/4K3 w - -", 200, TBoardCheck::kEnPassantDropped, 0},
      {"high byte 1..29", "4k3/8/8/3pP3/8/8/8/4K3 w - -", 12, TBoardCheck::kEnPassantDropped, 0},
      {"no white king", "4k3/8/8/8/8/8/8/8 w - -", -1, TBoardCheck::kImpossible, 0},
      {"two black kings", "4k2k/8/8/8/8/8/8/4K3 w - -", -1, TBoardCheck::kImpossible, 0},
      {"pawn on the last rank", "3Pk3/8/8/8/8/8/8/4K3 w - -", -1, TBoardCheck::kImpossible, 0},
      {"side not to move in check", "4k3/4R3/8/8/8/8/8/4K3 w - -", -1, TBoardCheck::kImpossible, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChessBoardType board;
    // Boards the FEN reader refuses are built square by square.
    std::string reason;
    // Boards the reader refuses must be among the impossible cases. They are placed square by
    // square instead, with codes 1 to 12 following the order PNBRQKpnbrqk and squares numbered
    // rank*10+file.
    if (!MakeBoardFromEPD(c.fen, board, &reason)) {
      board = EmptyBoard();
      ASSERT_EQ(c.expected, TBoardCheck::kImpossible) << reason;
      const std::string placement = c.fen.substr(0, c.fen.find(' '));
      int rank = 7, file = 0;
      for (char ch : placement) {
        if (ch == '/') {
          --rank;
          file = 0;
        } else if (ch >= '1' && ch <= '8') {
          file += ch - '0';
        } else {
          const std::string letters = "PNBRQKpnbrqk";
          SetPiece(board, rank * 10 + file++, PieceType(letters.find(ch) + 1));
        }
      }
      // Only the side to move is taken from the FEN; castling and en passant stay empty.
      board.WhiteOnMove = c.fen.find(" w") != std::string::npos;
    }
    TLegacyBoard legacy = LegacyBoardFrom(board);
    // Overrides only the en passant byte of the rights word.
    if (c.rightsHighByte >= 0) legacy[33] = std::uint8_t(c.rightsHighByte);
    // Starting from the initial board shows whether a refused board leaves the target untouched.
    ChessBoardType converted = InitialBoard();
    EXPECT_EQ(ConvertLegacyBoard(legacy, converted), c.expected);
    if (c.expected != TBoardCheck::kImpossible) {
      EXPECT_EQ(converted.EnPassantSquare, c.enPassant);
      // A dropped square is expected as 0, with the rest of the board unchanged.
      board.EnPassantSquare = SquareType(c.enPassant);
      EXPECT_EQ(converted, board);
    } else {
      EXPECT_EQ(converted, InitialBoard()) << "an impossible board leaves the result alone";
    }
  }
  // A piece code above 12 makes the board impossible.
  TLegacyBoard bad = LegacyFen(kStartFEN);
  // Sets the low four bits of byte 10, giving that square the code 15.
  bad[10] |= 0x0F;
  ChessBoardType converted;
  std::string reason;
  EXPECT_EQ(ConvertLegacyBoard(bad, converted, &reason), TBoardCheck::kImpossible);
  EXPECT_EQ(reason, "The position has a bad piece value.");
}

// Every field is filled, several at the edges of their ranges: 65535 variations, an assessment of
// -32767, an opening code with a high byte, and a script whose last line has no terminator.
TLegacyPosition FullPosition() {
  TLegacyPosition p;
  p.Board = LegacyFen(kStartFEN);
  p.StaticRate = 1;
  p.BacksolvedRate = 10;
  p.Certainty = 2;
  p.TotalVariations = 65535;
  p.NumericAssessment = -32767;
  p.OpeningCode =
      "C\xE9"
      "60";
  p.Candidates = {{{14, 34, 0, 2}, true, false, true}, {{13, 33, 0, 7}, false, true, false}};
  p.UnCandidates = {{{1, 2, 255, 255, 3, 4, 0, 0}, 0x2B1F}};
  p.Comment = "{\\rtf1 one\\par two\\par}";
  p.Script = "DR34\rda1434\rH1";
  return p;
}

TEST(LegacyRecords, APositionRecordDecodesFieldByField) {
  // The record is encoded by the writer in the support code, then decoded by the code under test.
  const std::string record = writer::EncodePositionRecord(FullPosition());
  TPositionRecordLegacy d;
  std::vector<std::string> comment;
  std::string reason;
  ASSERT_TRUE(DecodePositionRecord(record, d, comment, reason)) << reason;
  EXPECT_EQ(d.Board, LegacyFen(kStartFEN));
  EXPECT_EQ(d.StaticInformantRate, 1);
  EXPECT_EQ(d.BacksolvedInformantRate, 10);
  EXPECT_EQ(d.Certainty, 2);
  EXPECT_EQ(d.TotalVariationsInTree, 65535);
  EXPECT_EQ(d.NumericAssessment, -32767);
  // The high byte of the opening code arrives as a two-byte sequence.
  EXPECT_EQ(d.OpeningCode,
            "C\xC3\xA9"
            "60");
  ASSERT_EQ(d.NumberOfCandidates, 2);
  EXPECT_EQ(MoveToUInt32(d.Candidates[1].Move), MoveToUInt32({13, 33, 0, 7}));
  // A candidate's three booleans are green, yellow and red, in the order FullPosition writes them.
  EXPECT_TRUE(d.Candidates[0].GreenHighlight && d.Candidates[0].RedHighlight);
  EXPECT_FALSE(d.Candidates[0].YellowHighlight);
  EXPECT_TRUE(d.Candidates[1].YellowHighlight);
  ASSERT_EQ(d.NumberOfUnCandidates, 1);
  EXPECT_EQ(d.UnCandidates[0].RightsWord, 0x2B1F);
  // The take-back's bytes and rights word pass through unchanged.
  EXPECT_EQ(d.UnCandidates[0].Bytes[2], 255);
  // The RTF comment is split at each \par into plain lines.
  EXPECT_EQ(comment, (std::vector<std::string>{"one", "two"}));
  // The unterminated last script line is lost.
  EXPECT_EQ(d.fScriptCommands, (std::vector<std::string>{"DR34", "da1434"}));
}

TEST(LegacyRecords, EveryRecordCutShortIsRefused) {
  const std::string record = writer::EncodePositionRecord(FullPosition());
  // Every prefix of the record, from empty to one byte short, must fail and give a reason.
  for (std::size_t n = 0; n < record.size(); ++n) {
    TPositionRecordLegacy d;
    std::vector<std::string> comment;
    std::string reason;
    EXPECT_FALSE(DecodePositionRecord(record.substr(0, n), d, comment, reason)) << n;
    EXPECT_FALSE(reason.empty());
  }
  // Extra bytes after the last field are not read.
  TPositionRecordLegacy d;
  std::vector<std::string> comment;
  std::string reason;
  // Bytes after the last field are ignored.
  EXPECT_TRUE(DecodePositionRecord(record + "junk", d, comment, reason));
}

TEST(LegacyRecords, CountsPastThirtyAreCountedAndLongCommentsCut) {
  TLegacyPosition p = FullPosition();
  p.Candidates.assign(31, {{14, 34, 0, 1}});
  p.Candidates[30].Move.ToSquare = 24;
  p.UnCandidates.assign(33, {{1, 2, 255, 255, 3, 4, 0, 0}, 0});
  // A comment of 61,000 bytes keeps its first 60,000; the script after it
  // is found where the full length puts it.
  p.Comment = "{\\rtf1 " + std::string(60993, 'x') + "}";
  // "{\rtf1 " is 7 bytes, so the first 60,000 bytes keep 59,993 x's and lose the closing brace;
  // that is the 60000 - 7 expected below.
  TPositionRecordLegacy d;
  std::vector<std::string> comment;
  std::string reason;
  ASSERT_TRUE(DecodePositionRecord(writer::EncodePositionRecord(p), d, comment, reason)) << reason;
  // Counts above 30 are capped at 30 and the surplus is counted: 31 candidates leave 1 out, and 33
  // take-backs leave 3 out.
  EXPECT_EQ(d.NumberOfCandidates, 30);
  EXPECT_EQ(d.CandidatesLeftOut, 1);
  EXPECT_EQ(d.NumberOfUnCandidates, 30);
  EXPECT_EQ(d.UnCandidatesLeftOut, 3);
  ASSERT_EQ(comment.size(), 1u);
  EXPECT_EQ(comment[0], std::string(60000 - 7, 'x'));
  EXPECT_EQ(d.fScriptCommands, (std::vector<std::string>{"DR34", "da1434"}));
}

TEST(LegacyRecords, NameRecordsHaveTheirFixedSizeAndABoundedName) {
  TLegacyName n{LegacyFen(kStartFEN), "Open game"};
  const std::string record = writer::EncodeNameRecord(n);
  // Name records have a fixed size of 239 bytes.
  ASSERT_EQ(record.size(), 239u);
  TLegacyBoard board{};
  std::string name, reason;
  ASSERT_TRUE(DecodeNameRecord(record, board, name, reason));
  EXPECT_EQ(board, n.Board);
  EXPECT_EQ(name, "Open game");
  std::string tooLong = record;
  // Byte 38 holds the name's length, and a length of 201 is refused.
  tooLong[38] = char(201);
  EXPECT_FALSE(DecodeNameRecord(tooLong, board, name, reason));
  EXPECT_EQ(reason, "the name record says its name has 201 characters");
  // A record one byte short is refused, and the reason gives both sizes.
  EXPECT_FALSE(DecodeNameRecord(record.substr(0, 238), board, name, reason));
  EXPECT_EQ(reason, "the name record has 238 bytes instead of 239");
}

}  // namespace
}  // namespace tav::legacy::test
