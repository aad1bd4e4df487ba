/*
 * Builds a game tree from PGN files. Make reads each game's main line up to Plies and tallies
 * every position reached in a TallyMap: its results, its latest year, the moves played from it and
 * the take-backs into it, each counted once per game. When the map reaches PositionsPerBatch
 * positions, it is spilled in key order into a WorkFile, a scratch SQLite table that is merged one
 * row at a time. Afterwards, rows come in key order from either the map or the work file. Rows
 * below MinGames are dropped, Chosen picks each row's moves, and TTreeWriter writes the rows to a
 * temporary file that is moved over the tree only when the whole pass finishes.
 */
#include "games/tree_maker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/board_key.h"
#include "core/errors.h"
#include "core/parser.h"
#include "core/utils.h"
#include "games/file_replace.h"
#include "games/game_file.h"
#include "games/tree_book.h"
#include "games/tree_codec.h"
#include "games/tree_writer.h"
#include "pgn/pgn_reader.h"
#include "store/record_codec.h"
#include "store/sqlite.h"

namespace tav::games {
namespace fs = std::filesystem;

namespace {

// A transaction is committed after this many written rows; progress is reported every
// kGamesPerReport games read and every kRowsPerReport rows written.
constexpr std::int64_t kRowsPerCommit = 100000;
constexpr std::int64_t kGamesPerReport = 256;
constexpr std::int64_t kRowsPerReport = 8192;

// How often a move was played from (or into) a position, counted once per game.
template <class T>
struct Tallied {
  T Item;
  // LastGame is -1 before any game; together with Count it lets Add count an item only once per
  // game.
  std::int32_t Count = 0;
  std::int32_t LastGame = -1;
};
using MoveTally = Tallied<ChessMoveType>;
using UnMoveTally = Tallied<TUnMove>;

// Orders of the moves of a row among moves played equally often.
bool operator<(const ChessMoveType& a, const ChessMoveType& b) {
  // Lexicographic order on from, to and promotion, used only to break ties in Chosen.
  return std::tie(a.FromSquare, a.ToSquare, a.PromotionPiece) <
         std::tie(b.FromSquare, b.ToSquare, b.PromotionPiece);
}
bool operator<(const TUnMove& a, const TUnMove& b) {
  return UnMoveToBytes(a) < UnMoveToBytes(b);
}

template <class T, class Same>
void Add(std::vector<Tallied<T>>& tallies, const T& item, std::int32_t count, std::int32_t game,
         Same same) {
  // Linear search; the first equal entry takes the count.
  for (Tallied<T>& t : tallies) {
    if (same(t.Item, item)) {
      // A repeat within the same game adds nothing; for example, the same move from a repeated
      // position in game 7 adds 1, not 2. A negative game, used by Merge, always adds.
      if (game < 0 || t.LastGame != game) t.Count += count;
      t.LastGame = game;
      return;
    }
  }
  // A new item starts with the given count and remembers its game.
  tallies.push_back({item, count, game});
}

struct PositionTally {
  std::int32_t WhiteWins = 0;
  std::int32_t BlackWins = 0;
  std::int32_t Draws = 0;
  std::uint16_t LatestYear = 0;
  // TallyGame uses this to count a game's result only once even when the position repeats.
  std::int32_t LastGame = -1;
  std::vector<MoveTally> Moves;
  std::vector<UnMoveTally> UnMoves;

  std::int64_t Games() const { return std::int64_t(WhiteWins) + BlackWins + Draws; }

