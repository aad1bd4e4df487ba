// The ebook-level commands of the ebook window, over a controller on a real
// ebook with scripted prompts and dialogs: about, copy, rename, delete,
// read-only, window settings, the PGN imports (with Stop, checked against
// tavolin-cli), paste, the exports and the SQLite diagnostics.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/board_key.h"
#include "ebook_test_support.h"
#include "ebook_window/ebook_commands.h"
#include "pgn/pgn_import_job.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;
namespace text = ebook_text;

// The tmp folder is the private folder that paste writes its work file into, and it has owner-only
// permissions. The constructor opens the ebook and builds the commands at once, so each test
// starts ready to use.
struct CommandsRig : ControllerRig {
  CommandsRig() {
    commandsHost.temporaryFolder = (dir / "tmp").string();
    fs::create_directory(dir / "tmp");
    fs::permissions(dir / "tmp", fs::perms::owner_all);
    EXPECT_TRUE(Open());
    MakeCommands();
  }
  void MakeCommands() {
    commands = std::make_unique<TEbookCommands>(*c, commandsHost, dialogs, prompts, clipboard);
  }
  // TEbookCommands is bound to the controller object. ControllerRig::Reopen makes a fresh
  // controller, so the commands must be built again on it.
  void Reopen() {
    ControllerRig::Reopen();
    MakeCommands();
  }
  FakePGNWindows& pgn() { return dialogs.pgn; }

  FakeCommandsHost commandsHost;
  std::unique_ptr<TEbookCommands> commands;
};

// Game i plays opening i % 5 and then a3 h6 with the move number 4 + i % 7. For example, game 7 is
// "1. c4 e5 2. Nc3 Nf6 3. g3 d5 4. a3 h6".
std::string ManyGames(int count) {
  const char* lines[] = {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6", "1. d4 d5 2. c4 e6 3. Nc3 Nf6",
                         "1. c4 e5 2. Nc3 Nf6 3. g3 d5", "1. e4 c5 2. Nf3 d6 3. d4 cxd4",
                         "1. Nf3 d5 2. g3 Nf6 3. Bg2 e6"};
  std::string pgn;
  for (int i = 0; i < count; ++i) {
    pgn += "[Event \"Game " + std::to_string(i) + "\"]\n[White \"W" + std::to_string(i) +
           "\"]\n[Result \"1-0\"]\n\n";
    pgn += std::string(lines[i % 5]) + " " + std::to_string(4 + i % 7) + ". a3 h6 1-0\n\n";
  }
  return pgn;
}

// The first `games` games of a PGN text made by ManyGames.
std::string FirstGames(const std::string& pgn, std::int64_t games) {
  // Each search starts one past the last "[Event", so after `games` rounds `at` sits at the start
  // of game number `games`. For games = 2 that is the third game, and the text kept holds games 0
  // and 1. For games = 0, `at` stays 0 and the result is empty.
  std::size_t at = 0;
  for (std::int64_t g = 0; g < games; ++g) at = pgn.find("[Event", at + 1);
  return pgn.substr(0, at);
}

std::string Cli() {
  return (BinaryDir() / "src" / "cli" / "tavolin-cli").string();
}

// The ebook's tree as tavolin-cli writes it: two ebooks with the same
// positions, moves and comments give the same text.
std::string TreeText(const fs::path& ebook, const fs::path& out) {
  // Exporting both ebooks with the same tool turns "same tree" into a plain string comparison.
  RunResult r = RunProgram({Cli(), "export", ebook.string(), out.string(), "--quiet"});
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFile(out);
}

pgn::TPGNImportOptions Plies(int plies) {
  pgn::TPGNImportOptions o;
  o.ImportNumberOfPlies = plies;
  return o;
}

