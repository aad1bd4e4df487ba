// Files written whole or not at all.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/errors.h"
#include "core/output_file.h"
#include "support.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using test::FileMode;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Files of this process can grow to `bytes` at most while it lives, as on a
// disk that is nearly full.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &fOld);
    fOldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = fOld;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &fOld);
    ::signal(SIGXFSZ, fOldHandler);
  }

 private:
  rlimit fOld{};
  sighandler_t fOldHandler;
};

std::size_t FilesIn(const fs::path& folder) {
  return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(OutputFile, NothingChangesUntilTheCommit) {
  TempDir dir;
  const fs::path file = dir / "out.pgn";
  WriteFile(file, "old\n");
  for (auto mode : {TOutputFile::Mode::kReplace, TOutputFile::Mode::kAppend}) {
    TOutputFile out(file, mode);
    out.Write("new\n");
    EXPECT_EQ(ReadFile(file), "old\n");
    EXPECT_EQ(out.Tail(2), "d\n");
  }
  EXPECT_EQ(ReadFile(file), "old\n");
  EXPECT_EQ(FilesIn(dir.Path()), 1u) << "a temporary file stayed";
  {
    TOutputFile out(file, TOutputFile::Mode::kAppend);
    out.Write("more\n");
    out.Commit();
  }
  EXPECT_EQ(ReadFile(file), "old\nmore\n");
  {
    TOutputFile out(file, TOutputFile::Mode::kReplace);
    out.Write("new\n");
    out.Commit();
  }
  EXPECT_EQ(ReadFile(file), "new\n");
  EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// The file keeps its permissions, a link keeps pointing at the file, a new
// file gets the usual permissions, and a read-only file is refused whole.
TEST(OutputFile, PermissionsLinksAndReadOnlyFiles) {
  TempDir dir;
  const fs::path file = dir / "out.pgn", link = dir / "link.pgn";
  WriteFile(file, "old\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  fs::create_symlink(file, link);
  TOutputFile out(link, TOutputFile::Mode::kReplace);
  out.Write("new\n");
  out.Commit();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(file), "new\n");
  EXPECT_EQ(FileMode(file), 0640u);

  // A private settings file is private, whatever it was before.
  TOutputFile settings(file, TOutputFile::Mode::kReplace, 0600);
  settings.Write("new\n");
  settings.Commit();
  EXPECT_EQ(FileMode(file), 0600u);

  const mode_t mask = ::umask(022);
  TOutputFile fresh(dir / "fresh.pgn", TOutputFile::Mode::kAppend);
  fresh.Commit();
  EXPECT_EQ(FileMode(dir / "fresh.pgn"), 0644u);
  ::umask(mask);

  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_FALSE(MayWriteFile(file));
  EXPECT_THROW(TOutputFile(file, TOutputFile::Mode::kAppend), EFileProblem);
  EXPECT_EQ(ReadFile(file), "new\n");
  EXPECT_EQ(FileMode(file), 0444u);
  EXPECT_THROW(TOutputFile(dir / "no-folder" / "x.pgn", TOutputFile::Mode::kReplace), EFileProblem);
}

// A disk that fills up while the text is written, or while it is appended:
// Commit says so and the file is as it was.
TEST(OutputFile, AFailedWriteOrAppendLeavesTheFileAsItWas) {
  TempDir dir;
  const fs::path file = dir / "out.pgn";
  const std::string old(600, 'o');
  for (auto [mode, size] :
       {std::pair{TOutputFile::Mode::kReplace, 5000}, std::pair{TOutputFile::Mode::kAppend, 5000},
        std::pair{TOutputFile::Mode::kAppend, 300}}) {
    SCOPED_TRACE(std::to_string(size) + (mode == TOutputFile::Mode::kAppend ? " appended" : ""));
    WriteFile(file, old);
    TOutputFile out(file, mode);
    out.Write(std::string(std::size_t(size), 'n'));
    {
      FileSizeLimit full(800);
      EXPECT_THROW(out.Commit(), EFileProblem);
    }
    EXPECT_EQ(ReadFile(file), old);
  }
}

}  // namespace
}  // namespace tav
