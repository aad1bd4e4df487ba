// An import whose commit fails (a full disk, a failing sync, another program
// holding the ebook) says so, and its counts are those of what the ebook
// holds: exactly the games committed before the failure.
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "pgn_test_util.h"
#include "sqlite_faults.h"

namespace tav::pgn {
namespace {

using tav::test::TDiskFault;
using tav::test::TFaultVfs;
using test::Ebook;
using test::RecordingProgress;

constexpr int kGames = 30;

std::string Joined(const std::vector<std::string>& games, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < games.size(); ++i) text += games[i];
  return text;
}

class ImportFaults : public ::testing::Test {
 protected:
  ImportFaults() { fEbook.emplace(); }
  Ebook& ebook() { return *fEbook; }
  void NewEbook() {
    fEbook.reset();
    fEbook.emplace();
  }

  // writesPerCommit 0: the importer's own interval.
  TPGNImportSummary Import(Progress& progress, std::int64_t writesPerCommit) {
    const auto file = ebook().Dir() / "games.pgn";
    tav::test::WriteFile(file, Joined(games, games.size()));
    TPGNImporter importer(ebook().Book(), ebook().Prompts(), progress);
    TPGNImportRequest request;
    request.theFileName = file.string();
    importer.SetStartingValues(request, {});
    if (writesPerCommit > 0) importer.SetWritesPerCommit(writesPerCommit);
    importer.Execute();
    return importer.Summary();
  }

  // The ebook holds exactly the first `count` games: the same tree as an
  // ebook into which only they were imported.
  void ExpectExactlyTheFirstGames(std::int64_t count) {
    Ebook fresh("fresh.4MD");
    ASSERT_TRUE(fresh.Import(Joined(games, std::size_t(count))).FinishedProperly);
    EXPECT_EQ(ebook().Book().NumberOfPositions(), fresh.Book().NumberOfPositions());
    EXPECT_EQ(test::TreeView(ebook().Book(), InitialBoard()),
              test::TreeView(fresh.Book(), InitialBoard()));
  }