// Every refused name is offered back in the next dialog. The blank name comes back empty, and the
// trailing spaces of "Najdorf   " are trimmed, which gives Najdorf.4MD. The prompts are expected
// in the order shown.
TEST(EbookCommands, CopyProposesACopyNameAndRefusesBadNamesUntilOneIsUsable) {
  CommandsRig r;
  Play(*r.c, {"e4", "e5"});
  r.dialogs.ebookNames = {"Repertoire", "Naj:dorf", "   ", "Najdorf   "};
  r.prompts.Expect("error", text::kAlreadyExists)
      .Expect("error", text::kBadCharacters)
      .Expect("error", text::kBlankName)
      .Expect("message", text::kCopied);
  r.commands->AskToCopyEbook();
  EXPECT_EQ(r.dialogs.ebookNameShown,
            (std::vector<std::string>{"Copy Ebook|Ebook Name to Copy To|Repertoire - copy",
                                      "Copy Ebook|Ebook Name to Copy To|Repertoire",
                                      "Copy Ebook|Ebook Name to Copy To|Naj:dorf",
                                      "Copy Ebook|Ebook Name to Copy To|"}));
  // The copy holds what the window had, and the window stays on the original.
  EXPECT_EQ(StoredCandidates((r.dir / "Najdorf.4MD").string(), After({"e4"})),
            std::vector<std::string>{"e7e5"});
  // The copy already holds 1...e5, which the window had played, while later moves go only to the
  // original.
  EXPECT_EQ(r.c->GetFileName(), r.file);
  Play(*r.c, {"Nf3"});
  EXPECT_TRUE(StoredCandidates((r.dir / "Najdorf.4MD").string(), After({"e4", "e5"})).empty());

  // Cancel copies nothing.
  r.dialogs.ebookNames = {std::nullopt};
  r.commands->AskToCopyEbook();
  EXPECT_FALSE(fs::exists(r.dir / "Repertoire - copy.4MD"));
}

TEST(EbookCommands, RenameMovesTheFileTellsTheHostAndReopensUnderTheNewName) {
  CommandsRig r;
  Play(*r.c, {"d4", "Nf6"});
  // "Repertoire" is refused because it is the ebook's own name, and "Indian  " is trimmed before
  // use.
  r.dialogs.ebookNames = {"Repertoire", "Indian  "};
  r.prompts.Expect("error", text::kAlreadyExists);
  r.commands->AskToRenameEbook();
  EXPECT_EQ(r.dialogs.ebookNameShown.front(), "Rename Ebook|New Ebook File Name|Repertoire");
  const std::string renamed = (r.dir / "Indian.4MD").string();
  EXPECT_EQ(r.c->GetFileName(), renamed);
  EXPECT_EQ(r.commandsHost.renamed, 1);
  EXPECT_FALSE(fs::exists(r.file));
  // Editing goes on in the renamed file, and it reopens where it was left.
  Play(*r.c, {"c4"});
  // r.file is pointed at the new name so that Reopen opens the renamed ebook. It comes back at the
  // bookmarked 3 plies.
  r.file = renamed;
  r.Reopen();
  EXPECT_EQ(r.c->NumberOfPliesPlayed(), 3);
  EXPECT_EQ(StoredCandidates(renamed, After({"d4", "Nf6"})), std::vector<std::string>{"c2c4"});
}

TEST(EbookCommands, DeleteRemovesTheFileAndItsJournalAndRefusesDuringAnImport) {
  CommandsRig r;
  Play(*r.c, {"e4"});
  {
    // While this claim lives, an import counts as running on the file and deletion is refused.
    // Leaving the block releases the claim.
    pgn::TImportClaim importing(r.file);
    r.prompts.Expect("message", text::kDeleteWhileImporting);
    EXPECT_FALSE(r.commands->AskToDeleteEbook());
    EXPECT_TRUE(fs::exists(r.file));
  }
  r.prompts.Expect("question", text::kDeleteQuestion + r.file, Answer::kNo);
  EXPECT_FALSE(r.commands->AskToDeleteEbook());
  EXPECT_TRUE(r.c->BookIsOpen());

  // The journal is deleted together with the ebook.
  WriteFile(r.file + "-journal", "");  // an empty journal is never hot
  r.prompts.Expect("question", text::kDeleteQuestion + r.file, Answer::kYes);
  EXPECT_TRUE(r.commands->AskToDeleteEbook());
  EXPECT_FALSE(r.c->BookIsOpen());
  EXPECT_FALSE(fs::exists(r.file));
  EXPECT_FALSE(fs::exists(r.file + "-journal"));
  r.c->Close();  // the window closes: nothing is written back
  EXPECT_FALSE(fs::exists(r.file));
}

