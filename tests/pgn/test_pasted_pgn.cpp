/*
 * Tests TPastedPGNFile. Each paste gets its own file in the given folder: the name starts with
 * CLIPBRD-, the extension is .PGN, only the owner can read and write it, it holds the pasted text,
 * and it is removed when the object goes. A folder that others can enter, a symbolic link or a
 * missing folder is refused with EFileProblem and a fixed message.
 */
#include <sys/stat.h>

#include "core/errors.h"
#include "pgn/pasted_pgn.h"
#include "support.h"

namespace tav::pgn {
namespace {

using tav::test::TempDir;

TEST(PastedPGN, EachPasteGetsAPrivateFileOfItsOwnThatGoesAway) {
  TempDir dir;
  const auto folder = dir / "tavolin";
  // Mode 0700 makes the folder the owner's alone, so it is accepted.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  std::filesystem::path first, second;
  {
    TPastedPGNFile a(folder, "1. e4 *\n");
    TPastedPGNFile b(folder, "1. d4 *\n");
    first = a.Path();
    second = b.Path();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), folder);
    EXPECT_EQ(first.filename().string().rfind("CLIPBRD-", 0), 0u);
    EXPECT_EQ(first.extension(), ".PGN");
    EXPECT_EQ(tav::test::ReadFile(first), "1. e4 *\n");
    EXPECT_EQ(tav::test::ReadFile(second), "1. d4 *\n");
    struct stat st {};
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    // Only the owner's read and write bits may be set on the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // Leaving the block destroyed both objects, and each one removed its file.
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(PastedPGN, RefusesFoldersOthersCanEnterOrThatAreLinks) {
  TempDir dir;
  const auto open = dir / "open";
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  // chmod follows mkdir because mkdir's mode is narrowed by the umask; 0777 lets everyone in.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const auto target = dir / "target";
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  const auto link = dir / "link";
  std::filesystem::create_directory_symlink(target, link);
  for (const auto& folder : {open, link, dir / "missing"}) {
    try {
      TPastedPGNFile f(folder, "x");
      ADD_FAILURE() << "accepted " << folder;
    } catch (const EFileProblem& e) {
      EXPECT_STREQ(e.what(), "A temporary file for pasting PGN could not be created.");
    }
  }
  // Nothing was written through the link into its target folder.
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

}  // namespace
}  // namespace tav::pgn
