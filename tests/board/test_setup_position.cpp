// The position setup rules without the window: the boxes, refusals,
// dropped rights and name checks.
#include <gtest/gtest.h>

#include "board/setup_position.h"
#include "board_test_support.h"
#include "core/position.h"
#include "support.h"

namespace tav::test {
namespace {

// Only the two kings, on e1 (4) and e8 (74); the name and en passant cases below rely on the rules
// accepting this board.
const ChessBoardType kKings = BoardWith({{4, kWhiteKing}, {74, kBlackKing}});

TEST(SetupPosition, EnPassantBoxGivesThePawnSquare) {
  struct Case {
    std::string box;
    bool whiteToMove;
    int square;
  };
  // The letter picks the file, in either case, and the side to move picks the rank: "E" with White
  // to move is 44, and "e" with Black to move is 34. Anything but a letter a to h gives 0.
  const Case cases[] = {{"E", true, 44}, {"e", false, 34}, {"a", true, 40}, {"H", false, 37},
                        {"", true, 0},   {"x", true, 0},   {"4", false, 0}, {"i", true, 0}};
  for (const Case& c : cases) {
    SetupControls controls;
    controls.whiteToMove = c.whiteToMove;
    controls.enPassant = c.box;
    EXPECT_EQ(TSetupPosition::ApplyControls(kKings, controls).EnPassantSquare, c.square)
        << "'" << c.box << "'";
  }
  ScriptedPrompts prompts;
  TSetupPosition setup(prompts, nullptr);
  // The reverse turns the square back into a lowercase letter. Squares 24 and 57 give an empty
  // box, as 0 does.
  for (auto [square, box] : std::vector<std::pair<int, std::string>>{
           {44, "e"}, {33, "d"}, {0, ""}, {24, ""}, {57, ""}}) {
    ChessBoardType board = kKings;
    board.EnPassantSquare = SquareType(square);
    EXPECT_EQ(setup.ControlsFor(board).enPassant, box) << square;
  }
}

TEST(SetupPosition, UnplayablePositionsAreRefusedWithTheReason) {
  // The refused boards are: no kings, one king, two white kings, a white pawn on the first rank, a
  // black pawn on the eighth rank, and the side not to move in check.
  const ChessBoardType cases[] = {
      EmptyBoard(),
      BoardWith({{4, kWhiteKing}}),
      BoardWith({{4, kWhiteKing}, {74, kBlackKing}, {20, kWhiteKing}}),
      BoardWith({{4, kWhiteKing}, {74, kBlackKing}, {1, kWhitePawn}}),
      BoardWith({{4, kWhiteKing}, {74, kBlackKing}, {71, kBlackPawn}}),
      // White to move while the black king stands in check.
      BoardWith({{4, kWhiteKing}, {74, kBlackKing}, {14, kWhiteRook}}),
  };
  for (const ChessBoardType& board : cases) {
    SetupControls controls;
    controls.name = "Named";
    // ReasonFor also expects the rules to refuse the board. The reason must be non-empty for the
    // error text below to carry it.
    const std::string reason = ReasonFor(board);
    ASSERT_FALSE(reason.empty());
    ScriptedPrompts prompts;
    // The scripted error must match this exact text, and Done() below checks that the script was
    // played through.
    prompts.Expect("error", "This position cannot be set up: " + reason);
    TSetupPosition setup(prompts, nullptr);
    setup.Begin(InitialBoard());
    EXPECT_FALSE(setup.Confirm(board, controls));
    EXPECT_TRUE(prompts.Done());
    // A refused Confirm leaves the board given to Begin as the result.
    EXPECT_EQ(setup.GetBoard(), InitialBoard());
  }
}

TEST(SetupPosition, RightsThePiecesDoNotAllowAreDropped) {
  // The white king has left e1, so White's castling rights go; Black's stay.
  const ChessBoardType board = BoardWith({{5, kWhiteKing},
                                          {0, kWhiteRook},
                                          {7, kWhiteRook},
                                          {74, kBlackKing},
                                          {70, kBlackRook},
                                          {77, kBlackRook},
                                          {43, kBlackPawn},
                                          {33, kWhitePawn}},
                                         false);
  SetupControls controls;
  controls.whiteToMove = false;
  // All four rights are ticked. White's go because the king stands on f1 (5); Black's stay because
  // the king and both rooks are at home.
  controls.whiteCanCastleKingside = controls.whiteCanCastleQueenside = true;
  controls.blackCanCastleKingside = controls.blackCanCastleQueenside = true;
  controls.enPassant = "d";  // the white pawn on d4 has no black pawn beside it
  controls.name = "Castles";
  ScriptedPrompts prompts;
  TSetupPosition setup(prompts, nullptr);
  setup.Begin(InitialBoard());
  // No prompt is scripted, yet Confirm succeeds while correcting the rights and the en passant
  // square.
  ASSERT_TRUE(setup.Confirm(board, controls));
  const ChessBoardType result = setup.GetBoard();
  EXPECT_FALSE(result.WhiteCanCastleKingside);
  EXPECT_FALSE(result.WhiteCanCastleQueenside);
  EXPECT_TRUE(result.BlackCanCastleKingside);
  EXPECT_TRUE(result.BlackCanCastleQueenside);
  EXPECT_EQ(result.EnPassantSquare, 0);  // no black pawn beside d4
  EXPECT_FALSE(result.WhiteOnMove);
  EXPECT_EQ(setup.GetBoardName(), "Castles");

  // A double step that really happened keeps its en passant square.
  const ChessBoardType ep =
      BoardWith({{4, kWhiteKing}, {74, kBlackKing}, {43, kWhitePawn}, {44, kBlackPawn}});
  // Resetting the controls puts White on move again, as BoardWith's default does. "E" then gives
  // 44, and the white pawn on d5 (43) beside it keeps that square.
  controls = {};
  controls.enPassant = "E";
  controls.name = "EP";
  ASSERT_TRUE(setup.Confirm(ep, controls));
  EXPECT_EQ(setup.GetBoard().EnPassantSquare, 44);
}

TEST(SetupPosition, NameChecksOnOk) {
  FakeBoardNames book;
  const ChessBoardType other = BoardWith({{0, kWhiteKing}, {77, kBlackKing}, {33, kWhiteKnight}});
  // "Taken" names a different board, while "Mine" already names the board being confirmed.
  book.names["Taken"] = other;
  book.names["Mine"] = kKings;
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, Answer>> questions;
    bool closes;
    std::string stored;
  };
  const std::string q1 = "Are you sure you want to save this board without a name?";
  const std::string q2 = "Do you want to overwrite the board with the same name?";
  // An empty name asks q1, and a name held by another board asks q2; answering no keeps the dialog
  // open. A 50-character name is stored cut to 41 characters.
  const Case cases[] = {
      {"", {{q1, Answer::kNo}}, false, ""},
      {"", {{q1, Answer::kYes}}, true, ""},
      {"Taken", {{q2, Answer::kNo}}, false, ""},
      {"Taken", {{q2, Answer::kYes}}, true, "Taken"},
      {"Mine", {}, true, "Mine"},  // its own name asks nothing
      {"Fresh", {}, true, "Fresh"},
      {std::string(50, 'x'), {}, true, std::string(41, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompts prompts;
    for (auto& [text, answer] : c.questions) prompts.Expect("question", text, answer);
    TSetupPosition setup(prompts, &book);
    setup.Begin(InitialBoard());
    SetupControls controls;
    controls.name = c.name;
    // Confirm's result tells whether the dialog may close.
    EXPECT_EQ(setup.Confirm(kKings, controls), c.closes);
    EXPECT_TRUE(prompts.Done());
    if (c.closes) {
      EXPECT_EQ(setup.GetBoard(), kKings);
      // A blank name saved anyway is stored empty.
      EXPECT_EQ(setup.GetBoardName(), c.stored);
    }
  }
}

TEST(SetupPosition, StartCurrentAndClear) {
  FakeBoardNames book;
  const ChessBoardType current = BoardWith({{4, kWhiteKing}, {74, kBlackKing}, {34, kWhitePawn}});
  // The book knows a name for the initial board but none for the current one.
  book.names["Start position"] = InitialBoard();
  ScriptedPrompts prompts;
  TSetupPosition setup(prompts, &book);
  setup.Begin(current);
  EXPECT_EQ(setup.EditedBoard(), current);

  // Start shows the initial board with all four castling rights and the name the book gives that
  // board.
  SetupControls shown = setup.Start();
  EXPECT_EQ(setup.EditedBoard(), InitialBoard());
  EXPECT_TRUE(shown.whiteCanCastleKingside && shown.blackCanCastleQueenside);
  EXPECT_EQ(shown.name, "Start position");

  shown.whiteToMove = false;
  shown.enPassant = "c";
  // Clear empties every square and drops the castling rights. It keeps the side to move and the en
  // passant box from the controls passed in.
  const SetupControls cleared = setup.Clear(shown);
  EXPECT_FALSE(cleared.whiteToMove);
  EXPECT_EQ(cleared.enPassant, "c");
  EXPECT_FALSE(cleared.whiteCanCastleKingside || cleared.whiteCanCastleQueenside ||
               cleared.blackCanCastleKingside || cleared.blackCanCastleQueenside);
  for (int square = 0; square <= 77; ++square) EXPECT_EQ(GetPiece(setup.EditedBoard(), square), 0);

  // Current returns to the board given to Begin. The book has no name for it, so the name is
  // empty.
  shown = setup.Current();
  EXPECT_EQ(setup.EditedBoard(), current);
  EXPECT_EQ(shown.name, "");
  EXPECT_TRUE(shown.whiteToMove);
}

}  // namespace
}  // namespace tav::test