TEST(EbookCommands, ReadOnlyIsKeptInTheEbookAndResetKeepsIt) {
  CommandsRig r;
  r.prompts.Expect("message", text::kNowReadOnly);
  r.commands->ToggleReadOnly();
  r.Reopen();
  EXPECT_TRUE(r.c->BookOpenedReadOnly());
  // Window settings back to their defaults: the orientation is reset, the
  // read-only mark stays.
  r.c->Store().SetWhiteAtBottom(false);
  r.c->Store().SaveEbookPreferences();
  r.prompts.Expect("question", text::kResetQuestion, Answer::kYes);
  r.commands->AskToResetEbookToDefaultSettings();
  EXPECT_TRUE(r.c->Store().GetEbookPreferences().WhiteAtBottom);
  EXPECT_TRUE(r.c->BookOpenedReadOnly());
  r.prompts.Expect("message", text::kNowEditable);
  r.commands->ToggleReadOnly();
  r.Reopen();
  EXPECT_FALSE(r.c->BookOpenedReadOnly());
}

TEST(EbookCommands, AboutShowsCountsWithSeparatorsAndOffersTheReset) {
  CommandsRig r;
  {
    // 12,344 positions (distinct rows of a king, a king and a knight) and
    // the starting position the rig wrote.
    std::set<std::string> rows;
    TBook45Batch batch(r.c->Store());
    // The bound on rows.size() appears in all three loops so that they stop together once 12,344
    // distinct positions exist. Positions are deduplicated by their normalized board string.
    for (int wk = 0; wk < 64 && rows.size() < 12344; ++wk)
      for (int bk = 0; bk < 64 && rows.size() < 12344; ++bk)
        for (int n = 0; n < 64 && rows.size() < 12344; ++n) {
          if (wk == bk || n == wk || n == bk) continue;
          TPositionInformation info;
          info.Board = EmptyBoard();
          SetPiece(info.Board, MakeSquare(wk / 8, wk % 8), kWhiteKing);
          SetPiece(info.Board, MakeSquare(bk / 8, bk % 8), kBlackKing);
          SetPiece(info.Board, MakeSquare(n / 8, n % 8), kWhiteKnight);
          if (rows.insert(MakeStringFromChessBoard(NormalizedBoard(info.Board))).second)
            r.c->Store().UpdateEverything(info);
        }
    ASSERT_TRUE(batch.End());
  }
  // A name and a trained position.
  r.c->Store().UpdateBoardName(InitialBoard(), "Start");
  r.c->Store().AddOneTrainingSuccessToBoard(InitialBoard());
  const std::int64_t positions = r.c->Store().NumberOfPositions();
  ASSERT_EQ(positions, 12345);
  // The first About window presses nothing. The second presses the reset, which then asks
  // kResetFromAbout.
  r.dialogs.abouts = {false, true};
  r.commands->ShowAboutEbookWindow();
  const TAboutEbook& a = r.dialogs.aboutShown.at(0);
  EXPECT_EQ(a.BookName, r.file);
  EXPECT_EQ(a.Positions, "12,345");
  EXPECT_EQ(a.PositionsWithNames, "1");
  EXPECT_EQ(a.ReadOnly, "NO");
  EXPECT_EQ(a.PositionsTrained, "1");
  EXPECT_EQ(a.DataVersion, "106");
  r.c->Store().SetWhiteAtBottom(false);
  r.prompts.Expect("question", text::kResetFromAbout, Answer::kYes);
  r.commands->ShowAboutEbookWindow();
  EXPECT_TRUE(r.c->Store().EbookPreferences().WhiteAtBottom);
}

