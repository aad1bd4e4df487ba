/*
 * Builds a keyline ebook from a PGN file of opening lines, then reads the codes and names back
 * through both lookups of TBook45. A small test file checks the counts of lines and positions,
 * name lookups and transpositions. A file with no lines must throw and leave no ebook behind. The
 * copy built with the program, when present, must name some common openings.
 */
#include "core/parser.h"
#include "shell/keyline_builder.h"
#include "store/book45.h"
#include "support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

// Plays the moves from the initial position and fails the test on any move the parser refuses.
ChessBoardType After(const std::vector<std::string>& moves) {
  TChessParser parser;
  parser.SetBoard(InitialBoard());
  for (const auto& m : moves) EXPECT_TRUE(parser.PlayMove(m)) << m;
  return parser.GetBoard();
}

struct TNamed {
  std::vector<std::string> moves;
  std::string code;
  std::string description;
};

// Both lookups must agree: GetKeylineInformation gives the code and description, and
// FillInEverything fills the same code into OpeningCode.
void ExpectNames(TBook45& book, const std::vector<TNamed>& cases) {
  for (const TNamed& c : cases) {
    std::string code, description;
    book.GetKeylineInformation(After(c.moves), code, description);
    EXPECT_EQ(code, c.code) << c.description;
    EXPECT_EQ(description, c.description);
    TPositionInformation info;
    info.Board = After(c.moves);
    book.FillInEverything(info);
    EXPECT_EQ(info.OpeningCode, c.code) << c.description;
  }
}

TEST(Keyline, OpeningLinesBecomeNamedPositionsOfOneTree) {
  TempDir dir;
  ScriptedPrompts prompts;
  // The five opening lines of the fixture go into one ebook in the temporary folder.
  auto summary = BuildKeylineEbook(Fixture("shell/openings.pgn"), dir / "KEYLINE.4MD", prompts);
  EXPECT_EQ(summary.Lines, 5);
  // The start, 1.e4, 1.e4 c5, and 1.e4 e5 with its four successors; 1.Nf3,
  // 1.Nf3 Nc6 and 1.Nf3 Nc6 2.e4 before the transposition joins the tree.
  EXPECT_EQ(summary.Positions, 11);
  // Only the ebook is left in the folder, with no work files beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  TBook45 book(prompts);
  book.OpenDatabaseReadOnly((dir / "KEYLINE.4MD").string());
  ExpectNames(book,
              {
                  {{"e4", "c5"}, "B20", "Sicilian defence"},
                  {{"e4", "e5", "Nf3", "Nc6", "Bb5"}, "C60", "Ruy Lopez (Spanish opening)"},
                  {{"e4", "e5", "Nf3", "Nc6", "Bb5", "Nf6"}, "C65", "Ruy Lopez, Berlin defence"},
                  {{"e4", "e5", "Nf3", "Nc6"}, "C44", "King's pawn game,  braces  in a name"},
                  // Reached again by another order: the first name stays.
                  {{"Nf3", "Nc6", "e4", "e5"}, "C44", "King's pawn game,  braces  in a name"},
                  {{"e4"}, "", ""},
              });
  // Every move of every line is a candidate.
  TPositionInformation start;
  start.Board = InitialBoard();
  book.FillInEverything(start);
  // The two first moves of the fixture's lines, e4 and Nf3.
  EXPECT_EQ(start.NumberOfCandidates, 2);
}

TEST(Keyline, AFileWithoutOpeningLinesBuildsNothing) {
  TempDir dir;
  WriteFile(dir / "empty.pgn", "{ nothing here }\n");
  ScriptedPrompts prompts;
  // The build throws, and no half-made ebook is left at the target name.
  EXPECT_ANY_THROW(BuildKeylineEbook(dir / "empty.pgn", dir / "KEYLINE.4MD", prompts));
  EXPECT_FALSE(fs::exists(dir / "KEYLINE.4MD"));
}

TEST(Keyline, TheProgramsCopyNamesTheCommonOpenings) {
  const fs::path keyline = BinaryDir() / "src/shell/view/KEYLINE.4MD";
  // Skipped on a machine that could not build it, but counted as a failure under CI.
  if (!fs::exists(keyline)) {
    if (UnderCI()) FAIL() << "KEYLINE.4MD was not built (pgn-extract missing)";
    GTEST_SKIP() << "KEYLINE.4MD was not built (pgn-extract missing)";
  }
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabaseReadOnly(keyline.string());
  // The full reference has more than 3000 positions.
  EXPECT_GT(book.NumberOfPositions(), 3000);
  ExpectNames(book, {
                        {{"e4", "c5"}, "B20", "Sicilian defence"},
                        {{"e4", "e5", "Nf3", "Nc6", "Bb5"}, "C60", "Ruy Lopez (Spanish opening)"},
                        {{"b4"}, "A00", "Polish (Sokolsky) opening"},
                    });
}

}  // namespace
}  // namespace tav::test