  // game < 0: counts of other games, always added.
  void AddMove(const ChessMoveType& move, std::int32_t count, std::int32_t game) {
    Add(Moves, move, count, game, MovesAreEqual);
  }
  void AddUnMove(const TUnMove& unMove, std::int32_t count, std::int32_t game) {
    Add(UnMoves, unMove, count, game, std::equal_to<TUnMove>());
  }
  // Adds a tally of other games.
  void Merge(const PositionTally& other) {
    WhiteWins += other.WhiteWins;
    BlackWins += other.BlackWins;
    Draws += other.Draws;
    LatestYear = std::max(LatestYear, other.LatestYear);
    // Passing -1 as the game makes the other tally's counts always add.
    for (const MoveTally& m : other.Moves) AddMove(m.Item, m.Count, -1);
    for (const UnMoveTally& u : other.UnMoves) AddUnMove(u.Item, u.Count, -1);
  }
};

using TallyMap = std::unordered_map<ChessBoardType, PositionTally, BoardHash>;

// The tally's positions with their keys, in key order (the order rows are
// written in, which keeps the tree's writes appends).
std::vector<std::pair<std::string, PositionTally*>> SortedByKey(TallyMap& tally) {
  std::vector<std::pair<std::string, PositionTally*>> rows;
  rows.reserve(tally.size());
  for (auto& [board, position] : tally) {
    rows.emplace_back(MakeStringFromChessBoard(board), &position);
  }
  // Key order makes WorkFile::Merge and the tree's inserts go through keys in ascending order.
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return rows;
}

// The work file's texts: per move its 3-character tree snippet, per
// take-back record its 14-character snippet, each followed by the count in
// 8 hexadecimal digits.
void AppendCount(std::string& text, std::int32_t count) {
  char digits[9];
  // For example, 300 becomes "0000012c"; ReadCount reads it back.
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(count));
  text.append(digits, 8);
}
std::int32_t ReadCount(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) {
    // Only digits and lowercase a-f are accepted, which matches what %08x writes.
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) throw EDatabaseProblem("The tree's work file is damaged.");
    value = value * 16 + std::uint32_t(d);
  }
  return std::int32_t(value);
}

std::string StageMoves(const PositionTally& t) {
  std::string text;
  for (const MoveTally& m : t.Moves) {
    // One move at a time gives 3 characters with no "~", followed by 8 digits, so each record is
    // 11 characters long.
    text += EncodeTreeCandidates(&m.Item, 1);
    AppendCount(text, m.Count);
  }
  return text;
}
std::string StageUnMoves(const PositionTally& t) {
  std::string text;
  for (const UnMoveTally& u : t.UnMoves) {
    AppendUnCandidateSnippet(text, u.Item);
    AppendCount(text, u.Count);
  }
  return text;
}
void ReadStagedMoves(std::string_view text, PositionTally& t) {
  constexpr std::size_t width = kTreeCandidateSnippetLength + 8;
  TTreeCandidateArray one;
  // The loop stops when fewer than a whole record remains.
  for (std::size_t at = 0; at + width <= text.size(); at += width) {
    // A single 3-character snippet decodes into one[0], and a bad move throws EDatabaseProblem.
    DecodeTreeCandidates(text.substr(at, kTreeCandidateSnippetLength), one);
    t.Moves.push_back({one[0].Move, ReadCount(text.substr(at + kTreeCandidateSnippetLength, 8))});
  }
}
void ReadStagedUnMoves(std::string_view text, PositionTally& t) {
  constexpr std::size_t width = kUnCandidateSnippetLength + 8;
  for (std::size_t at = 0; at + width <= text.size(); at += width) {
    TUnMove u;
    if (!ReadUnCandidateSnippet(text.substr(at, kUnCandidateSnippetLength), u)) {
      throw EDatabaseProblem("The tree's work file is damaged.");
    }
    t.UnMoves.push_back({u, ReadCount(text.substr(at + kUnCandidateSnippetLength, 8))});
  }
}

// The work file: the tally of every batch merged so far, keyed like the tree.
class WorkFile {
 public:
  explicit WorkFile(const fs::path& file) : fFile(file) {
    fConnection.Open(file.string(), sql::OpenMode::kCreate);
    // A scratch file, removed at the end whatever happens.
    fConnection.Execute("PRAGMA synchronous=OFF");
    fConnection.Execute("PRAGMA journal_mode=OFF");
    // fboard is the primary key, so Read, Games and INSERT OR REPLACE work by key, and ForEach's
    // ORDER BY follows it.
    fConnection.Execute(
        "CREATE TABLE tStage (fboard TEXT PRIMARY KEY, fwhite INT, fblack INT, fdraws INT, "
        "fyear INT, fmoves TEXT, funmoves TEXT) WITHOUT ROWID");
  }
  ~WorkFile() {
    fConnection.Close();
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    fs::remove(fFile, ec);
  }

  // Adds the positions of a batch, in key order, in one transaction.
  void Merge(const std::vector<std::pair<std::string, PositionTally*>>& rows) {
    sql::Transaction batch(fConnection);
    for (const auto& [key, tally] : rows) {
      PositionTally merged;
      // A position already staged is merged with the batch's tally. Otherwise the batch tally is
      // moved in; spill clears the map right after.
      if (Read(key, merged)) {
        merged.Merge(*tally);
      } else {
        merged = std::move(*tally);
      }
      // INSERT OR REPLACE overwrites the staged row with the same key with the merged totals.
      sql::Statement s = fConnection.Prepare(
          "INSERT OR REPLACE INTO tStage (fboard, fwhite, fblack, fdraws, fyear, fmoves, "
          "funmoves) VALUES (:fboard, :fwhite, :fblack, :fdraws, :fyear, :fmoves, :funmoves)");
      s.Bind(":fboard", key)
          .Bind(":fwhite", merged.WhiteWins)
          .Bind(":fblack", merged.BlackWins)
          .Bind(":fdraws", merged.Draws)
          .Bind(":fyear", int(merged.LatestYear))
          .Bind(":fmoves", StageMoves(merged))
          .Bind(":funmoves", StageUnMoves(merged));
      s.Run();
    }
    batch.Commit();
  }

