/*
 * Links the game search to the windows. It asks for criteria, can clear the game list, runs a
 * TGameSearcher under a progress window, then shows the results and the list. The searcher's
 * indexing step calls back into IndexFile, which builds the index under its own progress window.
 */
#include "games/game_search_controller.h"

namespace tav::games {

void TGameSearchController::AskToSearchForGames() {
  if (fFiles.GetNumberOfFiles() == 0) {
    if (fPrompts.Question("No game files are selected.  Select them now?") == Answer::kYes) {
      fWindows.ShowGameFilesWindow();
    }
    return;
  }
  TGameSearchCriteria criteria;
  if (fWindows.RunSearchWindow(fForm, criteria)) SearchForGames(criteria);
}

void TGameSearchController::FindGamesWithThisMoveOrder(const std::vector<ChessMoveType>& line) {
  fForm.SetMoveOrder(line);
  AskToSearchForGames();
}

// The returned Made flag tells the searcher to look the index up again.
bool TGameSearchController::IndexFile(const std::filesystem::path& pgnFile) {
  Progress& progress = fWindows.ShowIndexingProgress(pgnFile.string());
  TPGNIndexMaker maker(fPrompts, progress, fClock);
  const TIndexSummary summary = maker.Convert(pgnFile, fCacheFolder);
  fWindows.HideIndexingProgress();
  if (summary.Made) fWindows.ShowIndexResults(summary);
  // Counts are refreshed after every attempt, whether or not an index was made.
  fFiles.RefreshCounts();
  return summary.Made;
}

void TGameSearchController::SearchForGames(const TGameSearchCriteria& criteria) {
  if (fFiles.GetNumberOfFiles() == 0) return;
  // Asked only when games go to a list that already holds games; otherwise new games are appended.
  if (criteria.GamesGoToList() && fList.GetTotalGames() > 0 &&
      fPrompts.Question("Clear the list first?") == Answer::kYes) {
    fWindows.ShowSearchProgress("Clearing the List...", "");
    fList.ClearTheGrid();
    fWindows.HideSearchProgress();
  }
  Progress& progress = fWindows.ShowSearchProgress(
      "Searching...", criteria.GamesGoToPGNFile() ? criteria.PGNFileName : "");
  TGameSearcher searcher(
      fPrompts, progress, fClock, fCacheFolder,
      [this](const std::filesystem::path& file) { return IndexFile(file); }, true);
  TGameListWindowSink sink(fList);
  fLastSummary = searcher.SearchForGames(fFiles.Files(), criteria, &sink);
  fWindows.HideSearchProgress();
  fWindows.ShowSearchResults(SearchResultsText(fLastSummary, fList.GetTotalGames()));
  fWindows.ShowGameList(fLastSummary.Interrupted);
}

}  // namespace tav::games
