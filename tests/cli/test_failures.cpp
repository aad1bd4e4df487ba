// tavolin-cli when something goes wrong on the way to the file: a full
// disk, a read-only ebook, an export onto the ebook itself, a damaged
// record, a change a killed writer left unfinished. Every failure exits 1
// with one clear line, and no ebook loses what it held.
#include <sys/stat.h>

#include "cli_support.h"
#include "core/board_key.h"
#include "core/parser.h"
#include "sqlite_faults.h"
#include "support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

// Runs tavolin-cli where no file it writes can grow past `kib` KiB, as on a
// disk that is nearly full.
RunResult RunCliOnAFullDisk(int kib, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {
      "/bin/bash", "-c", "trap '' XFSZ; ulimit -f " + std::to_string(kib) + "; exec \"$0\" \"$@\"",
      Cli()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

std::string LastLine(const std::string& text) {
  const std::size_t end = text.empty() ? 0 : text.size() - 1;
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

class CliFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    RunResult r = RunCli({"ebook", "create", book});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::string Games(int count) {
    const std::string pgn = (dir / "games.pgn").string();
    std::string text;
    for (const std::string& game : RandomGames(count, 30)) text += game;
    WriteFile(pgn, text);
    return pgn;
  }
  TempDir dir;
  std::string book = (dir / "repertoire.4MD").string();
};

// The commit at the end of the import cannot be written: the import says
// so, counts nothing as stored, exits 1, and the ebook is whole and empty.
TEST_F(CliFailures, AnImportOnAFullDiskFailsAndStoresNothing) {
  const std::string pgn = Games(200);
  RunResult r = RunCliOnAFullDisk(150, {"import", book, pgn});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Games imported:  0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Games not stored: 200 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Positions added: 0\n"), std::string::npos) << r.out;
  // A write past the limit fails as a full disk, one that starts there as
  // an I/O error.
  const std::string error = LastLine(r.err);
  EXPECT_TRUE(error == "tavolin-cli import: database or disk is full\n" ||
              error == "tavolin-cli import: disk I/O error\n")
      << r.err;
  EXPECT_EQ(RunSql(book, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(RunSql(book, "SELECT count(*) FROM tMainPosition"), "0");
  // With room on the disk the same import goes through.
  RunResult again = RunCli({"import", book, pgn});
  EXPECT_EQ(again.status, 0) << again.err;
}

// A file the user made read-only: one clear line, exit 1, nothing written,
// permissions as they were.
TEST_F(CliFailures, AReadOnlyEbookIsNeverWrittenNorMadeWritable) {
  ASSERT_EQ(RunCli({"ebook", "add", book, "e4"}).status, 0);
  ASSERT_EQ(::chmod(book.c_str(), 0444), 0);
  const std::string before = ReadFile(book);
  RunResult import = RunCli({"import", book, Fixture("pgn/variations.pgn").string()});
  EXPECT_EQ(import.status, 1);
  EXPECT_EQ(import.out, "");
  EXPECT_EQ(import.err, "tavolin-cli import: the ebook " + book + " is read-only\n");
  RunResult add = RunCli({"ebook", "add", book, "d4"});
  EXPECT_EQ(add.status, 1);
  EXPECT_EQ(add.err, "tavolin-cli ebook add: the ebook " + book + " is read-only\n");
  RunResult info = RunCli({"ebook", "info", book});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("positions: 2\n"), std::string::npos) << info.out;
  EXPECT_TRUE(ReadFile(book) == before) << "the ebook changed";
  EXPECT_EQ(FileMode(book), 0444u);
}

// An export onto the ebook it reads, under its name or a hard link, is
// refused before anything is opened; the ebook stays byte for byte.
TEST_F(CliFailures, AnExportOntoTheEbookItselfIsRefused) {
  ASSERT_EQ(RunCli({"ebook", "add", book, "e4", "e5"}).status, 0);
  const std::string link = (dir / "link.pgn").string();
  fs::create_hard_link(book, link);
  const std::string before = ReadFile(book);
  for (const std::string& target : {book, link}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", book, target},
          std::vector<std::string>{"export", book, target, "--append"},
          std::vector<std::string>{"export-line", book, target, "e4"}}) {
      SCOPED_TRACE(args[0] + " " + target);
      RunResult r = RunCli(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                "The export file is an ebook that is open. Choose another file. " + target + "\n");
    }
  }
  EXPECT_TRUE(ReadFile(book) == before) << "the ebook changed";
  EXPECT_EQ(RunCli({"export", book, (dir / "tree.pgn").string()}).status, 0);
}

// A damaged record in the middle of the tree: reported with its position,
// left out with its subtree, the rest exported, exit 1.
TEST_F(CliFailures, ADamagedRecordIsLeftOutAndTheExportGoesOn) {
  ASSERT_EQ(RunCli({"import", book, Fixture("pgn/variations.pgn").string(), "--no-header-comment"})
                .status,
            0);
  TChessParser parser;
  ASSERT_TRUE(parser.PlayMove("d4"));
  std::string hex;
  for (unsigned char c : BoardKey(parser.GetBoard())) {
    static const char kDigits[] = "0123456789ABCDEF";
    hex += {kDigits[c >> 4], kDigits[c & 15]};
  }
  RunSql(book, "UPDATE tMainPosition SET fcandidate_moves = 'damaged' WHERE fboard = CAST(X'" +
                   hex + "' AS TEXT)");
  const std::string out = (dir / "tree.pgn").string();
  RunResult r = RunCli({"export", book, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Exported 10 positions to " + out +  // 18 less d4 and its 7
                       "\nLeft out: 1 damaged records, with the moves after them\n");
  EXPECT_NE(r.err.find("The record of the position "
                       "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - is damaged: it is "
                       "left out with the moves after it. "),
            std::string::npos)
      << r.err;
  const std::string text = ReadFile(out);
  EXPECT_NE(text.find("1. e4 (1. d4) (1. c4) e5 2. Nf3 (2. f4 exf4 (2...d5 3. exd5)) Nc6 *"),
            std::string::npos)
      << text;
}

// A writer killed in the middle of a change: the read-only commands roll
// the change back first and read the ebook as it was before it; when the
// file may not be written they say why instead of failing obscurely.
TEST_F(CliFailures, ReadOnlyCommandsAfterAWriterWasKilled) {
  ASSERT_EQ(RunCli({"ebook", "add", book, "e4"}).status, 0);
  const std::string out = (dir / "tree.pgn").string();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"ebook", "info", book},
                                               std::vector<std::string>{"ebook", "show", book},
                                               std::vector<std::string>{"export", book, out}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    LeaveUnfinishedChange(book);
    RunResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(book + "-journal"));
    EXPECT_EQ(RunSql(book, "SELECT count(*) FROM tMainPosition"), "2");
  }
  LeaveUnfinishedChange(book);
  ASSERT_EQ(::chmod(book.c_str(), 0444), 0);
  RunResult r = RunCli({"ebook", "info", book});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tavolin-cli ebook info: repertoire.4MD: This ebook was left in the middle of a "
            "change that never finished (the program stopped while writing it). It can be "
            "opened once the change is undone, which needs permission to write the ebook and "
            "its folder.\n");
  EXPECT_TRUE(fs::exists(book + "-journal"));
}

}  // namespace
}  // namespace tav::test