  TFaultVfs vfs;  // before the ebook: its connection goes through the shim
  std::optional<Ebook> fEbook;
  const std::vector<std::string> games = tav::test::RandomGames(kGames, 24);
};

// Every game read, then the one commit at the end fails: while the journal
// is synced, while the ebook is written, while it is synced.
TEST_F(ImportFaults, AFailedLastCommitIsReportedAndCountsNothing) {
  // What the import writes before its commit syncs anything (the journal).
  RecordingProgress progress;
  const std::int64_t start = vfs.BytesWritten();
  vfs.FailSyncsAfter(0);
  ebook().Prompts().Expect("message", "disk I/O error");
  ASSERT_EQ(Import(progress, 1000000).Error, "disk I/O error");
  const std::int64_t beforeTheCommit = vfs.BytesWritten() - start;
  vfs.Heal();
  const std::vector<TDiskFault> cases = {
      {"journal not synced", -1, 0, "disk I/O error"},
      {"ebook not written", beforeTheCommit, -1, "database or disk is full"},
      {"ebook half written", beforeTheCommit + 4 * 4096, -1, "database or disk is full"},
      {"ebook not synced", -1, 1, "disk I/O error"},
  };
  for (const TDiskFault& c : cases) {
    SCOPED_TRACE(c.name);
    NewEbook();
    vfs.Arm(c);
    ebook().Prompts().Expect("message", c.error);
    const TPGNImportSummary s = Import(progress, 1000000);
    vfs.Heal();
    EXPECT_EQ(s.Error, c.error);
    EXPECT_FALSE(s.FinishedProperly);
    EXPECT_EQ(s.GamesImported, 0);
    EXPECT_EQ(s.GamesNotStored, kGames);
    EXPECT_EQ(s.PositionsAdded, 0);
    EXPECT_EQ(s.CandidatesAdded, 0);
    EXPECT_GT(s.MovesRead, 0);  // what was read is still told
    EXPECT_EQ(ebook().Book().NumberOfPositions(), 0);
    EXPECT_FALSE(ebook().Book().Connection().InTransaction());
    EXPECT_EQ(ebook().Book().GetPragma("integrity_check"), "ok");
  }
}

// The disk fills up after some games: the commits before stay, and the
// summary counts exactly them.
TEST_F(ImportFaults, AFailedMiddleCommitKeepsExactlyTheGamesCommittedBefore) {
  for (bool sync : {false, true}) {
    SCOPED_TRACE(sync ? "sync fails" : "disk full");
    NewEbook();
    const std::string error = sync ? "disk I/O error" : "database or disk is full";
    ebook().Prompts().Expect("message", error);
    RecordingProgress progress;
    // Reports come once per game header: the fault is armed at game 12.
    progress.onReport = [&](std::size_t reports) {
      if (reports == 12) sync ? vfs.FailSyncsAfter(0) : vfs.FailWritesAfter(0);
    };
    const TPGNImportSummary s = Import(progress, 60);
    vfs.Heal();
    EXPECT_EQ(s.Error, error);
    EXPECT_GT(s.GamesImported, 2);
    EXPECT_LT(s.GamesImported, 12);
    EXPECT_GT(s.GamesNotStored, 0);
    EXPECT_EQ(s.PositionsAdded, ebook().Book().NumberOfPositions());
    ExpectExactlyTheFirstGames(s.GamesImported);
  }
}

// Another program reading the ebook past the busy time-out: the commit
// cannot happen, "database is locked" is reported, nothing is counted.
TEST_F(ImportFaults, AReaderHoldingTheEbookPastTheBusyTimeOut) {
  ebook().Book().Connection().SetBusyTimeout(50);
  {
    tav::sql::Connection reader(ebook().Path().string(), tav::sql::OpenMode::kReadOnly);
    reader.Execute("BEGIN");
    reader.QueryInt("SELECT count(*) FROM tMainPosition");
    ebook().Prompts().Expect("message", "database is locked");
    RecordingProgress progress;
    const TPGNImportSummary s = Import(progress, 1000000);
    EXPECT_EQ(s.Error, "database is locked");
    EXPECT_EQ(s.GamesImported, 0);
    EXPECT_EQ(s.PositionsAdded, 0);
  }
  EXPECT_EQ(ebook().Book().NumberOfPositions(), 0);
  RecordingProgress progress;
  EXPECT_TRUE(Import(progress, 1000000).FinishedProperly) << "the ebook was left locked";
  ExpectExactlyTheFirstGames(kGames);
}

// The process dies in the middle of an import (at the twelfth game's
// header): the ebook opens again whole, with exactly the games of the last
// commit. An import of thirty short games is one commit at the importer's
// own interval, so the crash loses all of it.
TEST_F(ImportFaults, ACrashLosesOnlyTheGamesSinceTheLastCommit) {
  for (std::int64_t writesPerCommit : {std::int64_t(60), std::int64_t(0)}) {
    SCOPED_TRACE(writesPerCommit);
    NewEbook();
    ebook().Book().CloseDatabase();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ebook().Book().OpenDatabase(ebook().Path().string());
      RecordingProgress progress;
      progress.onReport = [](std::size_t reports) {
        if (reports == 12) _exit(0);  // no rollback, no clean-up
      };
      Import(progress, writesPerCommit);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the import did not crash";
    ebook().Book().OpenDatabase(ebook().Path().string());
    EXPECT_EQ(ebook().Book().GetPragma("integrity_check"), "ok");
    const auto tree = test::TreeView(ebook().Book(), InitialBoard());
    int kept = -1;
    for (int count = 0; count < 12 && kept < 0; ++count) {
      Ebook fresh("fresh.4MD");
      fresh.Import(Joined(games, std::size_t(count)));
      if (test::TreeView(fresh.Book(), InitialBoard()) == tree) kept = count;
    }
    if (writesPerCommit > 0) {
      EXPECT_GT(kept, 1) << "no commit before the crash";
    } else {
      EXPECT_EQ(kept, 0);
    }
  }
}

}  // namespace
}  // namespace tav::pgn
