// The game tree file as the reader sees it: the row codec by tables, the
// files the reader refuses (and leaves as they were), raw keys, and damaged
// rows reported once and skipped.
#include <gtest/gtest.h>

#include "core/board_key.h"
#include "core/errors.h"
#include "core/fen.h"
#include "core/parser.h"
#include "games/tree_book.h"
#include "games/tree_codec.h"
#include "games/tree_writer.h"
#include "games_test_util.h"
#include "store/sqlite.h"
#include "tree_test_util.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& snippet, int n) {
  std::string text;
  // The snippets are joined with "~" and no trailing separator. For example, `Repeat("/C!", 2)`
  // gives "/C!~/C!".
  for (int i = 0; i < n; ++i) text += (i ? "~" : "") + snippet;
  return text;
}

// Squares and pieces + 33: e2 "/", e4 "C", b7 "^", a8 "g", b2 ",", a1 "!",
// white queen "&", black knight ")".
TEST(TreeCodec, CandidatesRoundTripAndDecodeAsWritten) {
  // Each move is three characters (from, to, promotion), each value plus 33. e2e4 is 14→'/',
  // 34→'C', 0→'!'. Moves are joined by "~", and e7e5 gives 64→'a', 44→'M'.
  struct Case {
    const char* what;
    std::vector<ChessMoveType> moves;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"no moves", {}, ""},
      {"e2e4", {{14, 34, 0, 1}}, "/C!"},
      {"two moves", {{14, 34, 0, 1}, {64, 44, 0, 1}}, "/C!~aM!"},
      {"a white queen promotion", {{61, 70, kWhiteQueen, 1}}, "^g&"},
      {"a black knight underpromotion", {{11, 0, kBlackKnight, 1}}, ",!)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EncodeTreeCandidates(c.moves.data(), int(c.moves.size())), c.text);
    TTreeCandidateArray decoded;
    ASSERT_EQ(DecodeTreeCandidates(c.text, decoded), int(c.moves.size()));
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
      EXPECT_EQ(decoded[i].Move.FromSquare, c.moves[i].FromSquare);
      EXPECT_EQ(decoded[i].Move.ToSquare, c.moves[i].ToSquare);
      EXPECT_EQ(decoded[i].Move.PromotionPiece, c.moves[i].PromotionPiece);
      // The text holds no results, so every decoded candidate has zero games.
      EXPECT_EQ(decoded[i].Games(), 0);
    }
  }
}

// Each take-back must decode to the same value and, applied to the board after the move, give back
// the board before it. The cases cover moves that change squares other than from and to.
TEST(TreeCodec, UnCandidatesRoundTripForEveryKindOfMove) {
  struct Case {
    const char* what;
    std::string fen;
    std::string san;
  };
  const std::vector<Case> cases = {
      {"a pawn's double step", kStartFEN, "e4"},
      {"castling moves the rook on the other squares",
       "r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq -", "O-O-O"},
      {"en passant takes the pawn on another square",
       "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", "exf6"},
      {"a capturing promotion", "rn1qkbnr/pP1bpppp/8/8/8/8/PPPP1PPP/RNBQKBNR w KQkq -", "bxa8=Q"},
      {"Black to move, no castling", "4k3/8/8/8/8/8/4p3/K7 b - -", "e1=N"},
  };
  std::vector<TUnMove> all;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChessBoardType before = Fen(c.fen);
    const TUnMove u = MakeUnMove(before, Move(before, c.san));
    const std::string text = EncodeTreeUnCandidates(&u, 1);
    ASSERT_EQ(text.size(), 14u);
    TTreeUnCandidateArray decoded;
    ASSERT_EQ(DecodeTreeUnCandidates(text, decoded), 1);
    EXPECT_EQ(decoded[0], u);
    EXPECT_EQ(ApplyUnMove(BoardAfterMove(before, Move(before, c.san)), decoded[0]), before);
    all.push_back(u);
  }
  const std::string joined = EncodeTreeUnCandidates(all.data(), int(all.size()));
  // Five snippets of 14 characters with four separators make 74 characters, and 74 + 1 = 5 × 15.
  EXPECT_EQ(joined.size() + 1, all.size() * 15);
  TTreeUnCandidateArray decoded;
  ASSERT_EQ(DecodeTreeUnCandidates(joined, decoded), int(all.size()));
  EXPECT_TRUE(std::equal(all.begin(), all.end(), decoded.begin()));
  // The snippet of e2e4 from the initial position, character by character.
  EXPECT_EQ(joined.substr(0, 14), "/C  \"!!!!yyyyy");
}