TEST(EbookCommands, ImportStoppedMidwayHoldsExactlyTheGamesBeforeTheStop) {
  if (!fs::exists(Cli())) GTEST_SKIP() << "tavolin-cli is not built";
  CommandsRig r;
  const std::string games = ManyGames(4000);
  WriteFile(r.dir / "games.pgn", games);
  // The scripted file dialog returns this path, and its folder becomes the stored PGN folder, with
  // a trailing "/".
  r.commandsHost.files.Answer((r.dir / "games.pgn").string());
  r.pgn().importAnswers = {[](pgn::TPGNImportOptions& o) {
    o.ImportNumberOfPlies = 6;
    return true;
  }};
  r.pgn().stopAfterGames = 25;
  r.commands->AskToImportPGN();
  EXPECT_EQ(r.commandsHost.pgnFolder, r.dir.Path().string() + "/");
  EXPECT_EQ(r.commandsHost.import.ImportNumberOfPlies, 6);  // OK stored the choice
  ASSERT_EQ(r.pgn().summaries.size(), 1u);
  const pgn::TPGNImportSummary s = r.pgn().summaries[0];
  EXPECT_FALSE(s.FinishedProperly);
  // Stop is pressed once 25 games are stored, so the import can stop at 25 games or after a few
  // more, but never completes all 4000.
  ASSERT_GE(s.GamesImported, 25);
  ASSERT_LT(s.GamesImported, 4000);
  // The window shows the new positions at once.
  EXPECT_EQ(RowTexts(*r.c), (std::vector<std::string>{"e4", "d4", "c4", "Nf3"}));
  // The ebook is closed before tavolin-cli reads it.
  r.c->Close();

  // tavolin-cli imports the same first games into a fresh ebook.
  WriteFile(r.dir / "first.pgn", FirstGames(games, s.GamesImported));
  const fs::path oracle = r.dir / "oracle.4MD";
  RunResult made = RunProgram({Cli(), "import", oracle.string(), (r.dir / "first.pgn").string(),
                               "--plies", "6", "--quiet"});
  ASSERT_EQ(made.status, 0) << made.err;
  // tavolin-cli imports exactly the first GamesImported games with the same 6 plies, so equal
  // trees show the window kept exactly those games.
  EXPECT_EQ(TreeText(r.file, r.dir / "window.pgn"), TreeText(oracle, r.dir / "cli.pgn"));
}

TEST(EbookCommands, ImportsAreRefusedForReadOnlyEbooksAndWhileAnotherImportRuns) {
  CommandsRig r;
  {
    pgn::TImportClaim other(r.file);
    r.prompts.Expect("message", pgn::kImportAlreadyRunning)
        .Expect("message", pgn::kImportAlreadyRunning);
    r.commands->AskToImportPGN();
    EXPECT_FALSE(r.commands->ImportPGNGameFrom("/x.pgn"));
  }
  r.c->SetReadOnly(true);
  // The four refusals come in call order: file import, paste, game file, and then the threaded
  // import, which also returns no result.
  r.prompts.Expect("message", text::kImportReadOnly)
      .Expect("message", text::kPasteReadOnly)
      .Expect("message", text::kGameFileReadOnly)
      .Expect("message", text::kImportReadOnly);
  r.commands->AskToImportPGN();
  r.commands->ImportPGNFromClipboard();
  EXPECT_FALSE(r.commands->ImportPGNGameFrom("/x.pgn"));
  pgn::TPGNImportOptions options;
  EXPECT_FALSE(r.commands->ImportPGNThreaded({}, options).has_value());
}