  bool Read(const std::string& key, PositionTally& t) {
    sql::Statement s = fConnection.Prepare(
        "SELECT fwhite, fblack, fdraws, fyear, fmoves, funmoves FROM tStage WHERE fboard = "
        ":fboard");
    s.Bind(":fboard", key);
    if (!s.Step()) return false;
    ReadRow(s, 0, t);
    return true;
  }

  std::int64_t Games(const std::string& key) {
    sql::Statement s =
        fConnection.Prepare("SELECT fwhite + fblack + fdraws FROM tStage WHERE fboard = :fboard");
    s.Bind(":fboard", key);
    // A key that was never staged counts 0 games.
    return s.Step() ? s.Int(0) : 0;
  }

  std::int64_t Count() { return fConnection.QueryInt("SELECT COUNT(*) FROM tStage"); }

  // Every position in key order.
  void ForEach(const std::function<void(const std::string&, PositionTally&)>& f) {
    sql::Statement s = fConnection.Prepare(
        "SELECT fboard, fwhite, fblack, fdraws, fyear, fmoves, funmoves FROM tStage ORDER BY "
        "fboard");
    while (s.Step()) {
      PositionTally t;
      // The tally fields start at column 1, since column 0 is fboard.
      ReadRow(s, 1, t);
      f(s.Text(0), t);
    }
  }

 private:
  static void ReadRow(const sql::Statement& s, int first, PositionTally& t) {
    t.WhiteWins = std::int32_t(s.Int(first));
    t.BlackWins = std::int32_t(s.Int(first + 1));
    t.Draws = std::int32_t(s.Int(first + 2));
    t.LatestYear = std::uint16_t(s.Int(first + 3));
    ReadStagedMoves(s.TextView(first + 4), t);
    ReadStagedUnMoves(s.TextView(first + 5), t);
  }

  fs::path fFile;
  sql::Connection fConnection;
};

// The main line of a game as read: each move with the position before it.
class MainLine : public pgn::PGNMoveListener {
 public:
  void OnMove(const ChessBoardType& before, const ChessMoveType& move, int depth, int) override {
    // Only depth 0 (the main line) is kept; variations are ignored.
    if (depth != 0) return;
    // Only the board before each move is kept; the final position comes from
    // reader.CurrentBoard().
    boards.push_back(before);
    moves.push_back(move);
  }
  std::vector<ChessBoardType> boards;
  std::vector<ChessMoveType> moves;
};

// 0 White wins, 1 Black wins, 2 draw; none for any other result.
std::optional<int> ResultOf(const std::string& result) {
  // Any result other than these three, such as "*", makes Make skip the game.
  if (result == "1-0") return 0;
  if (result == "0-1") return 1;
  if (result == "1/2-1/2") return 2;
  return std::nullopt;
}

// The year of a Date tag ("1985.??.??"), 0 when it has none.
std::uint16_t YearOf(const std::string& date) {
  if (date.size() < 4) return 0;
  int year = 0;
  for (int i = 0; i < 4; ++i) {
    if (date[i] < '0' || date[i] > '9') return 0;
    year = year * 10 + (date[i] - '0');
  }
  return std::uint16_t(year);
}

// Adds one game: positions 0..n of its line, each counted once per game.
void TallyGame(TallyMap& tally, const MainLine& line, const ChessBoardType& last, int result,
               std::uint16_t year, std::int32_t game) {
  const std::size_t n = line.moves.size();
  // n moves reach n+1 positions; the last one, after the final move, is `last`.
  for (std::size_t i = 0; i <= n; ++i) {
    const ChessBoardType& board = i < n ? line.boards[i] : last;
    PositionTally& t = tally[board];
    // A position repeated within a game counts that game's result and year only once.
    if (t.LastGame != game) {
      t.LastGame = game;
      (result == 0 ? t.WhiteWins : result == 1 ? t.BlackWins : t.Draws) += 1;
      t.LatestYear = std::max(t.LatestYear, year);
    }
    if (i < n) t.AddMove(line.moves[i], 1, game);
    // The take-back into position i is built from the board and the move before it.
    if (i > 0) t.AddUnMove(MakeUnMove(line.boards[i - 1], line.moves[i - 1]), 1, game);
  }
}

