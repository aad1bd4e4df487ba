// Converting older ebooks: round trips through the writer, the merge rules,
// the file set, and every damaged record the conversion has to survive.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "core/board_key.h"
#include "core/fen.h"
#include "legacy/book3.h"
#include "legacy_test_support.h"
#include "store/sqlite.h"

namespace tav::legacy::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Black to move after one white pawn step, with no move counters; the tests below use these as
// extra records and as the keys of names.
constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
constexpr const char* kAfterD4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq -";

// Builds an old-format record that holds only a board: the FEN is parsed, normalised and laid out
// as a legacy board, and every other field keeps its default.
TLegacyPosition At(const std::string& fen) {
  TLegacyPosition p;
  p.Board = LegacyBoardFrom(NormalizedBoard(Fen(fen)));
  return p;
}

// Each test gets a fresh directory. old is the main data file of the older set, and the other
// block and name files share its base name. converted is where the new ebook is written.
class Conversions : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path old = dir / "old.2MD";
  fs::path converted = dir / "new.4MD";
};

TEST_F(Conversions, ACurrentEbookWrittenAsAThreeBlockSetComesBackPositionByPosition) {
  // The source is a current ebook built by the support code. It is written out as an older set of
  // three main blocks, so the conversion has to read across several block files.
  BuildRichEbook(dir / "rich.4MD");
  // Among them a position with an en passant square and a take-back into it.
  const ChessBoardType ep = Fen("rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6");
  // These two checks make sure the round trip really covers a board with an en passant square; the
  // comparison below would also pass without one.
  ASSERT_NE(ep.EnPassantSquare, 0);
  ASSERT_TRUE(Read(dir / "rich.4MD", ep).exists);
  WriteSetFromEbook(dir / "rich.4MD", old, 3);
  // Each block is a data file plus an index file, and the 2J pair is the name block. Three main
  // blocks and the name block give these eight files.
  for (const char* ext : {"2MD", "2MX", "2ND", "2NX", "2OD", "2OX", "2JD", "2JX"})
    EXPECT_TRUE(fs::exists(dir / (std::string("old.") + ext))) << ext;
  // No block beyond the three requested is written.
  EXPECT_FALSE(fs::exists(dir / "old.2PD"));
  // An independent reader of the older set supplies the counts that the report is checked against.
  TBook3 reader;
  reader.OpenDatabase(old.string());
  EXPECT_EQ(reader.NumberOfMainBlocks(), 3);
  EXPECT_EQ(reader.NumberOfNames(), 4);

  ScriptedPrompts prompts;
  CountingProgress progress;
  const Conversion c = Convert(old, converted, prompts, &progress);
  ASSERT_TRUE(c.opened);
  // The converted start record is the new ebook's own plus the old one.
  ExpectSameEbooks(dir / "rich.4MD", converted, 1);
  const TLegacyConversionReport& r = c.report;
  // Written equals what the older reader counts, so no record was dropped or doubled. Read equals
  // written because nothing in this set is damaged.
  EXPECT_EQ(r.PositionsWritten, reader.NumberOfPositions());
  EXPECT_EQ(r.PositionsRead, r.PositionsWritten);
  EXPECT_EQ(r.NamesWritten, 4);
  // The streamed front() is evaluated only when the expectation fails, that is, only when the list
  // is not empty.
  EXPECT_TRUE(r.Problems.empty()) << r.Problems.front();
  // Read and written are equal here, so both numbers in the first line are the same count.
  EXPECT_EQ(r.SummaryLines(10),
            (Lines{"Positions converted: " + std::to_string(r.PositionsWritten) + " of " +
                       std::to_string(r.PositionsWritten),
                   "Position names added: 4 of 4"}));
  // Progress every 13 positions and at the end, with the speed.
  ASSERT_FALSE(progress.reports.empty());
  // The second report falls at 13 positions. The texts are matched as prefixes with rfind(..., 0)
  // because the speed that follows varies from run to run.
  EXPECT_EQ(progress.reports[1].done, 13);
  EXPECT_EQ(progress.reports[1].text.rfind("Positions: 13   Errors: 0   Speed: ", 0), 0u);
  // The last report belongs to the names step, which runs after the positions.
  EXPECT_EQ(progress.reports.back().text.rfind("Adding named positions: ", 0), 0u);
}

