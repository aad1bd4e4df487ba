// Import, export, validate the export with pgn-extract, import it again and
// compare both ebooks position by position.
#include <sstream>

#include "pgn/pgn_export.h"
#include "pgn_test_util.h"

namespace tav::pgn {
namespace {

using tav::test::Fixture;
using tav::test::RunProgram;
using test::Ebook;
using test::NoHeaderLines;
using test::RecordingProgress;
using test::TreeView;

// The opening file that Debian's pgn-extract ships, or "".
std::string PgnExtractOpenings() {
  const std::string dpkg = tav::test::FindTool("dpkg");
  if (dpkg.empty()) return "";
  tav::test::RunResult r = RunProgram({dpkg, "-L", "pgn-extract"});
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > 8 && line.substr(line.size() - 8) == "/eco.pgn") return line;
  }
  return "";
}

// Exports the whole tree of `from`, checks that pgn-extract reads it without
// a complaint, imports it into `to` and compares the two ebooks.
void RoundTrip(const std::string& pgnExtract, Ebook& from, Ebook& to) {
  TPGNExportOptions o;
  o.PGNExportFileName = (from.Dir() / "export.pgn").string();
  o.PGNExportAppendOrErase = 1;
  RecordingProgress progress;
  TBookToPGNExporter exporter(from.Book(), from.Prompts(), progress);
  ASSERT_TRUE(exporter.ExportToPGN(InitialBoard(), o));
  EXPECT_EQ(exporter.PositionsWritten(), from.Book().NumberOfPositions());

  const auto log = from.Dir() / "pgn-extract.log";
  const auto out = from.Dir() / "checked.pgn";
  tav::test::RunResult r =
      RunProgram({pgnExtract, "-s", "-o" + out.string(), "-l" + log.string(), o.PGNExportFileName});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tav::test::ReadFile(log), "");
  EXPECT_NE(tav::test::ReadFile(out).find("[Event \"?\"]"), std::string::npos);

  TPGNImportSummary again = to.ImportFile(o.PGNExportFileName, NoHeaderLines());
  EXPECT_EQ(again.GamesImported, 1);
  EXPECT_EQ(again.Errors(), 0);
  EXPECT_EQ(to.Book().NumberOfPositions(), from.Book().NumberOfPositions());
  const auto a = TreeView(from.Book(), InitialBoard());
  const auto b = TreeView(to.Book(), InitialBoard());
  EXPECT_EQ(a.size(), static_cast<std::size_t>(from.Book().NumberOfPositions()));
  ASSERT_EQ(a.size(), b.size());
  int differences = 0;
  for (const auto& [key, text] : a) {
    auto other = b.find(key);
    if (other == b.end() || other->second != text) {
      if (++differences <= 5) {
        ADD_FAILURE() << "position " << key << "\n first:  " << text
                      << "\n second: " << (other == b.end() ? "<none>" : other->second);
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(PGNRoundTrip, FixturesSurviveExportAndReimport) {
  TAV_REQUIRE_TOOL(pgnExtract, "pgn-extract");
  Ebook from;
  // Colour marks are not part of PGN: the imports that build the ebook set none.
  TPGNImportRequest unmarked;
  unmarked.theNoveltyCandidateColor = {false, false, false};
  for (const char* name : {"variations.pgn", "comments.pgn", "glyphs.pgn", "results.pgn"}) {
    TPGNImportSummary s =
        from.ImportFile(Fixture(std::string("pgn/") + name), NoHeaderLines(), unmarked);
    ASSERT_TRUE(s.FinishedProperly) << name;
  }
  from.Import(
      "[Event \"t\"]\n\n1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 *\n\n[Event \"u\"]\n\n"
      "1. Nf3 d5 2. e4 dxe4 3. Ng5 Nf6 4. Nxe4 *\n\n[Event \"v\"]\n\n"
      "1. d4 Nf6 2. Nf3 d5 *\n",
      NoHeaderLines(), unmarked);
  Ebook to;
  RoundTrip(pgnExtract, from, to);
}

TEST(PGNRoundTrip, TheOpeningFileOfPgnExtract) {
  TAV_REQUIRE_TOOL(pgnExtract, "pgn-extract");
  const std::string openings = PgnExtractOpenings();
  ASSERT_FALSE(openings.empty()) << "pgn-extract is installed without its eco.pgn";
  Ebook from;
  // Real-world input: no Event tags, a comment before the first game.
  TPGNImportSummary s = from.ImportFile(openings);
  EXPECT_TRUE(s.FinishedProperly);
  EXPECT_EQ(s.Errors(), 0);
  std::string text = tav::test::ReadFile(openings);
  std::size_t games = 0;
  for (std::size_t at = text.find("\n[ECO "); at != std::string::npos;
       at = text.find("\n[ECO ", at + 1)) {
    ++games;
  }
  EXPECT_EQ(s.GamesImported, static_cast<std::int64_t>(games));
  EXPECT_GT(s.PositionsAdded, 2000);

  Ebook plain;
  plain.ImportFile(openings, NoHeaderLines());
  Ebook to;
  RoundTrip(pgnExtract, plain, to);
}

}  // namespace
}  // namespace tav::pgn