// 150 moves is the limit both ways. 151 candidates or take-backs make the writer throw
// `EAssertionFailed`, and the reader refuses them with "more than 150".
TEST(TreeCodec, OneHundredFiftyMovesEachWayAndNotOneMore) {
  const ChessMoveType e2e4{14, 34, 0, 1};
  std::vector<ChessMoveType> moves(150, e2e4);
  TTreeCandidateArray candidates;
  EXPECT_EQ(DecodeTreeCandidates(EncodeTreeCandidates(moves.data(), 150), candidates), 150);
  // `moves` now holds 151 entries, so the next line asks to encode all of them.
  moves.push_back(e2e4);
  EXPECT_THROW(EncodeTreeCandidates(moves.data(), 151), EAssertionFailed);

  const TUnMove u = MakeUnMove(InitialBoard(), e2e4);
  std::vector<TUnMove> unMoves(151, u);
  TTreeUnCandidateArray decoded;
  EXPECT_EQ(DecodeTreeUnCandidates(EncodeTreeUnCandidates(unMoves.data(), 150), decoded), 150);
  EXPECT_THROW(EncodeTreeUnCandidates(unMoves.data(), 151), EAssertionFailed);
}

TEST(TreeCodec, WriterRefusesMovesItCannotEncode) {
  const ChessMoveType offBoard{14, 38, 0, 1};
  const ChessMoveType kingPromotion{61, 70, kWhiteKing, 1};
  EXPECT_THROW(EncodeTreeCandidates(&offBoard, 1), EAssertionFailed);
  EXPECT_THROW(EncodeTreeCandidates(&kingPromotion, 1), EAssertionFailed);
  TUnMove u = MakeUnMove(InitialBoard(), {14, 34, 0, 1});
  // A piece code of 13 is above the 12 the reader accepts, so the writer refuses it instead of
  // writing a row the reader would reject.
  u.FromSquarePiece = 13;
  EXPECT_THROW(EncodeTreeUnCandidates(&u, 1), EAssertionFailed);
}

