/*
 * Builds the opening reference ebook in four steps. It reads the ECO lines from the source PGN,
 * writes them back as a plain PGN file of games and imports that into a fresh database under a
 * temporary name. It then replays the games so each line's final position gets its code. Only
 * after the batch commits is the games file removed and the database renamed onto the target, so a
 * failure leaves an existing ebook untouched.
 */
#include "shell/keyline_builder.h"

#include <fstream>

#include "core/errors.h"
#include "pgn/pgn_importer.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_scanner.h"
#include "store/book45.h"

namespace tav {

namespace fs = std::filesystem;

namespace {

struct TOpeningLine {
  std::string Code;
  std::string Description;
  std::string MoveText;
};

std::string TagValue(const std::vector<pgn::PGNTag>& tags, const char* name) {
  for (const auto& t : tags)
    if (t.name == name) return t.value;
  return "";
}

std::vector<TOpeningLine> ReadOpeningLines(const fs::path& ecoPgn) {
  pgn::TPGNScanner scanner(ecoPgn);
  std::vector<TOpeningLine> lines;
  while (scanner.AdvanceToNextHeader()) {
    const auto& tags = scanner.ReadHeader();
    TOpeningLine line;
    line.Code = TagValue(tags, "ECO");
    line.Description = TagValue(tags, "Opening");
    const std::string variation = TagValue(tags, "Variation");
    if (!variation.empty()) line.Description += ", " + variation;
    for (pgn::PGNToken t = scanner.Next();
         t.kind != pgn::PGNTokenKind::kEnd && t.kind != pgn::PGNTokenKind::kHeader;
         t = scanner.Next()) {
      // Only symbol tokens are kept, joined by blanks; the loop stops at the next header or at the
      // end of the file.
      if (t.kind == pgn::PGNTokenKind::kSymbol) line.MoveText += t.text + " ";
    }
    // Games without an ECO tag or without any kept tokens are left out.
    if (!line.Code.empty() && !line.MoveText.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Braces would end the comment early; the importer reads the rest as is.
std::string CommentText(std::string text) {
  for (char& c : text)
    if (c == '{' || c == '}') c = ' ';
  return text;
}

class TQuietProgress : public Progress {
 public:
  void Report(std::int64_t, std::int64_t, const std::string&) override {}
  bool StopRequested() override { return false; }
};

class TNoMoves : public pgn::PGNMoveListener {
 public:
  void OnMove(const ChessBoardType&, const ChessMoveType&, int, int) override {}
  void OnComment(const ChessBoardType&, const std::string&) override {}
  void OnMoveGlyph(const ChessBoardType&, const ChessMoveType&, int) override {}
  void OnPositionGlyph(const ChessBoardType&, int) override {}
  void OnVariationEnd(const ChessBoardType&) override {}
};

}  // namespace

TKeylineBuildSummary BuildKeylineEbook(const fs::path& ecoPgn, const fs::path& ebook,
                                       Prompts& prompts) {
  const std::vector<TOpeningLine> lines = ReadOpeningLines(ecoPgn);
  TAV_ASSERT(!lines.empty(), "No opening lines in " + ecoPgn.string(), "Keyline");

  // The lines as games whose last position carries the description.
  const fs::path games = ebook.string() + ".games.pgn";
  const fs::path building = ebook.string() + ".building";
  {
    std::ofstream out(games, std::ios::binary | std::ios::trunc);
    for (const TOpeningLine& l : lines)
      out << "[ECO \"" << l.Code << "\"]\n[Result \"*\"]\n\n"
          << l.MoveText << "{" << CommentText(l.Code + " " + l.Description) << "} *\n\n";
    if (!out) throw EFileProblem("Cannot write " + games.string());
  }
  // A file left at the temporary name is removed so CreateDatabase starts from nothing.
  fs::remove(building);

  TKeylineBuildSummary summary;
  {
    TBook45 book(prompts);
    if (!book.CreateDatabase(building.string()))
      throw EDatabaseProblem("Cannot create " + building.string());
    book.OpenDatabase(building.string());

    TQuietProgress progress;
    pgn::TPGNImporter importer(book, prompts, progress);
    pgn::TPGNImportRequest request;
    request.theFileName = games.string();
    // Both colour settings are all false and the result window is off, so the import shows nothing
    // to the user.
    request.theNoveltyCandidateColor = {false, false, false};
    request.ShowResultDialog = false;
    pgn::TPGNImportOptions options;
    options.ImportPutGameHeaderInLastPositionComment = false;
    options.NoveltyHighlightColors = {false, false, false};
    importer.SetStartingValues(request, options);
    importer.Execute();
    if (!importer.Summary().FinishedProperly)
      throw EDatabaseProblem("The opening lines could not be imported: " +
                             importer.Summary().Error);

    // Each line's last position gets its opening code (the first line
    // reaching a position names it).
    pgn::TPGNGameReader reader(games);
    TNoMoves ignore;
    TBook45Batch batch(book);
    // The second pass replays each game only to reach its last position; its moves go to a
    // listener that ignores them.
    while (reader.NextGame()) {
      // A game whose starting board can't be set up is skipped and so gives no code.
      if (!reader.SetUpStartingBoard()) continue;
      reader.ReadMoves(ignore);
      TPositionInformation info;
      info.Board = reader.CurrentBoard();
      book.FillInEverything(info);
      if (!info.OpeningCode.empty()) continue;
      info.OpeningCode = reader.Header().ECO;
      book.UpdateEverything(info);
    }
    batch.End();  // throws when the commit fails: no half-made ebook takes the name
    summary.Lines = std::int64_t(lines.size());
    // The counts are taken while the book object still exists, before its scope ends.
    summary.Positions = book.NumberOfPositions();
  }
  fs::remove(games);
  // This is reached only when every step above succeeded. On an exception the games file and the
  // temporary database stay on disk, and the target is not touched.
  fs::rename(building, ebook);
  return summary;
}

}  // namespace tav
