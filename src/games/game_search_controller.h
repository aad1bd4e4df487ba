#pragma once
// What the main window does for the game search, without its windows: the
// Games menu's "Search for Games...", the ebook window's "Find Games with
// this Move Order...", indexing a file on demand, and the search itself
// with its progress window, results and game list.
#include <filesystem>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "games/game_files.h"
#include "games/game_list.h"
#include "games/game_search.h"
#include "games/index_maker.h"
#include "games/search_form.h"

namespace tav::games {

// The windows of the search, as the controller uses them.
class TGameSearchWindows {
 public:
  virtual ~TGameSearchWindows() = default;
  virtual void ShowGameFilesWindow() = 0;
  // Shows "Search for Games" modally on the form; true on OK, with the
  // criteria that AcceptSearchForm gave.
  virtual bool RunSearchWindow(TSearchForm& form, TGameSearchCriteria& criteria) = 0;
  // The "Indexing PGN Files" progress window, shown until HideIndexingProgress.
  virtual Progress& ShowIndexingProgress(const std::string& pgnFile) = 0;
  virtual void HideIndexingProgress() = 0;
  // The indexing results window (modal).
  virtual void ShowIndexResults(const TIndexSummary& summary) = 0;
  // The "Searching for Games" progress window with its Stop button, shown
  // until HideSearchProgress; `caption` is its first caption.
  virtual Progress& ShowSearchProgress(const std::string& caption,
                                       const std::string& pgnFileName) = 0;
  virtual void HideSearchProgress() = 0;
  // "Search Results" (modal), one item per line.
  virtual void ShowSearchResults(const std::string& text) = 0;
  // The game list window; "More Games..." is shown after a stopped search.
  virtual void ShowGameList(bool showMoreGames) = 0;
};

class TGameSearchController {
 public:
  TGameSearchController(Prompts& prompts, Clock& clock, TGameFilesList& files, TGameList& list,
                        TGameSearchWindows& windows, std::filesystem::path cacheFolder)
      : fPrompts(prompts),
        fClock(clock),
        fFiles(files),
        fList(list),
        fWindows(windows),
        fCacheFolder(std::move(cacheFolder)) {}

  // The search window's boxes, kept from one search to the next.
  TSearchForm& Form() { return fForm; }

  // "Search for Games...": with no game files the question to pick some;
  // otherwise the search window and, on OK, the search.
  void AskToSearchForGames();
  // The same, with the ebook window's line (from the initial position) as
  // the one move order.
  void FindGamesWithThisMoveOrder(const std::vector<ChessMoveType>& line);
  // The search over the checked game files.
  void SearchForGames(const TGameSearchCriteria& criteria);
  // Indexes a PGN file with the indexing windows; true when an index was made.
  bool IndexFile(const std::filesystem::path& pgnFile);

  const TSearchSummary& LastSummary() const { return fLastSummary; }

 private:
  Prompts& fPrompts;
  Clock& fClock;
  TGameFilesList& fFiles;
  TGameList& fList;
  TGameSearchWindows& fWindows;
  std::filesystem::path fCacheFolder;
  TSearchForm fForm;
  TSearchSummary fLastSummary;
};

}  // namespace tav::games
