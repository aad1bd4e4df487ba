#pragma once
// The game search: every checked game file, through its index, by a range
// of one key (players, ECO code, date or move order), with the other ranges
// and the results wanted as filters; the games found go to the game list,
// to a PGN file, or to both.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/interfaces.h"
#include "games/game_index.h"
#include "games/game_list.h"
#include "pgn/pgn_header.h"

namespace tav::games {

enum TWhereToPutGames {
  kPutGamesInList = 0,
  kPutGamesInPGNFile = 1,
  kPutGamesInBothListAndPGNFile = 2,
};

// What a search looks for, as the search window leaves it after OK. Names
// are upper case; an ending value is ready for comparison (a name or code
// padded with 0xFF, a date key such as 1989????); an empty value is no bound.
struct TGameSearchCriteria {
  std::string StartingWhitePlayerName, EndingWhitePlayerName;
  std::string StartingBlackPlayerName, EndingBlackPlayerName;
  std::string StartingECOCode, EndingECOCode;
  std::string StartingDate, EndingDate;
  bool WhiteWins = true;  // "1-0"
  bool BlackWins = true;  // "0-1"
  bool Draws = true;      // "Draw"
  // Encoded move orders (index key encoding, any length); used when
  // MoveOrderSearch is on and the first one is not empty.
  bool MoveOrderSearch = false;
  std::vector<std::string> EncodedMoveOrders;
  TWhereToPutGames WhereToPutGames = kPutGamesInList;
  std::string PGNFileName;

  bool GamesGoToList() const { return WhereToPutGames != kPutGamesInPGNFile; }
  bool GamesGoToPGNFile() const { return WhereToPutGames != kPutGamesInList; }
};

// The key a search selects by and the ranges it asks the index for (one per
// move order for a move-order search).
TGameSearchKeyNumber ChooseSearchKey(const TGameSearchCriteria& criteria);
std::vector<std::pair<std::string, std::string>> SearchRanges(const TGameSearchCriteria& criteria);
// Whether a row of the index passes the ranges and the results wanted.
bool PassesFilters(const TGameSearchCriteria& criteria, const TGameIndex01::TRow& row);

// A game file of the game files list.
struct TGameFile {
  std::string FileName;
  bool Checked = true;
};

// Where listed games go: the game list, or a command's output.
class TGameListSink {
 public:
  virtual ~TGameListSink() = default;
  virtual bool CanTakeMoreGames() const = 0;
  virtual void AddThisGame(const TGameListRecord& record) = 0;
};

// The game list as a sink.
class TGameListWindowSink : public TGameListSink {
 public:
  explicit TGameListWindowSink(TGameList& list) : fList(list) {}
  bool CanTakeMoreGames() const override { return fList.CanTakeMoreGames(); }
  void AddThisGame(const TGameListRecord& record) override { fList.AddThisGame(record); }

 private:
  TGameList& fList;
};

struct TSearchSummary {
  std::int64_t GamesInPGNFile = 0;
  std::int64_t GamesInList = 0;       // added by this search
  std::int64_t MoreGamesMatched = 0;  // matched but not listed: the list was full
  std::int64_t DamagedGames = 0;      // skipped: the game was not where its index said
  std::int64_t ElapsedMs = 0;
  std::string PGNFileName;  // "" without PGN output
  bool ListFull = false;
  bool Interrupted = false;  // Stop, or Cancel at an indexing question
  std::vector<std::string> SkippedFiles;
};

// The figures of the progress window.
struct TSearchProgress {
  std::int64_t GamesInList = 0;
  std::int64_t GamesInPGNFile = 0;
  std::string FileName;  // the file being searched
};

class TGameSearcher {
 public:
  // Makes the index of a PGN file; true when an index was made.
  using IndexMaker = std::function<bool(const std::filesystem::path& pgnFile)>;

  // askBeforeIndexing: a file without a usable index is indexed after a
  // question (Yes indexes, No skips the file, Cancel ends the search);
  // without it the file is indexed at once.
  TGameSearcher(Prompts& prompts, Progress& progress, Clock& clock,
                std::filesystem::path cacheFolder, IndexMaker indexMaker, bool askBeforeIndexing)
      : fPrompts(prompts),
        fProgress(progress),
        fClock(clock),
        fCacheFolder(std::move(cacheFolder)),
        fIndexMaker(std::move(indexMaker)),
        fAskBeforeIndexing(askBeforeIndexing) {}

  // Searches the checked files in list order. `list` may be null when games
  // do not go to the list. The game list record's GameFileNumber is the
  // file's place in `files`.
  TSearchSummary SearchForGames(const std::vector<TGameFile>& files,
                                const TGameSearchCriteria& criteria, TGameListSink* list);

  const TSearchProgress& LastProgress() const { return fLast; }

 private:
  class Output;
  bool ReadyToSearch(const std::filesystem::path& file, std::filesystem::path& indexFile);
  void SearchFile(int fileNumber, const std::filesystem::path& file,
                  const std::filesystem::path& indexFile, const TGameSearchCriteria& criteria,
                  TGameListSink* list, Output* output);
  bool Stopped();

  Prompts& fPrompts;
  Progress& fProgress;
  Clock& fClock;
  std::filesystem::path fCacheFolder;
  IndexMaker fIndexMaker;
  bool fAskBeforeIndexing;
  TSearchSummary fSummary;
  TSearchProgress fLast;
};

// The text of the "Search Results" window, one item per line, with the
// number of games the list holds now.
std::string SearchResultsText(const TSearchSummary& summary, int gamesInList);

// The list record of a game from its header.
TGameListRecord ListRecordFor(int fileNumber, std::int64_t offset,
                              const pgn::PGNGameHeader& header);

}  // namespace tav::games