TEST(EbookCommands, CancellingAnImportWindowStoresNothing) {
  CommandsRig r;
  WriteFile(r.dir / "one.pgn", ManyGames(1));
  r.commandsHost.import = Plies(40);
  // The first import gets a file but cancels its options window. The second gets no file, so no
  // options window opens, and importFilesShown holds only one name.
  r.commandsHost.files.Answer((r.dir / "one.pgn").string()).Answer(std::nullopt);
  r.pgn().importAnswers = {[](pgn::TPGNImportOptions& o) {
    o.ImportNumberOfPlies = 3;
    return false;
  }};
  r.pgn().pasteAnswers = {[](pgn::TPGNImportOptions& o) {
    o.ImportNumberOfPlies = 4;
    return false;
  }};
  r.commands->AskToImportPGN();
  r.commands->AskToImportPGN();  // the file window cancelled
  r.clipboard.text = ManyGames(1);
  r.commands->ImportPGNFromClipboard();
  EXPECT_EQ(r.pgn().importFilesShown, std::vector<std::string>{(r.dir / "one.pgn").string()});
  // The options window changed the plies to 3 before Cancel, yet the host still holds 40.
  EXPECT_EQ(r.commandsHost.import.ImportNumberOfPlies, 40);
  EXPECT_TRUE(r.pgn().summaries.empty());
  EXPECT_TRUE(RowTexts(*r.c).empty());
}

TEST(EbookCommands, PasteImportsFromAPrivateWorkFileAndShowsTheGameUpToItsNovelty) {
  CommandsRig r;
  // The ebook already holds 1.e4 e5 2.Nf3, so in the pasted game 2...Nc6 is the first new move.
  Play(*r.c, {"e4", "e5", "Nf3"});
  r.c->BackToStart();
  r.clipboard.text = "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n";
  r.pgn().pasteAnswers = {[](pgn::TPGNImportOptions&) { return true; }};
  r.commands->ImportPGNFromClipboard();
  ASSERT_EQ(r.pgn().summaries.size(), 1u);
  EXPECT_TRUE(r.pgn().summaries[0].FinishedProperly);
  // The work file was a file of its own in the private folder, and is gone.
  EXPECT_TRUE(fs::is_empty(r.dir / "tmp"));
  EXPECT_FALSE(fs::exists(r.dir / "CLIPBRD.PGN"));
  // The line runs to the first move the ebook did not hold: 2...Nc6.
  EXPECT_EQ(r.c->NumberOfPliesPlayed(), 4);
  EXPECT_EQ(r.c->CurrentBoard(), After({"e4", "e5", "Nf3", "Nc6"}));

  // An empty clipboard is said, not imported.
  r.clipboard.text = " \n";
  r.pgn().pasteAnswers = {[](pgn::TPGNImportOptions&) { return true; }};
  r.prompts.Expect("message", text::kEmptyClipboard);
  r.commands->ImportPGNFromClipboard();

  // A private folder that cannot be had: said, nothing imported.
  r.commandsHost.temporaryFolder = (r.dir / "missing").string();
  r.clipboard.text = "1. d4 *";
  r.pgn().pasteAnswers = {[](pgn::TPGNImportOptions&) { return true; }};
  r.prompts.Expect("message", "A temporary file for pasting PGN could not be created.");
  r.commands->ImportPGNFromClipboard();
  // The summary count is unchanged from the first paste, so nothing more was imported.
  EXPECT_EQ(r.pgn().summaries.size(), 1u);
}

