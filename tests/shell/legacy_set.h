#pragma once
// An older ebook file set for the conversion tests of the shell: 1.e4 e5
// and 1.d4 from the start, with a name on the position after 1.e4 e5.
#include <filesystem>

#include "core/notation.h"
#include "legacy_writer/legacy_writer.h"
#include "store/book45.h"
#include "support.h"

namespace tav::test {

inline const char* const kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
inline const char* const kAfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";

// Writes the set as `set2MD` (its sibling files beside it).
inline void WriteLegacySet(const std::filesystem::path& set2MD) {
  TempDir scratch;
  const std::string ebook = (scratch / "source.4MD").string();
  {
    ScriptedPrompts quiet;
    TBook45 book(quiet);
    ASSERT_TRUE(book.CreateDatabase(ebook));
    book.OpenDatabase(ebook);
    const auto write = [&](const ChessBoardType& board, std::vector<std::string> moves) {
      TPositionInformation info;
      info.Board = board;
      info.TotalVariationsInTree = 1;
      for (const std::string& m : moves) {
        TCandidateRecord& c = info.CandidateArray[info.NumberOfCandidates++];
        c.Move = {SquareFromName(m.substr(0, 2)), SquareFromName(m.substr(2, 2)), 0, 1};
      }
      book.UpdateEverything(info);
    };
    write(InitialBoard(), {"e2e4", "d2d4"});
    write(Fen(kAfterE4), {"e7e5"});
    write(Fen(kAfterE4E5), {});
    write(Fen("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq -"), {});
    book.UpdateBoardName(Fen(kAfterE4E5), "Open Game");
  }
  std::vector<legacy::writer::TKeyedRecord> positions, names;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(legacy::writer::ReadCurrentEbook(ebook, positions, names, warnings, error)) << error;
  ASSERT_TRUE(legacy::writer::WriteLegacySet(set2MD, positions, names, 1, error)) << error;
}

}  // namespace tav::test