// The moves of a row: at most 150, the most played first (ties in square
// order); with a game minimum, a move kept only when the position at its
// other end is in the tree.
template <class T, class Keep>
std::vector<T> Chosen(std::vector<Tallied<T>>& tallies, std::int64_t minGames, Keep keep) {
  // Most played first; equal counts fall back to the operator< orders above.
  std::sort(tallies.begin(), tallies.end(), [](const Tallied<T>& a, const Tallied<T>& b) {
    return a.Count != b.Count ? a.Count > b.Count : a.Item < b.Item;
  });
  std::vector<T> chosen;
  for (const Tallied<T>& t : tallies) {
    if (chosen.size() == std::size_t(kMaxTreeMoves)) break;
    // A move is kept when it was played often enough, or when keep says the position at its other
    // end has at least MinGames games.
    if (t.Count >= minGames || keep(t.Item)) chosen.push_back(t.Item);
  }
  return chosen;
}

}  // namespace

TTreeSummary TTreeMaker::Make(const fs::path& treeFile, const std::vector<fs::path>& pgnFiles) {
  TTreeSummary summary;
  summary.TreeFile = treeFile;
  // fail records the message, shows it, and returns a copy of the summary.
  const auto fail = [&](const std::string& message) {
    summary.Error = message;
    fPrompts.Message(message);
    return summary;
  };
  if (fOptions.Plies < 1 || fOptions.Plies > kMaxPlies) {
    return fail("The number of plies must lie between 1 and " + std::to_string(kMaxPlies) + ".");
  }
  if (fOptions.MinGames < 1) return fail("The minimum number of games must be at least 1.");
  std::error_code ec;
  // An existing file is replaced only when it is already a tree.
  if (fs::exists(treeFile, ec) && !IsGameTreeFile(treeFile)) {
    return fail(
        "A file that is not a ZovuVedadi tree has the tree's name, so nothing was made; the file "
        "was left as it is.\r" +
        treeFile.string());
  }
  std::int64_t totalBytes = 0;
  for (const fs::path& pgn : pgnFiles) {
    // The byte total drives the progress bar while reading.
    const auto size = fs::file_size(pgn, ec);
    if (ec) return fail("The PGN file could not be read.\r" + pgn.string());
    totalBytes += std::int64_t(size);
  }
  const std::optional<fs::path> temporary = MakeTemporaryBeside(treeFile);
  if (!temporary) return fail("The tree file could not be created.\r" + treeFile.string());

  const std::int64_t start = fClock.TicksMs();
  std::optional<fs::path> workName;
  std::optional<WorkFile> work;
  try {
    pgn::PGNReaderOptions readerOptions = IndexReaderOptions();
    readerOptions.maxPlies = fOptions.Plies;
    readerOptions.scanner.blockSize = 256 * 1024;
    TallyMap tally;
    // The reserve is capped at 1<<20 (1048576) buckets.
    tally.reserve(std::min<std::size_t>(fOptions.PositionsPerBatch, 1u << 20));
    MainLine line;
    std::int64_t bytesBefore = 0;
    // The work file is created only at the first spill, so a run that fits in one batch never
    // stages anything.
    const auto spill = [&] {
      if (!work) {
        workName = MakeTemporaryBeside(treeFile);
        if (!workName) throw EFileProblem("The tree's work file could not be created.");
        work.emplace(*workName);
      }
      work->Merge(SortedByKey(tally));
      tally.clear();
      ++summary.Batches;
    };
    for (const fs::path& pgn : pgnFiles) {
      pgn::TPGNGameReader reader(pgn, readerOptions);
      while (!summary.Stopped && reader.NextGame()) {
        ++summary.GamesRead;
        const pgn::PGNGameHeader& h = reader.Header();
        const std::optional<int> result = ResultOf(h.Result);
        if (!result) {
          ++summary.GamesWithoutResult;
        } else if (!StartsFromInitialPosition(h) || !reader.SetUpStartingBoard()) {
          ++summary.GamesNotFromStart;
        } else {
          line.boards.clear();
          line.moves.clear();
          reader.ReadMoves(line);
          // GamesCounted gives each counted game its own index for the once-per-game rules.
          TallyGame(tally, line, reader.CurrentBoard(), *result, YearOf(h.Date),
                    std::int32_t(summary.GamesCounted));
          ++summary.GamesCounted;
          // The check runs after a whole game, so a batch may go past PositionsPerBatch by one
          // game's positions.
          if (tally.size() >= fOptions.PositionsPerBatch) spill();
        }
        if (summary.GamesRead % kGamesPerReport == 0) {
          fProgress.Report(bytesBefore + reader.Scanner().Position(), totalBytes,
                           ThousandsSeparated(summary.GamesRead) + " games");
        }
        summary.Stopped = fProgress.StopRequested();
      }
      // Each finished file adds its whole size, so progress carries over to the next file.
      bytesBefore += reader.Scanner().FileSize();
      if (summary.Stopped) break;
    }
    fProgress.Report(bytesBefore, totalBytes, ThousandsSeparated(summary.GamesRead) + " games");

    if (!summary.Stopped) {
      // Once a work file exists, the rest of the map must go into it, because writing then reads
      // only the work file.
      if (work && !tally.empty()) spill();
      TTreeWriter writer;
      writer.CreateDatabase(*temporary);
      std::optional<sql::Transaction> batch;
      batch.emplace(writer.Connection());
      // The row total for progress includes rows that will be dropped.
      const std::int64_t rows = work ? work->Count() : std::int64_t(tally.size());
      std::int64_t done = 0;
      const auto write = [&](const std::string& key, PositionTally& t,
                             const std::function<std::int64_t(const ChessBoardType&)>& games) {
        if (summary.Stopped) return;
        // done counts every row examined, dropped ones included.
        if (++done % kRowsPerReport == 0) {
          fProgress.Report(done, rows, "writing the tree");
          if (fProgress.StopRequested()) {
            summary.Stopped = true;
            return;
          }
        }
        // A position with fewer than MinGames games gets no row.
        if (t.Games() < fOptions.MinGames) return;
        const ChessBoardType board = MakeChessBoardFromString(key);
        const std::vector<ChessMoveType> moves =
            Chosen(t.Moves, fOptions.MinGames, [&](const ChessMoveType& m) {
              // games looks up the position at the move's far end, in the work file or in the map.
              return games(BoardAfterMove(board, m)) >= fOptions.MinGames;
            });
        const std::vector<TUnMove> unMoves = Chosen(
            t.UnMoves, fOptions.MinGames,
            [&](const TUnMove& u) { return games(ApplyUnMove(board, u)) >= fOptions.MinGames; });
        TTreeResults r;
        r.WhiteWins = t.WhiteWins;
        r.BlackWins = t.BlackWins;
        r.Draws = t.Draws;
        r.LatestYear = t.LatestYear;
        writer.InsertPosition(key, moves.data(), int(moves.size()), unMoves.data(),
                              int(unMoves.size()), r);
        // Commits in chunks of kRowsPerCommit rows, then starts a new transaction.
        if (++summary.PositionsWritten % kRowsPerCommit == 0) {
          batch->Commit();
          batch.emplace(writer.Connection());
        }
      };
      if (work) {
        work->ForEach([&](const std::string& key, PositionTally& t) {
          write(key, t,
                [&](const ChessBoardType& b) { return work->Games(MakeStringFromChessBoard(b)); });
        });
      } else {
        for (auto& [key, t] : SortedByKey(tally)) {
          write(key, *t, [&](const ChessBoardType& b) {
            const auto found = tally.find(b);
            return found == tally.end() ? 0 : found->second.Games();
          });
        }
      }
      // After a stop, nothing is committed or moved; the temporary file is removed below.
      if (!summary.Stopped) {
        batch->Commit();
        batch.reset();
        writer.Finish();
        MoveIntoPlace(*temporary, treeFile);
        summary.Made = true;
      }
    }
  } catch (const std::exception& e) {
    // Any std::exception ends the run with its text as the error.
    summary.Error = e.what();
  }
  // Destroying the WorkFile closes it and removes its file before the temporary is cleaned up.
  work.reset();
  if (!summary.Made) {
    fs::remove(*temporary, ec);
    // A journal left beside the temporary file is removed as well.
    fs::remove(fs::path(temporary->string() + "-journal"), ec);
    summary.PositionsWritten = 0;
  }
  summary.ElapsedMs = fClock.TicksMs() - start;
  // Errors are shown through fail, prefixed with a general message.
  if (!summary.Error.empty()) return fail("The tree could not be made.\r" + summary.Error);
  return summary;
}

}  // namespace tav::games