TEST_F(Conversions, TheProgramsConvertAsAUserRunsThem) {
  // Runs the built programs as separate processes. Three PGN fixtures are imported into a current
  // ebook, the writer tool turns that ebook into a two-block older set, and the CLI converts the
  // set back.
  const std::string cli = (tav::test::BinaryDir() / "src/cli/tavolin-cli").string();
  const std::string writerTool = (tav::test::BinaryDir() / "src/legacy/legacy_writer").string();
  const fs::path ebook = dir / "games.4MD";
  for (const char* pgn : {"pgn/variations.pgn", "pgn/comments.pgn", "pgn/glyphs.pgn"}) {
    const auto r =
        tav::test::RunProgram({cli, "import", ebook.string(), tav::test::Fixture(pgn).string()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  auto r = tav::test::RunProgram({writerTool, ebook.string(), old.string(), "--blocks", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The second main block has its own data file.
  EXPECT_TRUE(fs::exists(dir / "old.2ND"));
  r = tav::test::RunProgram({cli, "convert-legacy", old.string(), converted.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Positions converted: "), std::string::npos) << r.out;
  ExpectSameEbooks(ebook, converted, 1);
  // Bad input: status 2, nothing replaced or written.
  r = tav::test::RunProgram({cli, "convert-legacy", old.string(), converted.string()});
  // Converting again onto the same target is refused, because the target now exists.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("exists; it is not replaced"), std::string::npos) << r.err;
  // A source that does not exist fails before any target file is created.
  r = tav::test::RunProgram(
      {cli, "convert-legacy", (dir / "none.2MD").string(), (dir / "x.4MD").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(dir / "x.4MD"));
  // Files of another kind: a current ebook, text under the older extension.
  tav::test::WriteFile(dir / "text.2MD", "not an ebook\n");
  // Both a current ebook and a text file carrying the older extension are refused with the same
  // message. The message starts with the program name and the path that was given.
  for (const fs::path& wrong : {ebook, dir / "text.2MD"}) {
    SCOPED_TRACE(wrong.filename().string());
    r = tav::test::RunProgram({cli, "convert-legacy", wrong.string(), (dir / "x.4MD").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tavolin-cli convert-legacy: not an older ebook: " + wrong.string(), 0),
              0u)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "x.4MD"));
  }
  // The refused text file keeps its bytes.
  EXPECT_EQ(tav::test::ReadFile(dir / "text.2MD"), "not an ebook\n");
  r = tav::test::RunProgram(
      {writerTool, ebook.string(), (dir / "y.2MD").string(), "--blocks", "11"});
  // The writer tool refuses a block count of 11 with the same status.
  EXPECT_EQ(r.status, 2);
}

TEST_F(Conversions, APositionTheNewEbookHoldsKeepsItsOwnValuesAndGainsWhatItLacks) {
  // The new ebook's starting position, annotated before the conversion.
  ScriptedPrompts prompts;
  // The new ebook is created and annotated first, so the conversion merges into a position that
  // already holds values of its own.
  TBook45 book(prompts);
  ASSERT_TRUE(CreateEbookForConversion(book, converted.string()));
  TPositionInformation own;
  own.Board = InitialBoard();
  // own starts from what the ebook fills in for the initial board; only the fields under test are
  // set afterwards.
  book.FillInEverything(own);
  own.StaticInformantRate = kWhiteBetter;
  own.Certainty = 2;
  own.OpeningCode = "A00";
  own.fScriptCommands = {"DR34"};
  own.TotalVariationsInTree = 3;
  own.CandidateArray[0].Move = {14, 34, 0, 2};  // e4!
  own.NumberOfCandidates = 1;
  const Lines ownComment = {"Own words."};
  book.UpdateEverything(own, &ownComment);

  // The old record for the same board conflicts with the new one on most fields, and it also
  // supplies some fields the new one lacks.
  TLegacyPosition start = At(kStartFEN);
  start.StaticRate = kBlackBetter;
  start.BacksolvedRate = kUnclear;
  start.Certainty = 0;
  start.NumericAssessment = 25;
  start.OpeningCode = "B00";
  start.Script = "H144\r";
  start.TotalVariations = 40;
  // e4? (same move, other symbol) and c4 with a red mark.
  start.Candidates = {{{14, 34, 0, 5}, true}, {{12, 32, 0, 3}, false, false, true}};
  start.Comment = "{\\rtf1 Old words.\\par}";
  // Two more boards test certainty on its own: one record has a certainty of 3 but no rate, the
  // other a certainty of 0.
  TLegacyPosition unrated = At(kAfterE4);
  unrated.Certainty = 3;
  TLegacyPosition sure = At(kAfterD4);
  sure.Certainty = 0;
  WriteSet(old, {start, unrated, sure}, {});

  CountingProgress progress;
  FakeClock clock;
  // The conversion is built directly on the already open book rather than through Convert, so the
  // annotation made above is the record it merges into.
  TLegacyConversion conversion(book, prompts, progress, clock);
  ASSERT_TRUE(conversion.Run(old.string()));
  // The book is closed before Read opens the file again.
  book.CloseDatabase();

  const Stored s = Read(converted, InitialBoard());
  // The new ebook's static rate, certainty, opening code and script win over the old record's
  // values.
  EXPECT_EQ(s.info.StaticInformantRate, kWhiteBetter);
  EXPECT_EQ(s.info.BacksolvedInformantRate, kUnclear);  // it had none
  EXPECT_EQ(s.info.NumericAssessment, 25);              // it had none
  EXPECT_EQ(s.info.Certainty, 2);
  EXPECT_EQ(s.info.OpeningCode, "A00");
  EXPECT_EQ(s.info.fScriptCommands, Lines{"DR34"});
  // Variation counts add up: the ebook's own 3 plus the old record's 40 gives 43.
  EXPECT_EQ(s.info.TotalVariationsInTree, 43);
  ASSERT_EQ(s.info.NumberOfCandidates, 2);
  // The old e4 carried symbol 5 and a green highlight, and neither replaces what the existing
  // candidate holds. c4 was absent before, so it is added with its red mark.
  EXPECT_EQ(s.info.CandidateArray[0].Move.Diacritic, 2) << "the existing e4 keeps its symbol";
  EXPECT_FALSE(s.info.CandidateArray[0].GreenHighlight);
  EXPECT_EQ(s.info.CandidateArray[1].Move.ToSquare, 32);
  EXPECT_TRUE(s.info.CandidateArray[1].RedHighlight);
  // The old RTF comment becomes plain lines, appended after the ebook's own lines.
  EXPECT_EQ(s.comment, (Lines{"Own words.", "Old words."}));
  // An old certainty of 3 with no rate reads back as 0, while an old certainty of 0 reads back as
  // 3.
  EXPECT_EQ(Read(converted, Fen(kAfterE4)).info.Certainty, 0) << "never rated stays unrated";
  EXPECT_EQ(Read(converted, Fen(kAfterD4)).info.Certainty, 3);
}

TEST_F(Conversions, NamesArriveCutToTheirKeyAndAsShown) {
  // This name is longer than the 41 bytes a stored name keeps.
  const std::string longName = "A name of more than forty-one characters, cut to its key";
  WriteSet(old, {At(kStartFEN)},
           {{LegacyFen(kStartFEN), longName},
            {LegacyFen(kAfterE4), "King's pawn \xE9\x80"},  // Windows-1252 bytes
            {LegacyFen(kAfterD4), "Queen's pawn"}});
  ScriptedPrompts prompts;
  const Conversion c = Convert(old, converted, prompts);
  // All three names are written, and only the long one is cut, to its first 41 bytes.
  EXPECT_EQ(c.report.NamesWritten, 3);
  const auto names = Names(converted);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].first, longName.substr(0, 41));
  EXPECT_EQ(names[0].second, InitialBoard());
  // Each high byte of the old name arrives as a multi-byte sequence in the stored name.
  EXPECT_EQ(names[1].first, "King's pawn \xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(names[1].second, Fen(kAfterE4)) << "names keep the board as shown";
}

TEST_F(Conversions, CancelAtTheErrorQuestionEndsThePositionsAndStillAddsTheNames) {
  // Three positions and one name. The trigger below makes the kAfterD4 insert fail, and the loop
  // runs once with each answer to the question that follows.
  std::vector<TLegacyPosition> positions = {At(kStartFEN), At(kAfterE4), At(kAfterD4)};
  WriteSet(old, positions, {{LegacyFen(kAfterD4), "Queen's pawn"}});
  for (Answer answer : {Answer::kCancel, Answer::kOk}) {
    SCOPED_TRACE(answer == Answer::kCancel ? "cancel" : "continue");
    // The previous pass's ebook is removed, so each pass starts from a newly created target.
    fs::remove(converted);
    RecordingPrompts prompts;
    prompts.confirmAnswer = answer;
    TBook45 book(prompts);
    ASSERT_TRUE(CreateEbookForConversion(book, converted.string()));
    // The new ebook refuses one of the positions (its key compared in
    // hexadecimal: keys hold quotes).
    std::string hex;
    // Each key byte becomes two upper-case hex digits, the form that SQLite's hex() returns, so
    // the trigger matches only this board.
    for (unsigned char ch : BoardKey(Fen(kAfterD4))) {
      hex += "0123456789ABCDEF"[ch >> 4];
      hex += "0123456789ABCDEF"[ch & 15];
    }
    book.Connection().Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON tMainPosition WHEN hex(NEW.fboard) = '" + hex +
        "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CountingProgress progress;
    FakeClock clock;
    TLegacyConversion conversion(book, prompts, progress, clock);
    ASSERT_TRUE(conversion.Run(old.string()));
    book.CloseDatabase();
    const TLegacyConversionReport& r = conversion.Report();
    const std::string question =
        "confirm: There was an error reading a position. Do you want to "
        "continue?\rAddOldFormatEbook() threw an exception.";
    // Exactly two prompts appear: first a message carrying the database error text, then the
    // question whether to go on.
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_NE(prompts.seen[0].find("refused"), std::string::npos) << prompts.seen[0];
    EXPECT_EQ(prompts.seen[1], question);
    EXPECT_EQ(r.PositionErrors, 1);
    // PositionsCancelled is true only when the answer was cancel.
    EXPECT_EQ(r.PositionsCancelled, answer == Answer::kCancel);
    // What came before the refused position was committed before asking.
    if (answer == Answer::kCancel) {
      // On cancel, the refused record counts as read but not written, and nothing read after it is
      // written.
      EXPECT_EQ(r.PositionsWritten, r.PositionsRead - 1);
    } else {
      // On continue, every record is read and only the refused one is missing from the ebook.
      EXPECT_EQ(r.PositionsRead, 3);
      EXPECT_EQ(r.PositionsWritten, 2);
    }
    // The names step runs in both cases.
    EXPECT_EQ(r.NamesWritten, 1);
    EXPECT_EQ(Names(converted).size(), 1u);
  }
}

TEST_F(Conversions, StopEndsEachStepAfterTheCurrentItemAndKeepsWhatWasWritten) {
  // Six boards, each with its own name, are written as two blocks.
  std::vector<TLegacyPosition> positions;
  std::vector<TLegacyName> names;
  const char* fens[] = {kStartFEN,
                        kAfterE4,
                        kAfterD4,
                        "rnbqkbnr/pppppppp/8/8/2P5/8/PP1PPPPP/RNBQKBNR b KQkq -",
                        "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -",
                        "rnbqkbnr/pppppppp/8/8/8/6P1/PPPPPP1P/RNBQKBNR b KQkq -"};
  for (const char* fen : fens) {
    positions.push_back(At(fen));
    names.push_back({LegacyFen(fen), "Name " + std::to_string(names.size())});
  }
  WriteSet(old, positions, names, 2);
  ScriptedPrompts prompts;
  CountingProgress progress;
  progress.stopAfter = 4;
  const Conversion c = Convert(old, converted, prompts, &progress);
  const TLegacyConversionReport& r = c.report;
  EXPECT_TRUE(r.PositionsStopped);
  EXPECT_EQ(r.PositionsRead, 4);
  EXPECT_EQ(r.PositionsWritten, 4);
  EXPECT_TRUE(r.NamesStopped);
  EXPECT_EQ(r.NamesWritten, 1);
  ScriptedPrompts quiet;
  TBook45 book(quiet);
  // Reopening the ebook read-only shows that what was written before the stop is in the file, not
  // only in the report.
  book.OpenDatabaseReadOnly(converted.string());
  EXPECT_EQ(book.NumberOfPositions(), 4);
  EXPECT_EQ(book.NumberOfBoardNames(), 1);
}

TEST_F(Conversions, DamagedRecordsAreReportedOnceSkippedAndCounted) {
  // A candidate count field of 200 makes the whole record damaged, so this board is never stored.
  TLegacyPosition countPastEnd = At(kAfterE4);
  countPastEnd.CandidateCountField = 200;
  TLegacyPosition manyCandidates = At(kStartFEN);
  // Sixteen moves from squares 10 to 17 plus fifteen more make 31 candidates, one more than the 30
  // that a decoded record keeps.
  for (int file = 0; file < 8; ++file) {
    manyCandidates.Candidates.push_back({{SquareType(10 + file), SquareType(20 + file), 0, 1}});
    manyCandidates.Candidates.push_back({{SquareType(10 + file), SquareType(30 + file), 0, 1}});
  }
  for (int i = 0; i < 15; ++i)
    manyCandidates.Candidates.push_back(
        {{SquareType(i < 8 ? 1 : 6), SquareType(20 + i % 8), 0, 1}});
  ASSERT_EQ(manyCandidates.Candidates.size(), 31u);
  manyCandidates.Candidates[3].Move.FromSquare = 98;  // off the board: left out, not the record
  // Only the board is set, straight from raw bytes, so the impossible board reaches the converter
  // unchanged.
  TLegacyPosition noBlackKing;
  noBlackKing.Board = LegacyFen(kStartFEN);
  noBlackKing.Board[31] = 0;  // e8 and its neighbours emptied
  noBlackKing.Board[30] = 0;
  TLegacyPosition junk = At(kAfterD4);
  // This record combines an RTF comment broken in several ways, an out-of-range certainty and
  // rate, and a script with an unknown line and an empty one.
  junk.Comment = "{\\rtf1 Readable \\'zz{\\*\\x}{{{\\u99999 \\bin5 tail";
  junk.Certainty = 9;
  junk.StaticRate = 14;
  junk.Script = "DR34\rXX12\r\rh144\r";
  TLegacyPosition enPassant = At("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  enPassant.Board[33] = 44;  // e5 holds a white pawn: no black double step
  // The first take-back carries 44 in the high byte of its rights word, another en passant square
  // to drop; the second is a damaged move.
  enPassant.UnCandidates = {{{64, 44, 255, 255, 7, 0, 0, 0}, std::uint16_t(44 << 8)},
                            {{0, 1, 2, 77, 13, 0, 0, 0}, 0}};
  WriteSet(old, {countPastEnd, manyCandidates, noBlackKing, junk, enPassant},
           {{LegacyFen(kStartFEN), "Start"}});
  // The name block gets a record of the wrong size too.
  {
    // The name files written by WriteSet are replaced by a block of three records: a good one, one
    // too short, and one whose board has no black king.
    std::vector<TKeyedRecord> names = {NameRecord({LegacyFen(kStartFEN), "Start"}),
                                       {"Broken", "short"},
                                       NameRecord({noBlackKing.Board, "No king"})};
    fs::remove(dir / "old.2JD");
    fs::remove(dir / "old.2JX");
    std::string error;
    ASSERT_TRUE(writer::WriteKeyedFile(dir / "old.2JD", dir / "old.2JX", names, error)) << error;
  }
  ScriptedPrompts prompts;  // no message or question for any of it
  const Conversion c = Convert(old, converted, prompts);
  ASSERT_TRUE(c.opened);
  const TLegacyConversionReport& r = c.report;
  EXPECT_EQ(r.PositionsRead, 5);
  EXPECT_EQ(r.PositionsWritten, 3);
  // One damaged record and one impossible board account for the two of the five positions that are
  // not written.
  EXPECT_EQ(r.DamagedRecords, 1);
  EXPECT_EQ(r.ImpossibleBoards, 1);
  EXPECT_EQ(r.CandidatesLeftOut, 1);
  EXPECT_EQ(r.DamagedMoves, 2);  // the off-board candidate, the take-back with piece 13
  // Two en passant squares are dropped: the board's own square and the take-back's.
  EXPECT_EQ(r.EnPassantSquaresDropped, 2);
  // These are the junk record's certainty of 9 and static rate of 14.
  EXPECT_EQ(r.ValuesOutOfRange, 2);
  EXPECT_EQ(r.ScriptLinesLeftOut, 1);
  EXPECT_EQ(r.NamesWritten, 1);
  EXPECT_EQ(r.NamesSkipped, 2);
  // There are four problems in all, and the two name problems come last.
  ASSERT_EQ(r.Problems.size(), 4u);
  EXPECT_EQ(r.Problems[2].rfind("Name \"Broken\": the record at ", 0), 0u) << r.Problems[2];
  EXPECT_EQ(r.Problems[3], "Name \"No king\": an impossible position (Black has no king.).");

  const Stored start = Read(converted, InitialBoard());
  // 31 candidates, less the one over the limit and the one off the board, leave 29.
  EXPECT_EQ(start.info.NumberOfCandidates, 29);
  const Stored j = Read(converted, Fen(kAfterD4));
  // The out-of-range values are reset: the certainty to 0 and the rate to none.
  EXPECT_EQ(j.info.Certainty, 0);
  EXPECT_EQ(j.info.StaticInformantRate, kNoRate);
  EXPECT_EQ(j.comment, Lines{"Readable zz\xEF\xBF\xBD"});
  // Only DR34 and h144 remain of the script.
  EXPECT_EQ(j.info.fScriptCommands, (Lines{"DR34", "h144"}));
  // The converted board keeps no en passant square, so it is looked up with -.
  const Stored ep = Read(converted, Fen("4k3/8/8/3pP3/8/8/8/4K3 w - -"));
  ASSERT_TRUE(ep.exists);
  ASSERT_EQ(ep.info.NumberOfUnCandidates, 1);
  EXPECT_EQ(ep.info.UnCandidateArray[0].EnPassantSquare, 0);
  EXPECT_FALSE(Read(converted, Fen(kAfterE4)).exists);
}

TEST_F(Conversions, TheOldFilesAreNeitherWrittenNorMadeWritable) {
  WriteSet(old, {At(kStartFEN)}, {{LegacyFen(kStartFEN), "Start"}});
  std::vector<std::pair<fs::path, std::string>> before;
  // At this point the directory holds only the older set. Each of its files is made read-only and
  // its bytes are recorded before the conversion.
  for (const auto& e : fs::directory_iterator(dir.Path())) {
    chmod(e.path().c_str(), 0444);
    before.emplace_back(e.path(), tav::test::ReadFile(e.path()));
  }
  ScriptedPrompts prompts;
  ASSERT_TRUE(Convert(old, converted, prompts).opened);
  for (const auto& [path, bytes] : before) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Both the mode bits and the contents must be unchanged.
    EXPECT_EQ(st.st_mode & 0777, 0444u) << path;
    EXPECT_EQ(tav::test::ReadFile(path), bytes) << path;
  }
}

TEST_F(Conversions, BlockFilesAreFoundWhateverTheCaseOfTheirExtensions) {
  WriteSet(old, {At(kStartFEN), At(kAfterE4), At(kAfterD4)}, {{LegacyFen(kAfterE4), "e4"}}, 2);
  // The extensions are renamed to mixed cases, and the conversion is given the lower-case main
  // file name.
  const std::pair<const char*, const char*> renames[] = {
      {"old.2MD", "old.2md"}, {"old.2MX", "old.2Mx"}, {"old.2ND", "old.2nd"},
      {"old.2NX", "old.2nX"}, {"old.2JD", "old.2jD"}, {"old.2JX", "old.2jx"}};
  for (const auto& [from, to] : renames) fs::rename(dir / from, dir / to);
  ScriptedPrompts prompts;
  const Conversion c = Convert(dir / "old.2md", converted, prompts);
  ASSERT_TRUE(c.opened);
  EXPECT_EQ(c.report.PositionsWritten, 3);
  EXPECT_EQ(c.report.NamesWritten, 1);
  // A name containing ".2MD" before its extension is cut at the first one.
  TBook3 reader;
  // The base name is taken up to the first .2MD, so this copy is looked for under a file that does
  // not exist, and opening it throws.
  fs::copy_file(dir / "old.2md", dir / "my.2MD.2MD");
  EXPECT_THROW(reader.OpenDatabase((dir / "my.2MD.2MD").string()), EDatabaseProblem)
      << "the base name is \"my\", whose .2MD file does not exist";
}

TEST_F(Conversions, AnEbookWithoutPositionsSaysSoAndStillGetsItsNames) {
  WriteSet(old, {}, {{LegacyFen(kAfterE4), "e4"}, {LegacyFen(kAfterD4), "d4"}});
  ScriptedPrompts prompts;
  // The missing positions are announced once, as a message, before the names are added.
  prompts.Expect("message",
                 "The older ebook old.2MD holds no positions. Only its position names are added.");
  const Conversion c = Convert(old, converted, prompts);
  EXPECT_TRUE(c.report.NoPositions);
  EXPECT_EQ(c.report.NamesWritten, 2);
  EXPECT_EQ(c.report.SummaryLines(5),
            (Lines{"The older ebook holds no positions.", "Position names added: 2 of 2"}));
}

TEST_F(Conversions, ManyNamesGoWithoutWaitsAndInSeveralCommits) {
  std::vector<TLegacyName> names;
  // 4500 names are written, all for the start board.
  for (int i = 0; i < 4500; ++i)
    names.push_back({LegacyFen(kStartFEN), "Name " + std::to_string(i)});
  WriteSet(old, {At(kStartFEN)}, names);
  ScriptedPrompts prompts;
  const Conversion c = Convert(old, converted, prompts);  // FakeClock fails on any wait
  EXPECT_EQ(c.report.NamesRead, 4500);
  // In byte order, Name 999 follows every other name from Name 0 to Name 4499, so it is the last
  // one written and the one left on the board.
  EXPECT_EQ(c.report.NamesWritten, 4500);
  // One board takes one name: the last one written stays.
  EXPECT_EQ(Names(converted),
            (std::vector<std::pair<std::string, ChessBoardType>>{{"Name 999", InitialBoard()}}));
}

TEST_F(Conversions, SetsThatCannotBeOpenedSayWhyAndWriteNothing) {
  ScriptedPrompts prompts;
  // With no files at all, opening fails with this message.
  prompts.Expect("message",
                 "Database file does not exist.  Folder or file name may have illegal characters.");
  EXPECT_FALSE(Convert(old, converted, prompts).opened);

  WriteSet(old, {At(kStartFEN)}, {}, 2);
  // The index of the second main block is removed, so the set cannot be opened.
  fs::remove(dir / "old.2NX");
  prompts.Expect(
      "message",
      "There was a problem opening the main database.\rthe index file old.2NX is missing");
  fs::remove(converted);
  EXPECT_FALSE(Convert(old, converted, prompts).opened);
  // The target created for the conversion holds only its own start record, whose variation count
  // is 1.
  EXPECT_EQ(Read(converted, InitialBoard()).info.TotalVariationsInTree, 1);
  // A name block that is damaged leaves the positions to convert.
  fs::remove(dir / "old.2ND");
  tav::test::WriteFile(dir / "old.2JX", "not an index");
  fs::remove(converted);
  const Conversion c = Convert(old, converted, prompts);
  ASSERT_TRUE(c.opened);
  EXPECT_EQ(c.report.PositionsWritten, 1);
  EXPECT_EQ(c.report.NameProblem, "old.2JX: not an index file of an older ebook");
}

TEST_F(Conversions, AFailingCommitReachesTheReport) {
  WriteSet(old, {At(kStartFEN), At(kAfterE4)}, {{LegacyFen(kAfterE4), "e4"}});
  RecordingPrompts prompts;
  TBook45 book(prompts);
  ASSERT_TRUE(CreateEbookForConversion(book, converted.string()));
  // A 20 millisecond busy timeout makes a blocked commit give up quickly instead of waiting.
  sqlite3_busy_timeout(book.Connection().Handle(), 20);
  // Another reader keeps the file from being committed to.
  sql::Connection reader(converted.string(), sql::OpenMode::kReadOnly);
  // The read inside the open transaction keeps its lock until COMMIT, which blocks the
  // conversion's commits.
  reader.Execute("BEGIN");
  reader.QueryInt("SELECT count(*) FROM tMainPosition");
  CountingProgress progress;
  FakeClock clock;
  TLegacyConversion conversion(book, prompts, progress, clock);
  ASSERT_TRUE(conversion.Run(old.string()));
  const TLegacyConversionReport& r = conversion.Report();
  // Both positions and the name were in uncommitted work, so all of them are counted as lost and
  // none as written.
  EXPECT_EQ(r.PositionsWritten, 0);
  EXPECT_EQ(r.PositionsLost, 2);
  EXPECT_NE(r.CommitProblem.find("locked"), std::string::npos) << r.CommitProblem;
  EXPECT_EQ(r.NamesWritten, 0);
  EXPECT_EQ(r.NamesLost, 1);
  EXPECT_FALSE(r.NameProblem.empty());
  reader.Execute("COMMIT");
  // After the failed commit, the book holds no open transaction.
  EXPECT_FALSE(book.Connection().InTransaction());
  book.CloseDatabase();
  // Read after closing, the file holds none of the lost positions.
  EXPECT_FALSE(Read(converted, Fen(kAfterE4)).exists);
}

}  // namespace
}  // namespace tav::legacy::test
