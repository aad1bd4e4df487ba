/*
 * Tests PGN export. The header helpers ExportDate, ExportResult and TagLine are checked alone.
 * TBookToPGNExporter writes the tree below a position as one game with variations, and
 * ExportLineAsGame writes one line of moves. Each test fills an Ebook by importing PGN, exports to
 * a file in its temporary folder and compares the text read back. Further tests cover the choice
 * of export file, failures part way, damaged records and a stopped export.
 */
#include <algorithm>

#include "core/board_key.h"
#include "core/fen.h"
#include "core/parser.h"
#include "pgn/pgn_export.h"
#include "pgn/pgn_scanner.h"
#include "pgn_test_util.h"

namespace tav::pgn {
namespace {

using tav::test::ReadFile;
using tav::test::WriteFile;
using test::BoardAfter;
using test::Ebook;
using test::NoHeaderLines;
using test::RecordingProgress;

// The header that a tree export writes with default options; the file opens with a newline before
// the first tag.
const std::string kPlainHeader =
    "\n[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n"
    "[Black \"?\"]\n[Result \"*\"]\n\n";

// The tree below a position, exported with default options to a new file.
std::string ExportTree(Ebook& e, const ChessBoardType& start = InitialBoard(),
                       TPGNExportOptions options = {}) {
  // Mode 1 replaces the file, so each call returns only this export; mode 0 appends.
  options.PGNExportFileName = (e.Dir() / "tree.pgn").string();
  options.PGNExportAppendOrErase = 1;
  RecordingProgress progress;
  TBookToPGNExporter exporter(e.Book(), e.Prompts(), progress);
  EXPECT_TRUE(exporter.ExportToPGN(start, options));
  return ReadFile(options.PGNExportFileName);
}

// The moves of SAN texts played from the initial position.
std::vector<ChessMoveType> Moves(std::initializer_list<const char*> sans) {
  // The parser keeps its own position: each SAN is checked, its move taken, and the move played,
  // so the next SAN is read after it. An illegal SAN fails the test but its move is still added.
  TChessParser p;
  std::vector<ChessMoveType> moves;
  for (const char* san : sans) {
    p.SetNotation(san);
    EXPECT_TRUE(p.NotationIsLegal()) << san;
    moves.push_back(p.GetChessMove());
    p.MakeMoveNotation();
  }
  return moves;
}

// The move text: what follows the header's empty line.
std::string MoveText(const std::string& pgn) {
  // The search starts at index 1, so a newline at index 0 cannot count as the blank line ending
  // the header; text without that blank line gives "".
  std::size_t body = pgn.find("\n\n", 1);
  return body == std::string::npos ? "" : pgn.substr(body + 2);
}

TEST(PGNExportHeader, DatesResultsAndTagValues) {
  struct Case {
    const char *year, *month, *day, *date;
  } dates[] = {{"2019", "3", "5", "2019.03.05"},  {"2019", "12", "31", "2019.12.31"},
               {"1399", "1", "1", "????.01.01"},  {"2019", "13", "0", "2019.??.??"},
               {"", "", "", "????.??.??"},        {" 2019", " 6 ", "6 ", "2019.06.06"},
               {"19a9", "x", "32", "????.??.??"}, {"1400", "01", "09", "1400.01.09"}};
  for (const auto& d : dates) {
    TPGNExportOptions o;
    o.PGNExportDateYear = d.year;
    o.PGNExportDateMonth = d.month;
    o.PGNExportDateDay = d.day;
    EXPECT_EQ(ExportDate(o), d.date) << d.year << "/" << d.month << "/" << d.day;
  }
  // Only codes 1, 2 and 3 give a result; 0 and 9 both give "*".
  EXPECT_EQ(ExportResult(1), "1-0");
  EXPECT_EQ(ExportResult(2), "0-1");
  EXPECT_EQ(ExportResult(3), "1/2-1/2");
  EXPECT_EQ(ExportResult(0), "*");
  EXPECT_EQ(ExportResult(9), "*");
  // Quote and backslash each get a backslash in front, and CR and LF each become a space, so
  // "\r\n" gives two spaces.
  EXPECT_EQ(TagLine("Event", "Club \"Open\" \\ 2019\r\nsecond line"),
            "[Event \"Club \\\"Open\\\" \\\\ 2019  second line\"]\n");
  // A value is cut to 80 characters: 90 's' in, 80 out.
  EXPECT_EQ(TagLine("Site", std::string(90, 's')), "[Site \"" + std::string(80, 's') + "\"]\n");
}

// Escaped values read back through TPGNScanner unchanged, apart from the line break in White,
// which comes back as a space.
TEST(PGNExportHeader, WrittenValuesReadBackAsTheyWere) {
  Ebook e;
  TPGNExportOptions o;
  o.PGNExportEvent = "Club \"Open\" \\ 2019";
  o.PGNExportSite = "C:\\games\\";
  o.PGNExportWhite = "Line\nbreak";
  o.PGNExportDateYear = "2019";
  o.PGNExportDateMonth = "6";
  o.PGNExportDateDay = "6";
  ExportTree(e, InitialBoard(), o);
  TPGNScanner scanner(e.Dir() / "tree.pgn");
  ASSERT_TRUE(scanner.AdvanceToNextHeader());
  PGNGameHeader h;
  h.Assign(scanner.ReadHeader());
  EXPECT_EQ(h.Event, o.PGNExportEvent);
  EXPECT_EQ(h.Site, o.PGNExportSite);
  EXPECT_EQ(h.White, "Line break");
  EXPECT_EQ(h.Date, "2019.06.06");
  EXPECT_EQ(DateForComment(h.Date), "2019-06-06");
}

TEST(PGNExportTree, MainLineWithVariationsInCandidateOrder) {
  Ebook e;
  // Two games share the initial position: e4, imported first, is the main move and d4 its
  // variation, written right after the main move.
  e.Import("[Event \"a\"]\n\n1. e4 e5 *\n\n[Event \"b\"]\n\n1. d4 d5 *\n", NoHeaderLines());
  EXPECT_EQ(ExportTree(e), kPlainHeader + "1. e4 (1. d4 d5) e5 *\n");
}

// 1. Nf3 Nc6 2. e4 e5 reaches the same position as 1. e4 e5 2. Nf3 Nc6. The variation is walked
// first, so Bc4 is written there and the main line stops at Nc6; that position was already
// written.
TEST(PGNExportTree, TranspositionsAndRepetitionsAreWrittenOnce) {
  Ebook e;
  e.Import(
      "[Event \"a\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n[Event \"b\"]\n\n1. Nf3 Nc6 2. e4 e5 3. Bc4 *\n",
      NoHeaderLines());
  EXPECT_EQ(MoveText(ExportTree(e)), "1. e4 (1. Nf3 Nc6 2. e4 e5 3. Bc4) e5 2. Nf3 Nc6 *\n");
  Ebook r;
  // The knights return to the initial position after 2...Ng8, which was already written, so 3. Nf3
  // is dropped.
  r.Import("[Event \"a\"]\n\n1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 *\n", NoHeaderLines());
  EXPECT_EQ(MoveText(ExportTree(r)), "1. Nf3 Nf6 2. Ng1 Ng8 *\n");
}

// $1 and $2 are written as given, the rates $14 and $13 follow their moves, and a comment before
// the first move is kept before "1.".
TEST(PGNExportTree, SymbolsRatesAndComments) {
  Ebook e;
  e.Import(
      "[Event \"a\"]\n\n{Start} 1. e4 $1 {Best by test} e5 $14 2. Nf3 *\n\n"
      "[Event \"b\"]\n\n1. d4 $2 d5 $13 *\n",
      NoHeaderLines());
  // The main move's rate comes right after it, before its variations.
  EXPECT_EQ(MoveText(ExportTree(e)),
            "{Start} 1. e4 $1 (1. d4 $2 d5 $13) {Best by test} e5 $14 2. Nf3 *\n");
  // With comments off, the brace texts go and the symbols and rates stay.
  TPGNExportOptions quiet;
  quiet.PGNExportExportComments = false;
  EXPECT_EQ(MoveText(ExportTree(e, InitialBoard(), quiet)),
            "1. e4 $1 (1. d4 $2 d5 $13) e5 $14 2. Nf3 *\n");
}

TEST(PGNExportTree, CommentsKeepTheirWordsAndLinesStayShort) {
  Ebook e;
  // A 100-character word cannot be broken, so it gets a line of its own; every other line must be
  // at most 78 characters.
  const std::string longWord(100, 'w');
  e.Import("[Event \"a\"]\n\n1. e4 e5 {" + longWord +
               "} 2. Nf3 {one two three four five six seven eight nine ten eleven twelve "
               "thirteen fourteen fifteen sixteen} *\n",
           NoHeaderLines());
  TPositionInformation afterE4;
  afterE4.Board = BoardAfter("e4");
  e.Book().FillInEverything(afterE4);
  // The record after e4 gets three comment lines, one of them empty; braces become square brackets
  // so the comment cannot close early, parentheses stay, the empty line is dropped and the rest
  // are joined by spaces.
  afterE4.fComments = {"a {b} (c) d", "", "e"};
  e.Book().UpdateEverything(afterE4);
  const std::string text = MoveText(ExportTree(e));
  EXPECT_NE(text.find("1. e4 {a [b] (c) d e} e5"), std::string::npos) << text;
  EXPECT_NE(text.find("\n{" + longWord + "}\n"), std::string::npos) << text;
  std::size_t start = 0;
  // The move text ends with a newline, so the last find lands on it and the loop stops; no line
  // inside it may be empty.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    EXPECT_FALSE(line.empty());
    if (line.find(longWord) == std::string::npos) {
      EXPECT_LE(line.size(), 78u) << line;
    }
    start = end + 1;
  }
}

TEST(PGNExportTree, AStartWithoutCandidatesAndAnotherStartingPosition) {
  Ebook e;
  // An empty ebook still gives a game: the header and a lone "*".
  EXPECT_EQ(ExportTree(e), kPlainHeader + "*\n");
  const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
  // The FEN is imported with counters " 0 1" and is expected back with " 1 0", after a SetUp tag.
  e.Import("[FEN \"" + fen + " 0 1\"]\n\n1... Nf6 2. e5 Nd5 *\n", NoHeaderLines());
  TPGNExportOptions o;
  o.PGNExportECO = "B02";
  const std::string out = ExportTree(e, BoardAfter("", fen), o);
  EXPECT_NE(out.find("[ECO \"B02\"]\n[SetUp \"1\"]\n[FEN \"" + fen + " 1 0\"]\n\n"),
            std::string::npos)
      << out;
  // With Black to move the text opens with a bare "Nf6", and White's next move is numbered 1.
  EXPECT_EQ(MoveText(out), "Nf6 1. e5 Nd5 *\n");
  // An ECO of "?" leaves the ECO tag out of a tree export.
  o.PGNExportECO = "?";
  EXPECT_EQ(ExportTree(e, BoardAfter("", fen), o).find("[ECO"), std::string::npos);
}

TEST(PGNExportTree, ALongFENIsWrittenWholeAndReadBack) {
  const std::string fen =
      "k1r1b1n1/1p1p1p1p/p1p1p1p1/1q1r1b1n/N1B1R1Q1/1P1P1P1P/P1P1P1P1/1K1R1B1N w - -";
  ChessBoardType start;
  std::string reason;
  ASSERT_TRUE(MakeBoardFromEPD(fen, start, &reason)) << reason;
  // With the four characters of " 1 0" the FEN alone passes 80, the length TagLine cuts a value
  // to, so this checks the tag is written whole.
  ASSERT_GT(fen.size() + 4, 80u);
  Ebook e;
  TPGNImportOptions o = NoHeaderLines();
  o.FENNaming.FENImportNamingInstruction = kFENDoNotName;
  EXPECT_EQ(e.Import("[FEN \"" + fen + " 0 1\"]\n\n1. Nc3 *\n", o).GamesImported, 1);
  const std::string out = ExportTree(e, start);
  EXPECT_NE(out.find("[FEN \"" + fen + " 1 0\"]"), std::string::npos) << out;
  Ebook again;
  tav::test::WriteFile(again.Dir() / "long.pgn", out);
  // Importing the exported text into a second ebook must read the FEN without error and find the
  // one stored move.
  TPGNImportSummary s = again.ImportFile(again.Dir() / "long.pgn", o);
  EXPECT_EQ(s.GamesWithBadFEN, 0);
  EXPECT_EQ(again.Candidates("", fen), "Nc3");
}

// The message names the step of the walk that would descend into the
// illegal candidate: 1 the only one, 2 the first variation (candidate 1),
// 3 the main move (candidate 0 of several), 4 a later variation.
TEST(PGNExportTree, AnIllegalCandidateIsFoundBeforeAnythingOfItIsWritten) {
  const ChessMoveType illegal = {14, 44, 0, 1};  // e2-e5
  const ChessMoveType e4 = {14, 34, 0, 1}, d4 = {13, 33, 0, 1}, c4 = {12, 32, 0, 1};
  struct Case {
    std::vector<ChessMoveType> candidates;
    const char* branch;
    const char* text;
  } cases[] = {
      {{illegal}, "1", "*\n"},
      {{illegal, d4}, "3", "1. d4 *\n"},
      {{e4, illegal}, "2", "1. e4 e5 *\n"},
      {{e4, d4, illegal}, "4", "1. e4 (1. d4) e5 *\n"},
      {{e4, illegal, c4}, "2", "1. e4 (1. c4) e5 *\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.branch);
    Ebook e;
    e.Import("[Event \"a\"]\n\n1. e4 e5 *\n", NoHeaderLines());
    TPositionInformation start;
    start.Board = InitialBoard();
    e.Book().FillInEverything(start);
    // The start's stored candidates are replaced by the case's moves, each with a blank record,
    // before the export runs.
    start.NumberOfCandidates = static_cast<int>(c.candidates.size());
    for (std::size_t i = 0; i < c.candidates.size(); ++i) {
      start.CandidateArray[i] = TCandidateRecord{};
      start.CandidateArray[i].Move = c.candidates[i];
    }
    e.Book().UpdateEverything(start);
    e.Prompts().Expect("message", std::string("TBookToPGNExporter.DoANode() ") + c.branch +
                                      "\rIllegal move found.");
    TPGNExportOptions o;
    o.PGNExportFileName = (e.Dir() / "tree.pgn").string();
    RecordingProgress progress;
    TBookToPGNExporter exporter(e.Book(), e.Prompts(), progress);
    ASSERT_TRUE(exporter.ExportToPGN(InitialBoard(), o));
    // The illegal candidate is skipped and the rest written: with {e4, illegal, c4}, c4 still
    // appears as the variation.
    EXPECT_EQ(MoveText(ReadFile(o.PGNExportFileName)), c.text);
    EXPECT_EQ(exporter.MovesSkipped(), 1);
    EXPECT_TRUE(e.Prompts().Done());
  }
}

TEST(PGNExportTree, AStoppedExportClosesItsVariations) {
  Ebook e;
  std::string games;
  for (const char* first : {"e4", "d4", "c4", "Nf3", "g3", "b3", "f4", "Nc3"}) {
    games += "[Event \"x\"]\n\n1. " + std::string(first) +
             " a6 2. a3 b6 3. b3 (3. h3 h6) c6 4. c3 *\n\n";
  }
  e.Import(games, NoHeaderLines());
  RecordingProgress progress;
  // StopRequested turns true at the first report.
  progress.stopAfterReports = 1;  // after 13 finished positions
  TPGNExportOptions o;
  o.PGNExportFileName = (e.Dir() / "stopped.pgn").string();
  TBookToPGNExporter exporter(e.Book(), e.Prompts(), progress);
  ASSERT_TRUE(exporter.ExportToPGN(InitialBoard(), o));
  EXPECT_TRUE(exporter.Stopped());
  const std::string text = MoveText(ReadFile(o.PGNExportFileName));
  // Every variation opened before the stop is closed, and the text ends with a closing parenthesis
  // before the result.
  EXPECT_EQ(std::count(text.begin(), text.end(), '('), std::count(text.begin(), text.end(), ')'));
  EXPECT_GT(std::count(text.begin(), text.end(), '('), 0);
  EXPECT_EQ(text.substr(text.size() - 4), ") *\n") << text;
}

// A damaged record is reported with its position and left out with the
// moves after it; the walk goes on, and a transposition into the damaged
// position is not reported again. A damaged start leaves an empty game.
TEST(PGNExportTree, ADamagedRecordIsLeftOutWithItsSubtreeAndTheWalkGoesOn) {
  Ebook e;
  e.Import(
      "[Event \"a\"]\n\n1. e4 e5 (1... c5 2. Nf3 d6) 2. Nf3 *\n"
      "[Event \"b\"]\n\n1. Nf3 c5 2. e4 *\n",
      NoHeaderLines());
  // Writing a rate of 99 straight into the table makes FillInEverything reject that record.
  const ChessBoardType damaged = BoardAfter("e4 c5 Nf3");
  auto bad = e.Book().Connection().Prepare(
      "UPDATE tMainPosition SET fstatic_informant_rate = 99 WHERE fboard = :fboard");
  bad.Bind(":fboard", BoardKey(damaged)).Run();
  const std::string reason =
      "TBook45.FillInEverything() has an invalid informant rate (99). The database is damaged.";
  const std::string report = "The record of the position " + GetEPDString(damaged) +
                             " is damaged: it is left out with the moves after it.\r" + reason;
  e.Prompts().Expect("message", report);
  TPGNExportOptions o;
  o.PGNExportFileName = (e.Dir() / "tree.pgn").string();
  RecordingProgress progress;
  TBookToPGNExporter exporter(e.Book(), e.Prompts(), progress);
  ASSERT_TRUE(exporter.ExportToPGN(InitialBoard(), o));
  EXPECT_TRUE(e.Prompts().Done());
  // The damaged position is reached by 1. Nf3 c5 2. e4 and by 1...c5 2. Nf3; both moves into it
  // are written, nothing after it is, and 2...d6 is lost.
  EXPECT_EQ(MoveText(ReadFile(o.PGNExportFileName)),
            "1. e4 (1. Nf3 c5 2. e4) e5 (1...c5 2. Nf3) 2. Nf3 *\n");
  EXPECT_EQ(exporter.RecordsSkipped(), 1);
  EXPECT_EQ(exporter.MovesSkipped(), 0);
  // Two positions are not written: the damaged one and the one after 2...d6.
  EXPECT_EQ(exporter.PositionsWritten(), e.Book().NumberOfPositions() - 2);  // it and d6

  // A new export from the damaged board reports it again and writes an empty game; RecordsSkipped
  // counts per export, so it is still 1.
  e.Prompts().Expect("message", report);
  o.PGNExportAppendOrErase = 1;
  ASSERT_TRUE(exporter.ExportToPGN(damaged, o));
  EXPECT_EQ(exporter.RecordsSkipped(), 1);
  EXPECT_EQ(MoveText(ReadFile(o.PGNExportFileName).substr(1)), "*\n");
}

TEST(PGNExportTree, ReadOnlyEbooksExportWithoutBeingWritten) {
  Ebook e;
  e.Import("[Event \"a\"]\n\n1. e4 e5 *\n", NoHeaderLines());
  e.Book().CloseDatabase();
  e.Book().OpenDatabaseReadOnly(e.Path().string());
  EXPECT_EQ(MoveText(ExportTree(e)), "1. e4 e5 *\n");
  // Exporting from a read-only ebook leaves its board tag count at 0.
  EXPECT_EQ(e.Book().NumberOfBoardTags(), 0);
}

TEST(PGNExportTree, AppendingStartsOnAFreshLineAndABadFileIsReported) {
  Ebook e;
  e.Import("[Event \"a\"]\n\n1. e4 *\n", NoHeaderLines());
  TPGNExportOptions o;
  o.PGNExportFileName = (e.Dir() / "old.pgn").string();
  // The old file lacks a final newline; the append must end its last line and leave a blank line
  // before the new header.
  WriteFile(o.PGNExportFileName, "[Event \"old\"]\n\n1. d4 *");
  RecordingProgress progress;
  TBookToPGNExporter exporter(e.Book(), e.Prompts(), progress);
  ASSERT_TRUE(exporter.ExportToPGN(InitialBoard(), o));
  EXPECT_EQ(ReadFile(o.PGNExportFileName).substr(0, 41),
            "[Event \"old\"]\n\n1. d4 *\n\n[Event \"?\"]\n[Site");

  // A folder that does not exist makes ExportToPGN return false with a message.
  o.PGNExportFileName = (e.Dir() / "no-such-folder" / "x.pgn").string();
  e.Prompts().Expect(
      "message", "TBookToPGNExporter.ExportToPGN()\rThere was a problem opening the export file.");
  EXPECT_FALSE(exporter.ExportToPGN(InitialBoard(), o));
  EXPECT_TRUE(e.Prompts().Done());
}

TEST(PGNExportLine, MovesCommentsAndHeader) {
  Ebook e;
  e.Import("[Event \"a\"]\n\n{At the start} 1. e4 {Kingside} e5 2. Nf3 {Develops} *\n",
           NoHeaderLines());
  TPGNExportOptions o;
  o.PGNExportFileName = (e.Dir() / "line.pgn").string();
  o.PGNExportAppendOrErase = 1;
  const ChessBoardType start = InitialBoard();
  const std::vector<ChessMoveType> moves = Moves({"e4", "e5", "Nf3"});
  ASSERT_TRUE(ExportLineAsGame(e.Book(), e.Prompts(), start, moves, o));
  // A line export writes an ECO tag even when it is "?", places each record's comments after its
  // move and ends with a blank line.
  EXPECT_EQ(ReadFile(o.PGNExportFileName),
            "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n"
            "[Black \"?\"]\n[Result \"*\"]\n[ECO \"?\"]\n\n"
            "{At the start} 1. e4 {Kingside} e5 2. Nf3 {Develops} *\n\n");
  // From a position with Black to move, appended after a blank line.
  o.PGNExportAppendOrErase = 0;
  o.PGNExportExportComments = false;
  WriteFile(o.PGNExportFileName, "[Event \"old\"]\n\n1. d4 *");
  const ChessBoardType afterE4 = BoardAfter("e4");
  // Starting after e4, Black's first move is written "1. ... e5", after SetUp and FEN tags.
  ASSERT_TRUE(
      ExportLineAsGame(e.Book(), e.Prompts(), afterE4, {moves.begin() + 1, moves.end()}, o));
  const std::string text = ReadFile(o.PGNExportFileName);
  EXPECT_EQ(text.substr(0, 36), "[Event \"old\"]\n\n1. d4 *\n\n[Event \"?\"]\n");
  EXPECT_NE(text.find("[ECO \"?\"]\n[SetUp \"1\"]\n[FEN \"" + GetEPDString(afterE4) +
                      " 1 0\"]\n\n"
                      "1. ... e5 2. Nf3 *\n\n"),
            std::string::npos)
      << text;

  o.PGNExportFileName = (e.Dir() / "missing" / "x.pgn").string();
  // A line export reports an unopenable file with a message different from the tree export's.
  e.Prompts().Expect("message",
                     "There was a problem opening the export file.\rCheck the folder path.");
  EXPECT_FALSE(ExportLineAsGame(e.Book(), e.Prompts(), start, moves, o));
}

// Each ply is written as the ebook records it, with its symbol after any
// check mark; a move the ebook lacks keeps the symbol it was given.
// pgn-extract reads the result without a complaint.
TEST(PGNExportLine, MovesCarryTheirSymbols) {
  Ebook e;
  e.Import(
      "[Event \"a\"]\n\n1. e4 $1 e5 $6 2. Nf3 Nc6 3. Bc4 Nf6 $2 4. Ng5 d5 5. exd5 Nxd5 $2 "
      "6. Nxf7 Kxf7 7. Qf3+ $5 *\n",
      NoHeaderLines());
  std::vector<ChessMoveType> moves = Moves({"e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6", "Ng5", "d5",
                                            "exd5", "Nxd5", "Nxf7", "Kxf7", "Qf3+", "Ke6"});
  moves[0].Diacritic = 5;   // "?": the ebook's "!" wins
  moves[13].Diacritic = 4;  // "!!": not in the ebook
  TPGNExportOptions o;
  o.PGNExportFileName = (e.Dir() / "line.pgn").string();
  o.PGNExportAppendOrErase = 1;
  for (bool comments : {true, false}) {
    o.PGNExportExportComments = comments;
    ASSERT_TRUE(ExportLineAsGame(e.Book(), e.Prompts(), InitialBoard(), moves, o));
    // Both passes give the same text because this game has no comments; the wrap after "7." shows
    // a line can split a move number from its move.
    EXPECT_EQ(MoveText(ReadFile(o.PGNExportFileName)),
              "1. e4! e5?! 2. Nf3 Nc6 3. Bc4 Nf6? 4. Ng5 d5 5. exd5 Nxd5? 6. Nxf7 Kxf7 7.\n"
              "Qf3+!? Ke6!! *\n\n");
  }
  TAV_REQUIRE_TOOL(pgnExtract, "pgn-extract");
  const auto log = e.Dir() / "pgn-extract.log";
  const auto out = e.Dir() / "checked.pgn";
  tav::test::RunResult r = tav::test::RunProgram(
      {pgnExtract, "-s", "-o" + out.string(), "-l" + log.string(), o.PGNExportFileName});
  EXPECT_EQ(r.status, 0) << r.err;
  // An empty log means pgn-extract had nothing to complain about.
  EXPECT_EQ(ReadFile(log), "");
  // pgn-extract writes the symbols as glyphs: it took them for symbols.
  const std::string checked = ReadFile(out);
  EXPECT_NE(checked.find("1. e4 $1 e5 $6"), std::string::npos) << checked;
  EXPECT_NE(checked.find("Qf3+ $5 Ke6 $3 *"), std::string::npos) << checked;
}

// ---- the export file ----

// Both exports, to the file of the options; the text of a run that failed
// is "" (its message expected by the caller).
bool ExportBoth(Ebook& e, bool line, const TPGNExportOptions& o) {
  // A line export here has no moves and starts from the initial position.
  if (line) return ExportLineAsGame(e.Book(), e.Prompts(), InitialBoard(), {}, o);
  RecordingProgress progress;
  TBookToPGNExporter exporter(e.Book(), e.Prompts(), progress);
  return exporter.ExportToPGN(InitialBoard(), o);
}

// The ebook itself, under its own name, a hard link, a symbolic link or
// another name of its folder, and any other open ebook: refused before
// anything is opened, in both modes, and the ebooks stay byte for byte.
TEST(PGNExportFile, AnOpenEbookIsNeverTheExportFile) {
  Ebook e, other("other.4MD");
  e.Import("[Event \"a\"]\n\n1. e4 e5 *\n", NoHeaderLines());
  const std::string path = e.Path().string();
  std::filesystem::create_hard_link(path, e.Dir() / "hard.4MD");
  std::filesystem::create_symlink(path, e.Dir() / "soft.pgn");
  const std::string before = ReadFile(path), otherBefore = ReadFile(other.Path());
  // Five names times tree or line times append or replace gives twenty runs, each refused with a
  // message naming the target.
  for (const std::string& target :
       {path, (e.Dir() / "hard.4MD").string(), (e.Dir() / "soft.pgn").string(),
        (e.Dir() / "." / "test.4MD").string(), other.Path().string()}) {
    for (bool line : {false, true}) {
      for (int mode : {0, 1}) {
        SCOPED_TRACE(target + (line ? " line" : " tree") + (mode ? " replace" : " append"));
        TPGNExportOptions o;
        o.PGNExportFileName = target;
        o.PGNExportAppendOrErase = mode;
        e.Prompts().Expect(
            "message", "The export file is an ebook that is open. Choose another file.\r" + target);
        EXPECT_FALSE(ExportBoth(e, line, o));
        EXPECT_TRUE(e.Prompts().Done());
      }
    }
  }
  EXPECT_TRUE(ReadFile(path) == before) << "the ebook changed";
  EXPECT_TRUE(ReadFile(other.Path()) == otherBefore) << "the other ebook changed";
  // The ebook still holds its three positions: the start, after e4 and after e4 e5.
  EXPECT_EQ(e.Book().NumberOfPositions(), 3);
}

// An export that fails on the way (here the ebook can no longer be read)
// leaves the previous file as it was, replacing or appending; so does one
// to a file the user made read-only.
TEST(PGNExportFile, AFailedExportLeavesThePreviousFile) {
  Ebook e;
  std::string games;
  for (const char* first : {"e4", "d4", "c4", "Nf3", "g3", "b3", "f4", "Nc3"})
    games += "[Event \"x\"]\n\n1. " + std::string(first) + " a6 2. a3 b6 3. b3 c6 *\n\n";
  e.Import(games, NoHeaderLines());
  const std::string old = "[Event \"old\"]\n\n1. d4 *\n";
  TPGNExportOptions o;
  o.PGNExportFileName = (e.Dir() / "old.pgn").string();
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode ? "replace" : "append");
    WriteFile(o.PGNExportFileName, old);
    o.PGNExportAppendOrErase = mode;
    RecordingProgress progress;
    // Closing the database at the first report makes the next read throw EDatabaseProblem out of
    // ExportToPGN.
    progress.onReport = [&](std::size_t) { e.Book().CloseDatabase(); };
    e.Prompts().Expect("message", "The database is not open.");
    TBookToPGNExporter exporter(e.Book(), e.Prompts(), progress);
    EXPECT_THROW(exporter.ExportToPGN(InitialBoard(), o), EDatabaseProblem);
    EXPECT_EQ(ReadFile(o.PGNExportFileName), old);
    // The ebook is reopened so the next mode starts from a working book.
    e.Book().OpenDatabase(e.Path().string());
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(e.Dir().Path()),
                          std::filesystem::directory_iterator()),
            3)
      << "a temporary file stayed";  // the ebook, its games and old.pgn

  // A file made read-only makes both exports fail with their own messages, and its text stays as
  // it was.
  ASSERT_EQ(::chmod(o.PGNExportFileName.c_str(), 0444), 0);
  for (bool line : {false, true}) {
    e.Prompts().Expect("message", line ? "There was a problem opening the export file.\rCheck "
                                         "the folder path."
                                       : "TBookToPGNExporter.ExportToPGN()\rThere was a problem "
                                         "opening the export file.");
    EXPECT_FALSE(ExportBoth(e, line, o));
  }
  EXPECT_EQ(ReadFile(o.PGNExportFileName), old);
}

