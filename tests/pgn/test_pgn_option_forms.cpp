// The PGN option windows as plain forms, and the import job a window runs:
// what each window shows from the stored options and what it stores back,
// the naming preview, Stop between games, one import per ebook, and the
// texts of the progress and summary windows.
#include <gtest/gtest.h>

#include <thread>

#include "pgn/pgn_import_job.h"
#include "pgn/pgn_option_forms.h"
#include "pgn_test_util.h"

namespace tav::pgn::test {
namespace {

// Load copies the stored import options into the form's fields. StoreInto writes each field back
// into exactly its own option. Each window kind keeps the plies value in its own range when
// loading and when storing.
TEST(PGNOptionForms, ImportWindowsShowAndStoreEveryValueWithinTheirLimits) {
  TPGNImportOptions stored;
  stored.ImportNumberOfPlies = 40;
  stored.ImportPutGameHeaderInLastPositionComment = false;
  stored.ImportSuppressDuplicateCommentLines = false;
  stored.NoveltyHighlightColors = {true, false, true};
  const TImportOptionsForm f =
      TImportOptionsForm::Load(TImportWindowKind::kImportFile, "/games/a.pgn", stored);
  EXPECT_EQ(f.FileName, "/games/a.pgn");
  EXPECT_EQ(f.NumberOfPlies, 40);
  EXPECT_FALSE(f.PutGameHeader);
  EXPECT_FALSE(f.SuppressDuplicateCommentLines);
  EXPECT_TRUE(f.Green && !f.Yellow && f.Red);

  // Each field of the form reaches its option, and only its option.
  struct Case {
    // A case changes one field of the form, and applies the same change directly to a copy of the
    // stored options; a field written into the wrong option makes got and want differ.
    const char* field;
    void (*change)(TImportOptionsForm&);
    void (*expect)(TPGNImportOptions&);
  } cases[] = {
      {"plies", [](TImportOptionsForm& f) { f.NumberOfPlies = 7; },
       [](TPGNImportOptions& o) { o.ImportNumberOfPlies = 7; }},
      {"header", [](TImportOptionsForm& f) { f.PutGameHeader = true; },
       [](TPGNImportOptions& o) { o.ImportPutGameHeaderInLastPositionComment = true; }},
      {"duplicates", [](TImportOptionsForm& f) { f.SuppressDuplicateCommentLines = true; },
       [](TPGNImportOptions& o) { o.ImportSuppressDuplicateCommentLines = true; }},
      {"green", [](TImportOptionsForm& f) { f.Green = false; },
       [](TPGNImportOptions& o) { o.NoveltyHighlightColors.Green = false; }},
      {"yellow", [](TImportOptionsForm& f) { f.Yellow = true; },
       [](TPGNImportOptions& o) { o.NoveltyHighlightColors.Yellow = true; }},
      {"red", [](TImportOptionsForm& f) { f.Red = false; },
       [](TPGNImportOptions& o) { o.NoveltyHighlightColors.Red = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Every case starts from the form as loaded, so no change from an earlier case is carried into
    // a later one.
    TImportOptionsForm changed = f;
    c.change(changed);
    // Both copies start from the same stored options, so only the option that the case names may
    // end up different.
    TPGNImportOptions got = stored, want = stored;
    changed.StoreInto(got);
    c.expect(want);
    EXPECT_EQ(got.ImportNumberOfPlies, want.ImportNumberOfPlies);
    EXPECT_EQ(got.ImportPutGameHeaderInLastPositionComment,
              want.ImportPutGameHeaderInLastPositionComment);
    EXPECT_EQ(got.ImportSuppressDuplicateCommentLines, want.ImportSuppressDuplicateCommentLines);
    // The three colours are compared as a whole, so a colour field that sets a different colour
    // fails here too.
    EXPECT_EQ(got.NoveltyHighlightColors, want.NoveltyHighlightColors);
  }

  // The number boxes: 1..999 for a file, 0..500 for a paste; the naming
  // choices are not these windows' to change.
  stored.ImportNumberOfPlies = 0;
  stored.FENNaming.FENImportStartingSequentialNumber = 12;
  // A stored 0 is below the file window's minimum of 1, so Load shows 1 instead.
  EXPECT_EQ(TImportOptionsForm::Load(TImportWindowKind::kImportFile, "", stored).NumberOfPlies, 1);
  // The paste window's range starts at 0, so the stored 0 is shown as it is; the file name "x"
  // passed in is not shown.
  TImportOptionsForm paste = TImportOptionsForm::Load(TImportWindowKind::kPaste, "x", stored);
  EXPECT_EQ(paste.NumberOfPlies, 0);
  EXPECT_EQ(paste.FileName, "");
  // 900 is above the paste window's maximum, so StoreInto stores 500.
  paste.NumberOfPlies = 900;
  paste.StoreInto(stored);
  EXPECT_EQ(stored.ImportNumberOfPlies, 500);
  // The sequential number of 12 survives StoreInto because the import form never writes the naming
  // options.
  EXPECT_EQ(stored.FENNaming.FENImportStartingSequentialNumber, 12);
}

// The naming preview of each of the six choices, which choices enable the sequential controls, and
// what OK stores.
TEST(PGNOptionForms, NamingPreviewFollowsTheChoice) {
  TFENNamingOptions stored;
  stored.FENImportNamingInstruction = kFENSequentialNames;
  stored.FENImportStartingSequentialName = "Puzzle";
  stored.FENImportStartingSequentialNumber = 7;
  TFENNamingForm f = TFENNamingForm::Load("Tal", "Koblents", "8/8/8/8/8/8/8/K1k5 w - -", stored);
  EXPECT_EQ(f.Preview(), "Puzzle-007");  // the import itself names it Puzzle-0007
  EXPECT_TRUE(f.SequentialControlsEnabled());
  // Choice 1 shows no preview, 2 the name and a three-digit number, 3 White, 4 Black, 5 both
  // joined by a hyphen, and 6 the FEN.
  const struct {
    int choice;
    const char* preview;
  } cases[] = {{1, ""},         {2, "Puzzle-007"},   {3, "Tal"},
               {4, "Koblents"}, {5, "Tal-Koblents"}, {6, "8/8/8/8/8/8/8/K1k5 w - -"}};
  for (const auto& c : cases) {
    f.Choice = c.choice;
    EXPECT_EQ(f.Preview(), c.preview) << c.choice;
    // Only choice 2 enables the sequential name and number controls.
    EXPECT_EQ(f.SequentialControlsEnabled(), c.choice == 2);
  }
  TPGNImportOptions import;
  import.FENNaming = stored;
  EXPECT_EQ(FENPositionName(import.FENNaming, 7, 4, "", "", ""), "Puzzle-0007");

  // OK stores the four values; a stored choice outside 1..6 shows none and
  // stays unless one is chosen.
  f.Choice = 5;
  f.SequentialName = "Study";
  f.StartNumber = 30;
  f.DoNotOverwrite = false;
  f.StoreInto(stored);
  EXPECT_EQ(stored.FENImportNamingInstruction, 5);
  EXPECT_EQ(stored.FENImportStartingSequentialName, "Study");
  EXPECT_EQ(stored.FENImportStartingSequentialNumber, 30);
  EXPECT_FALSE(stored.FENImportDoNotOverwriteExistingNames);
  // 9 lies outside 1..6, so Load shows choice 0 and an empty preview. Storing with choice 0 leaves
  // the stored 9 as it was.
  stored.FENImportNamingInstruction = 9;
  TFENNamingForm none = TFENNamingForm::Load("", "", "", stored);
  EXPECT_EQ(none.Choice, 0);
  EXPECT_EQ(none.Preview(), "");
  none.StoreInto(stored);
  EXPECT_EQ(stored.FENImportNamingInstruction, 9);
}

TEST(PGNOptionForms, ExportWindowsStoreEveryFieldCutToItsLength) {
  TPGNExportOptions stored;
  stored.PGNExportFileName = "/data/Games/EXPORT.PGN";
  stored.PGNExportAppendOrErase = 1;
  stored.PGNExportGameResult = 9;
  // The tree window splits the stored path into a folder and a file name. A stored AppendOrErase
  // of 1 shows Erase selected.
  TExportOptionsForm tree = TExportOptionsForm::Load(TExportWindowKind::kTree, stored);
  EXPECT_EQ(tree.ExportToText(), "EXPORT.PGN");
  EXPECT_EQ(tree.FolderText(), "/data/Games");
  EXPECT_TRUE(tree.Erase && !tree.Append);
  EXPECT_EQ(tree.ResultItem, 3);  // a stored 9 shows "Unknown"...
  // The line window shows the whole path as the export target and leaves the folder text empty.
  TExportOptionsForm line = TExportOptionsForm::Load(TExportWindowKind::kLine, stored);
  EXPECT_EQ(line.ExportToText(), "/data/Games/EXPORT.PGN");
  EXPECT_EQ(line.FolderText(), "");

  tree.ExportComments = false;
  tree.Event = "Club";
  tree.Site = "Oslo";
  // The year is cut to four characters, so 20195 becomes 2019. The month and the round are cut to
  // two, so 123 becomes 12 and 105 becomes 10.
  tree.Year = "20195";
  tree.Month = "123";
  tree.Day = "7";
  tree.Round = "105";
  tree.White = "A";
  tree.Black = "B";
  tree.ECO = "B20";
  tree.StoreInto(stored);
  EXPECT_EQ(stored.PGNExportGameResult, 0);  // ...and is stored back as 0
  EXPECT_FALSE(stored.PGNExportExportComments);
  EXPECT_EQ(stored.PGNExportEvent, "Club");
  EXPECT_EQ(stored.PGNExportSite, "Oslo");
  EXPECT_EQ(stored.PGNExportDateYear, "2019");
  EXPECT_EQ(stored.PGNExportDateMonth, "12");
  EXPECT_EQ(stored.PGNExportDateDay, "7");
  EXPECT_EQ(stored.PGNExportRound, "10");
  EXPECT_EQ(stored.PGNExportWhite, "A");
  EXPECT_EQ(stored.PGNExportBlack, "B");
  EXPECT_EQ(stored.PGNExportECO, "B20");
  // Erase stays selected, so the stored 1 is written back unchanged.
  EXPECT_EQ(stored.PGNExportAppendOrErase, 1);

  // Each of the four result items survives a StoreInto followed by a Load.
  for (int item = 0; item < 4; ++item) {
    tree.ResultItem = item;
    tree.StoreInto(stored);
    EXPECT_EQ(TExportOptionsForm::Load(TExportWindowKind::kTree, stored).ResultItem, item);
  }
  // Items 0 to 2 store 1 to 3, and item 3 stores 0. This is why the stored 9 above loads as item 3
  // and is stored back as 0.
  const int results[] = {1, 2, 3, 0};
  for (int item = 0; item < 4; ++item) {
    tree.ResultItem = item;
    tree.StoreInto(stored);
    EXPECT_EQ(stored.PGNExportGameResult, results[item]) << TExportOptionsForm::kResultItems[item];
  }

  // Append and Erase: neither selected leaves the stored value.
  stored.PGNExportAppendOrErase = 7;
  TExportOptionsForm neither = TExportOptionsForm::Load(TExportWindowKind::kLine, stored);
  EXPECT_FALSE(neither.Append || neither.Erase);
  neither.StoreInto(stored);
  EXPECT_EQ(stored.PGNExportAppendOrErase, 7);
  neither.Append = true;
  neither.StoreInto(stored);
  EXPECT_EQ(stored.PGNExportAppendOrErase, 0);

  // A chosen file is stored at once.
  neither.ChooseFile("/elsewhere/out.pgn", stored);
  EXPECT_EQ(stored.PGNExportFileName, "/elsewhere/out.pgn");
  EXPECT_EQ(neither.ExportToText(), "/elsewhere/out.pgn");
}

// Many short games, so that a stop lands between them.
std::string ManyGames(int count) {
  // The five openings are used in turn, and the added move number cycles through 4..10. For
  // example, game 8 uses the fourth opening and ends in "5. a3 1-0".
  const char* lines[] = {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6", "1. d4 d5 2. c4 e6 3. Nc3 Nf6",
                         "1. c4 e5 2. Nc3 Nf6 3. g3 d5", "1. e4 c5 2. Nf3 d6 3. d4 cxd4",
                         "1. Nf3 d5 2. g3 Nf6 3. Bg2 e6"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    // Each game opens with an Event tag, so every "[Event" in the text marks the start of a game,
    // which lets the test cut the text after the games that were counted.
    text += "[Event \"Game " + std::to_string(i) + "\"]\n[Result \"1-0\"]\n\n";
    text += std::string(lines[i % 5]) + " " + std::to_string(4 + i % 7) + ". a3 1-0\n\n";
  }
  return text;
}

TEST(PGNImportJob, StopEndsBetweenGamesAndKeepsExactlyTheGamesCounted) {
  const std::string text = ManyGames(3000);
  Ebook stopped("stopped.4MD");
  auto pgn = stopped.Dir() / "games.pgn";
  tav::test::WriteFile(pgn, text);
  TPGNImportRequest request;
  request.theFileName = pgn.string();
  {
    // The job runs on its own thread once Start is called.
    TPGNImportJob job(stopped.Book(), request, NoHeaderLines(), stopped.Prompts(), nullptr);
    job.Start();
    // The test polls every millisecond until 20 games are in, or until the job has ended by
    // itself.
    while (job.LastProgress().GamesImported < 20 && !job.Finished())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job.Stop();
    // Stopping already reports true before Wait returns.
    EXPECT_TRUE(job.Stopping());
    job.Wait();
    EXPECT_TRUE(job.Finished());
    const TPGNImportSummary& s = job.Summary();
    EXPECT_FALSE(s.FinishedProperly);
    ASSERT_GE(s.GamesImported, 20);
    // Fewer than all 3000 games shows that the stop arrived before the end of the file.
    ASSERT_LT(s.GamesImported, 3000);
    EXPECT_EQ(ImportSummaryTexts(s).Message, "The import was interrupted.");

    // The same first games imported whole give the same ebook.
    std::string first;
    std::size_t at = 0;
    // Searching from at + 1 skips game 0, which starts at offset 0. After 20 searches, at is the
    // start of game 20, so the substring holds games 0..19.
    for (std::int64_t g = 0; g < s.GamesImported; ++g) at = text.find("[Event", at + 1);
    first = text.substr(0, at);
    Ebook whole("whole.4MD");
    EXPECT_EQ(whole.Import(first, NoHeaderLines()).GamesImported, s.GamesImported);
    // The tree views match only if the stopped import kept no part of a game beyond those it
    // counted.
    EXPECT_EQ(TreeView(stopped.Book(), InitialBoard()), TreeView(whole.Book(), InitialBoard()));
  }
}

TEST(PGNImportJob, OneImportAtATimePerEbookFileUnderAnyName) {
  TempDir dir;
  tav::test::WriteFile(dir / "a.4MD", "x");
  // The hard link makes b.4MD the same file as a.4MD under a second name.
  std::filesystem::create_hard_link(dir / "a.4MD", dir / "b.4MD");
  {
    // The claim on a.4MD is seen through the name b.4MD, and it refuses a second claim there.
    TImportClaim first((dir / "a.4MD").string());
    EXPECT_TRUE(first.Claimed());
    EXPECT_TRUE(TImportClaim::Running((dir / "b.4MD").string()));
    TImportClaim second((dir / "b.4MD").string());
    EXPECT_FALSE(second.Claimed());
  }
  // Leaving the block releases the claim held by first, so both names are free again.
  EXPECT_FALSE(TImportClaim::Running((dir / "a.4MD").string()));
  EXPECT_TRUE(TImportClaim((dir / "b.4MD").string()).Claimed());
}

TEST(PGNImportJob, ProgressAndSummaryTexts) {
  TPGNImportProgress p;
  p.GamesImported = 1234;
  p.CandidatesAdded = 56789;
  p.WhitePlayerName = "Tal";
  p.BlackPlayerName = "Botvinnik";
  p.Site = "Moscow";
  p.BytesReadSoFar = 250;
  p.FileSizeInBytes = 1000;
  // The second argument is the elapsed time in milliseconds. After one second, no estimate of the
  // time left is given yet.
  TImportProgressTexts t = ImportProgressTexts(p, 1000);
  // Counts are grouped in thousands with commas.
  EXPECT_EQ(t.Games, "1,234");
  EXPECT_EQ(t.NewMoves, "56,789");
  EXPECT_EQ(t.Players, "Tal - Botvinnik, Moscow");
  // 250 of 1000 bytes read gives 25 percent.
  EXPECT_EQ(t.Percent, 25);
  EXPECT_EQ(t.TimeLeft, "");  // too early to tell
  // A quarter read in 25 seconds leaves about 75 seconds.
  EXPECT_EQ(ImportProgressTexts(p, 25000).TimeLeft, "About 1:15 left");

  TPGNImportSummary s;
  s.FileName = "/g/a.pgn";
  s.LinesRead = 12345;
  s.GamesImported = 1000;
  s.PositionsAdded = 4567;
  s.ElapsedMs = 75000;
  s.FinishedProperly = true;
  TImportSummaryTexts u = ImportSummaryTexts(s);
  EXPECT_EQ(u.Message, "");
  EXPECT_EQ(u.LinesRead, "12,345");
  EXPECT_EQ(u.GamesImported, "1000");
  EXPECT_EQ(u.PositionsAdded, "4,567");
  // 75000 milliseconds is shown as minutes and seconds, 1:15.
  EXPECT_EQ(u.TimeElapsed, "1:15");
  EXPECT_EQ(u.Skipped, "");
  s.SkippedMoveTokens = 2;
  s.CommentErrors = 1;
  s.FinishedProperly = false;
  s.Error = "disk full";
  u = ImportSummaryTexts(s);
  // The error text follows the interruption message after a carriage return.
  EXPECT_EQ(u.Message, "The import was interrupted.\rdisk full");
  EXPECT_EQ(u.Skipped, "moves that were not legal: 2; comments that could not be stored: 1");
}

}  // namespace
}  // namespace tav::pgn::test