// Every damaged text must raise `EDatabaseProblem` whose message contains the reason, and nothing
// may be accepted. Candidate text must be 4n − 1 characters long. "/C!x/C!" has the right length
// of 7, so it fails only on the missing separator.
TEST(TreeCodec, DamagedTextsAreRefusedWithTheReason) {
  const std::string e2e4 = "/C!";
  const std::string unMove = "/C  \"!!!!yyyyy";
  struct Case {
    const char* what;
    bool candidates;
    std::string text;
    const char* reason;
  };
  // With the plus-33 rule, ' ' is −1, 'o' is 78, '\'' is 6 (a king) and '.' is 13, which explains
  // each "not a move".
  const std::vector<Case> cases = {
      {"too short", true, "/C", "wrong length"},
      {"a separator too many", true, "/C!~", "wrong length"},
      {"a snippet of four", true, "/C!!", "wrong length"},
      {"no separator", true, "/C!x/C!", "missing a \"~\""},
      {"a square below a1", true, " C!", "not a move"},
      {"a square with file 9", true, ")C!", "not a move"},
      {"a square above h8", true, "/o!", "not a move"},
      {"a king promotion", true, "/C'", "not a move"},
      {"a promotion code above 12", true, "/C.", "not a move"},
      {"151 candidates", true, Repeat(e2e4, 151), "more than 150"},
      {"an uncandidate of 13", false, unMove.substr(0, 13), "wrong length"},
      {"uncandidates without separator", false, unMove + "x" + unMove, "missing a \"~\""},
      {"a castling flag that is no flag", false, "/C  \"!!!!yxyyy", "not a take-back"},
      {"a piece code above 12", false, "/C  .!!!!yyyyy", "not a take-back"},
      {"a blank from-square", false, " C  \"!!!!yyyyy", "not a take-back"},
      {"an en passant square off the board", false, "/C  \"!!!yyyyyy", "not a take-back"},
      {"151 uncandidates", false, Repeat(unMove, 151), "more than 150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      if (c.candidates) {
        TTreeCandidateArray a;
        DecodeTreeCandidates(c.text, a);
      } else {
        TTreeUnCandidateArray a;
        DecodeTreeUnCandidates(c.text, a);
      }
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseProblem& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// ---- the reader ----

std::string Bytes(const fs::path& file) {
  // Reads the whole file, so tests can compare its bytes before and after the reader touched it.
  return tav::test::ReadFile(file);
}

TEST(TreeBook, RefusesEveryFileThatIsNotAVersion104TreeAndLeavesItAsItWas) {
  TempDir dir;
  // Creates a file and runs each statement in order. The connection is destroyed when the helper
  // returns.
  const auto database = [&](const std::string& name, const std::vector<std::string>& sql) {
    const fs::path file = dir / name;
    sql::Connection c(file.string(), sql::OpenMode::kCreate);
    for (const std::string& s : sql) c.Execute(s);
    return file;
  };
  const fs::path tree105 = dir / "newer.GMT";
  WriteTree(tree105, {});
  {
    // The temporary connection is destroyed at the end of this statement, before the reader opens
    // the file.
    sql::Connection(tree105.string(), sql::OpenMode::kReadWrite)
        .Execute("PRAGMA user_version = 105");
  }
  tav::test::WriteFile(dir / "text.GMT", "This is a text file, not a tree.\n");
  struct Case {
    const char* what;
    fs::path file;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a missing file", dir / "missing.GMT", "does not exist"},
      {"a text file", dir / "text.GMT", "not a database"},
      {"a database without the table", database("other.GMT", {"CREATE TABLE t (a INT)"}),
       "no table of positions"},
      {"an ebook of data version 104",
       database("ebook.GMT", {"CREATE TABLE tMainPosition (fboard CHAR(70) PRIMARY KEY, "
                              "fcandidate_moves TEXT, funcandidate_moves TEXT)",
                              "PRAGMA user_version = 104"}),
       "other columns"},
      {"a tree of another version", tree105, "data version 105"},
      {"a tree without a version",
       database("zero.GMT",
                {"CREATE TABLE tMainPosition (fboard CHAR(70) PRIMARY KEY,fwhite_wins INT, "
                 "fblack_wins INT, fdraws INT, flatest_year INT, fcandidate_moves TEXT, "
                 "funcandidate_moves TEXT)"}),
       "data version 0"},
  };
  ScriptedPrompts prompts;  // nothing is shown: the caller shows the refusal
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused file must stay exactly as found: still present or still absent, with the same
    // bytes and no "-journal" file left behind. The exception must name both the reason and the
    // file.
    const bool existed = fs::exists(c.file);
    const std::string before = existed ? Bytes(c.file) : "";
    TTreeBook01 tree(prompts);
    try {
      tree.OpenDatabase(c.file.string());
      ADD_FAILURE() << "opened";
    } catch (const EFileProblem& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
      EXPECT_NE(text.find(c.file.string()), std::string::npos) << text;
    }
    EXPECT_FALSE(tree.IsOpen());
    EXPECT_EQ(fs::exists(c.file), existed);
    if (existed) {
      EXPECT_EQ(Bytes(c.file), before);
    }
    EXPECT_FALSE(fs::exists(c.file.string() + "-journal"));
    EXPECT_FALSE(IsGameTreeFile(c.file));
  }
}

TEST(TreeBook, ReadsWithoutEverWritingEvenAReadOnlyFile) {
  TempDir dir;
  const fs::path file = dir / "tree.GMT";
  const ChessBoardType start = InitialBoard();
  const ChessBoardType e4 = After({"e4"});
  // A row spec is the board, then the results as {white wins, black wins, draws, latest year},
  // then candidate moves and take-backs.
  WriteTree(file, {{start, {5, 3, 2, 2001}, {Move(start, "e4")}, {}},
                   {e4, {5, 3, 2, 2001}, {}, {MakeUnMove(start, Move(start, "e4"))}}});
  // Write bits are removed for everyone, so opening the tree must not need write access.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = Bytes(file);
  ScriptedPrompts prompts;
  TTreeBook01 tree(prompts);
  tree.OpenDatabase(file.string());
  EXPECT_EQ(tree.GetDataVersion(), 104);
  EXPECT_EQ(tree.NumberOfPositions(), 2);
  TTreePosition row;
  ASSERT_TRUE(tree.FillInEverything(start, row));
  EXPECT_EQ(row.Results, (TTreeResults{5, 3, 2, 2001}));
  ASSERT_EQ(row.NumberOfCandidates, 1);
  EXPECT_TRUE(MovesAreEqual(row.CandidateArray[0].Move, Move(start, "e4")));
  ASSERT_TRUE(tree.FillInEverything(e4, row));
  ASSERT_EQ(row.NumberOfUnCandidates, 1);
  EXPECT_EQ(ApplyUnMove(e4, row.UnCandidateArray[0]), start);
  EXPECT_TRUE(tree.Connection().IsReadOnly());
  tree.CloseDatabase();
  EXPECT_EQ(Bytes(file), before);
  EXPECT_TRUE(IsGameTreeFile(file));
}

TEST(TreeBook, KeysAreTheBoardAsPlayedSoColourReversedTwinsAreDifferentRows) {
  TempDir dir;
  const fs::path file = dir / "tree.GMT";
  // After 1.e4 e5 2.Nf3 Nc6 and its colour-reversed twin (1.e3 e5 2.e4 ... is
  // not needed: the twin is only looked up, it is never played).
  const ChessBoardType board = After({"e4", "e5", "Nf3"});
  // The first flag gives the colour-reversed board, which has the other side to move.
  const ChessBoardType twin = ApplyNormalization(board, TNormalization{true, false, false});
  ASSERT_FALSE(board.WhiteOnMove);
  ASSERT_TRUE(twin.WhiteOnMove);
  WriteTree(file, {{board, {7, 1, 2, 1999}, {}, {}}, {twin, {1, 2, 3, 2020}, {}, {}}});
  const std::map<std::string, std::string> rows = TreeRows(file);
  ASSERT_EQ(rows.size(), 2u);
  const std::string key = MakeStringFromChessBoard(board);
  // For this board with Black to move, the key ends in 'n'. The twin's key differs, so the two
  // boards are separate rows.
  EXPECT_EQ(key.back(), 'n');
  EXPECT_EQ(rows.count(key), 1u);
  EXPECT_EQ(rows.count(MakeStringFromChessBoard(twin)), 1u);
  EXPECT_NE(key, BoardKey(board)) << "the ebook's key is normalised, the tree's is not";

  ScriptedPrompts prompts;
  TTreeBook01 tree(prompts);
  tree.OpenDatabase(file.string());
  TTreeResults r;
  EXPECT_TRUE(tree.GetZovuVedadiResults(board, r));
  EXPECT_EQ(r, (TTreeResults{7, 1, 2, 1999}));
  EXPECT_TRUE(tree.GetZovuVedadiResults(twin, r));
  EXPECT_EQ(r, (TTreeResults{1, 2, 3, 2020}));
  // Absent: all 0, no moves.
  EXPECT_FALSE(tree.BoardExists(InitialBoard()));
  // Lookups of an absent board return false and reset their outputs to zero, whatever values the
  // outputs held before.
  r = {9, 9, 9, 9};
  EXPECT_FALSE(tree.GetZovuVedadiResults(InitialBoard(), r));
  EXPECT_EQ(r, TTreeResults{});
  TTreePosition row;
  row.NumberOfCandidates = 3;
  EXPECT_FALSE(tree.FillInEverything(InitialBoard(), row));
  EXPECT_EQ(row.NumberOfCandidates, 0);
  EXPECT_EQ(row.NumberOfUnCandidates, 0);
  EXPECT_EQ(row.Results.Games(), 0);
}

TEST(TreeBook, EachDamagedRowIsReportedOnceAndSkipped) {
  TempDir dir;
  const fs::path file = dir / "tree.GMT";
  const ChessBoardType start = InitialBoard();
  const char* kBadCount = "A count or the year is not a number in range.";
  struct Damage {
    const char* what;
    std::vector<std::string> line;
    std::string column;
    std::string value;  // SQL literal
    const char* reason;
  };
  const std::vector<Damage> damages = {
      {"a candidate text of the wrong length",
       {"e4"},
       "fcandidate_moves",
       "'/C!~'",
       "The candidate text has the wrong length (4 characters)."},
      {"an uncandidate with a bad flag",
       {"d4"},
       "funcandidate_moves",
       "'>P  \"!!!!yxyyy'",
       "Uncandidate 1 is not a take-back record."},
      {"a negative count", {"c4"}, "fwhite_wins", "-1", kBadCount},
      {"a year beyond 16 bits", {"Nf3"}, "flatest_year", "70000", kBadCount},
      {"a count that is text", {"b3"}, "fdraws", "'many'", kBadCount},
  };
  std::vector<TreeRowSpec> rows = {{start, {10, 10, 10, 2000}, {}, {}}};
  // Each damaged board is a different position after one move, so each damage hits its own row.
  for (const Damage& d : damages) rows.push_back({After(d.line), {1, 0, 0, 2000}, {}, {}});
  WriteTree(file, rows);
  {
    sql::Connection c(file.string(), sql::OpenMode::kReadWrite);
    for (const Damage& d : damages) {
      // A column name cannot be bound as a parameter, so it is put into the SQL text. The board
      // key is bound.
      sql::Statement s = c.Prepare("UPDATE tMainPosition SET " + d.column + " = " + d.value +
                                   " WHERE fboard = :fboard");
      s.Bind(":fboard", MakeStringFromChessBoard(After(d.line)));
      s.Run();
    }
  }
  tav::test::ScriptedPrompts prompts;
  // One message per damaged row, in the order of the lookups below. The three repeated lookups of
  // each row add no further messages.
  for (const Damage& d : damages) {
    prompts.Expect("message", "The ZovuVedadi tree " + file.string() +
                                  " has a damaged record, which is skipped:\r" + d.reason);
  }
  TTreeBook01 tree(prompts);
  tree.OpenDatabase(file.string());
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    const ChessBoardType board = After(d.line);
    // Repeating the lookups checks that a damaged row stays skipped and reads as absent, while
    // being reported only once.
    for (int i = 0; i < 3; ++i) {
      TTreePosition row;
      EXPECT_FALSE(tree.FillInEverything(board, row));
      EXPECT_EQ(row.Results.Games(), 0);
      EXPECT_EQ(row.NumberOfCandidates + row.NumberOfUnCandidates, 0);
      TTreeResults r;
      EXPECT_FALSE(tree.GetZovuVedadiResults(board, r));
      EXPECT_FALSE(tree.BoardExists(board));
    }
  }
  EXPECT_EQ(tree.DamagedRecords(), std::int64_t(damages.size()));
  TTreeResults r;
  EXPECT_TRUE(tree.GetZovuVedadiResults(start, r));
  // The undamaged start row still reads normally: 10 + 10 + 10 = 30 games.
  EXPECT_EQ(r.Games(), 30);
}

TEST(TreeBook, ProgramTreeOpensInPlaceOfTheLastAndShowsWhyNot) {
  TempDir dir;
  const fs::path good = dir / "good.GMT";
  WriteTree(good, {{InitialBoard(), {1, 0, 0, 2000}, {}, {}}});
  tav::test::ScriptedPrompts prompts;
  // The message joins the reason and the file name with "\r".
  prompts.Expect("message", "The ZovuVedadi tree does not exist.\r" + (dir / "none.GMT").string());
  TProgramGameTree program(prompts);
  EXPECT_EQ(program.Tree(), nullptr);
  ASSERT_TRUE(program.Open(good.string()));
  ASSERT_NE(program.Tree(), nullptr);
  EXPECT_EQ(program.Tree()->FileName(), good.string());
  // A failed open leaves no tree at all; the good tree opened before is not kept.
  EXPECT_FALSE(program.Open((dir / "none.GMT").string()));
  EXPECT_EQ(program.Tree(), nullptr);
}

}  // namespace
}  // namespace tav::games::test