TEST(EbookCommands, OneGameImportShowsNoSummaryAndLandsOnTheNovelty) {
  CommandsRig r;
  WriteFile(r.dir / "lichess.pgn", "[White \"me\"]\n\n1. d4 d5 2. c4 *\n");
  // A single-game import takes its options from the paste queue.
  r.pgn().pasteAnswers = {[](pgn::TPGNImportOptions&) { return true; }};
  EXPECT_TRUE(r.commands->ImportPGNGameFrom((r.dir / "lichess.pgn").string()));
  EXPECT_TRUE(r.pgn().summaries.empty());
  EXPECT_EQ(r.c->CurrentBoard(), After({"d4"}));  // the first new move, 1.d4
  // An ebook without moves marks no novelties.
  EXPECT_EQ(StoredCandidates(r.file, After({"d4", "d5"})), std::vector<std::string>{"c2c4"});
}

TEST(EbookCommands, ExportsStoreWhatWasTypedAndWriteTheLineAndTheTree) {
  CommandsRig r;
  Play(*r.c, {"e4", "e5", "Nf3"});
  // Stepping back and playing 2.Bc4 adds Bc4 after Nf3, so the current line is 1.e4 e5 2.Bc4.
  r.c->BackOnePly();
  Play(*r.c, {"Bc4"});
  r.commandsHost.exportOptions.PGNExportFileName = (r.dir / "line.pgn").string();
  r.commandsHost.exportOptions.PGNExportAppendOrErase = 1;
  r.pgn().lineAnswers = {[](pgn::TPGNExportOptions& o) {
                           o.PGNExportEvent = "Cancelled";
                           return false;
                         },
                         [](pgn::TPGNExportOptions& o) {
                           o.PGNExportEvent = "Line";
                           return true;
                         }};
  // The first answer cancels, but its option change is still stored and no file is written. The
  // second answer exports.
  r.commands->ExportLineAsPGN();
  EXPECT_EQ(r.commandsHost.exportOptions.PGNExportEvent, "Cancelled");  // stored on Cancel too
  EXPECT_FALSE(fs::exists(r.dir / "line.pgn"));
  r.commands->ExportLineAsPGN();
  const std::string line = ReadFile(r.dir / "line.pgn");
  EXPECT_NE(line.find("[Event \"Line\"]"), std::string::npos) << line;
  EXPECT_NE(line.find("1. e4 e5 2. Bc4"), std::string::npos) << line;

  r.c->BackToStart();
  r.pgn().treeAnswers = {[&](pgn::TPGNExportOptions& o) {
    o.PGNExportFileName = (r.dir / "tree.pgn").string();
    return true;
  }};
  r.commands->ExportTreeAsPGN();
  EXPECT_EQ(r.pgn().exportsRun, 1);
  const std::string tree = ReadFile(r.dir / "tree.pgn");
  // Nf3 was stored first, so it is the main line and Bc4 becomes its variation.
  EXPECT_NE(tree.find("1. e4 e5 2. Nf3 (2. Bc4)"), std::string::npos) << tree;
}

TEST(EbookCommands, PragmasListTheFixedOnesAndAnswerOnlyPragmasThatRead) {
  CommandsRig r;
  r.dialogs.pragmasToSend = {"page_size", "writable_schema = 1", "journal_mode=WAL"};
  r.commands->ShowPragmas();
  ASSERT_EQ(r.dialogs.pragmaLines.size(), 10u);
  EXPECT_EQ(r.dialogs.pragmaLines[0].rfind("Driver Name: SQLite ", 0), 0u);
  EXPECT_EQ(r.dialogs.pragmaLines[1], "journal_mode         delete");
  EXPECT_EQ(r.dialogs.pragmaLines[9], "quick_check          ok");
  EXPECT_EQ(r.dialogs.pragmaAnswers[0], "page_size = 4096");
  for (int i : {1, 2})
    EXPECT_NE(r.dialogs.pragmaAnswers[i].find("only these pragmas can be read here"),
              std::string::npos);
  // The refused journal_mode write left the mode unchanged.
  EXPECT_EQ(r.c->Store().GetPragma("journal_mode"), "delete");
}

}  // namespace
}  // namespace tav::test