// A damaged record on the line: its comments are reported and left out,
// and the line is written whole.
TEST(PGNExportLine, ADamagedRecordLosesOnlyItsComments) {
  Ebook e;
  e.Import("[Event \"a\"]\n\n1. e4 {Kingside} e5 {Open} 2. Nf3 {Develops} *\n", NoHeaderLines());
  const ChessBoardType damaged = BoardAfter("e4 e5");
  auto bad = e.Book().Connection().Prepare(
      "UPDATE tMainPosition SET fstatic_informant_rate = 99 WHERE fboard = :fboard");
  bad.Bind(":fboard", BoardKey(damaged)).Run();
  const std::vector<ChessMoveType> moves = Moves({"e4", "e5", "Nf3"});
  TPGNExportOptions o;
  o.PGNExportFileName = (e.Dir() / "line.pgn").string();
  e.Prompts().Expect("message",
                     "The record of the position " + GetEPDString(damaged) +
                         " is damaged: it is left out with the moves after it.\rTBook45."
                         "FillInEverything() has an invalid informant rate (99). The database "
                         "is damaged.");
  std::int64_t skipped = 0;
  // The line keeps every move; the damaged record after e5 loses only its comment "Open", and the
  // out parameter counts it as one skipped record.
  ASSERT_TRUE(ExportLineAsGame(e.Book(), e.Prompts(), InitialBoard(), moves, o, &skipped));
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(MoveText(ReadFile(o.PGNExportFileName)), "1. e4 {Kingside} e5 2. Nf3 {Develops} *\n\n");
}

}  // namespace
}  // namespace tav::pgn
