/*
 * Implements the helpers that the game index and search tests share. It indexes a PGN file through
 * TPGNIndexMaker with prompts that fail the test, reads back an index's tgame rows, and turns move
 * notation into moves. It also runs a step in a forked child, either with fewer rights or with a
 * file size limit; the child reports only a boolean through its exit status, so any state the step
 * changes there is lost. The game generator draws every choice from one seeded state, so a seed
 * always gives the same games.
 */
#include "games_test_util.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/parser.h"
#include "store/sqlite.h"

namespace tav::games::test {
namespace fs = std::filesystem;

TIndexSummary IndexFile(const fs::path& pgn, const fs::path& cache, Progress* progress) {
  FailingPrompts prompts;
  CountingProgress quiet;
  SteadyClock clock;
  // When the caller passes no progress, a local counting fake is used instead.
  TPGNIndexMaker maker(prompts, progress ? *progress : quiet, clock);
  // An empty cache path means a folder named "cache" next to the PGN file.
  TIndexSummary s = maker.Convert(pgn, cache.empty() ? pgn.parent_path() / "cache" : cache);
  EXPECT_TRUE(s.Made) << s.Error;
  return s;
}

fs::path WriteAndIndex(const TempDir& dir, const std::string& name, const std::string& pgnText) {
  const fs::path pgn = dir / name;
  tav::test::WriteFile(pgn, pgnText);
  IndexFile(pgn);
  return pgn;
}

std::map<std::int64_t, std::string> IndexRows(const fs::path& indexFile) {
  // The index is opened read-only, so reading its rows cannot change it for later steps of a test.
  sql::Connection c(indexFile.string(), sql::OpenMode::kReadOnly);
  sql::Statement s = c.Prepare(
      "SELECT ffileposition, fmoveorder, fwhiteplayer, fblackplayer, fresult, fdate, fecocode "
      "FROM tgame");
  std::map<std::int64_t, std::string> rows;
  // Rows are keyed by file position, so a second row with the same offset would replace the first
  // one in the map.
  while (s.Step()) {
    rows[s.Int(0)] = s.Text(1) + "|" + s.Text(2) + "|" + s.Text(3) + "|" + s.Text(4) + "|" +
                     s.Text(5) + "|" + s.Text(6);
  }
  return rows;
}

namespace {

// Runs the step in a child process; true when it returned true there.
bool RunInChild(const std::function<bool()>& step) {
  const pid_t pid = ::fork();
  // In the child, an exception counts as failure. _exit ends the child without running atexit
  // handlers or flushing the stdio buffers it shares with the parent.
  if (pid == 0) {
    bool ok = false;
    try {
      ok = step();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal, or one that exits nonzero, counts as a failed step.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<ChessMoveType> MovesOf(const std::vector<std::string>& sans) {
  TChessParser parser;
  std::vector<ChessMoveType> moves;
  for (const std::string& san : sans) {
    // The same parser is kept across moves, so each notation is read in the position left by the
    // moves before it, and MakeMoveNotation then plays it.
    parser.SetNotation(san);
    EXPECT_TRUE(parser.NotationIsLegal()) << san;
    moves.push_back(parser.GetChessMove());
    parser.MakeMoveNotation();
  }
  return moves;
}

bool RunAsOrdinaryUser(const std::function<bool()>& step) {
  if (::geteuid() != 0) return step();
  return RunInChild([&step] {
    const uid_t nobody = 65534;
    // Groups are cleared and the group ids set before the user ids, because once the user is no
    // longer root it cannot change its groups. Any call that fails stops the chain before the step
    // runs.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(nobody, nobody, nobody) == 0 &&
           ::setresuid(nobody, nobody, nobody) == 0 && step();
  });
}

bool RunWithFileSizeLimit(std::uint64_t bytes, const std::function<bool()>& step) {
  return RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    // The soft and hard limits are equal, so the step cannot raise its own limit.
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && step();
  });
}

unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mask keeps the permission, set-id and sticky bits and drops the file type. A failed stat
  // leaves st zeroed, which gives 0.
  return st.st_mode & 07777;
}

std::vector<GeneratedGame> GenerateGames(int count, unsigned seed) {
  static const char* kNames[] = {"Adams, Michael", "Anand, V",    "carlsen, magnus",
                                 "Caruana, F",     "van Wely, L", "\xC3\x96zt\xC3\xBCrk, A",
                                 "Ding, L",        "Dubov, D",    "Zvjaginsev, V",
                                 "Smith, J",       "Smirnov, P",  "smyslov, v"};
  static const char* kResults[] = {"1-0", "0-1", "1/2-1/2", "*"};
  // below() advances a 64-bit state and takes its high bits modulo n, so each draw depends on
  // every draw before it. Adding, removing or reordering a below() call changes every game
  // generated after it.
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
  const auto below = [&state](int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  std::vector<GeneratedGame> games;
  for (int id = 1; id <= count; ++id) {
    GeneratedGame g;
    g.id = id;
    g.white = kNames[below(12)];
    g.black = kNames[below(12)];
    g.result = kResults[below(4)];
    const int year = 1975 + below(30);
    // Case 0, about one time in three, writes an unknown month and day. Otherwise the month is 10
    // to 12 and the day 10 to 27, both always two digits.
    switch (below(3)) {
      case 0:
        g.date = std::to_string(year) + ".??.??";
        break;
      default:
        g.date = std::to_string(year) + "." + std::to_string(10 + below(3)) + "." +
                 std::to_string(10 + below(18));
    }
    // About one game in four has no ECO tag; the codes run from A00 to E99.
    if (below(4) != 0) {
      g.eco = std::string(1, static_cast<char>('A' + below(5))) + std::to_string(below(10)) +
              std::to_string(below(10));
    }
    std::string header;
    if (below(5) != 0) header += "[Event \"Generated " + std::to_string(id % 7) + "\"]\n";
    header += "[Site \"Site " + std::to_string(below(40)) + "\"]\n";
    header += "[Date \"" + g.date + "\"]\n";
    header += "[White \"" + g.white + "\"]\n[Black \"" + g.black + "\"]\n";
    header += "[Result \"" + g.result + "\"]\n";
    if (!g.eco.empty()) header += "[ECO \"" + g.eco + "\"]\n";
    // Only the game with id count / 2 gets the long header; with count 1 that id is 0, so no game
    // gets it.
    if (id == count / 2)
      header += "[Annotator \"" + std::string(3000, 'x') + "\"]\n[Remark \"" +
                std::string(3000, 'y') + "\"]\n";
    header += "[GameId \"" + std::to_string(id) + "\"]\n";

    TChessParser parser;
    parser.SetBoard(InitialBoard());
    std::string moves;
    ChessBoardType beforeLast = InitialBoard();
    // About one game in five has 0 to 5 plies; the rest have 10 to 59.
    const int plies = below(5) == 0 ? below(6) : 10 + below(50);
    for (int ply = 0; ply < plies; ++ply) {
      std::vector<ChessMoveType> legal = parser.LegalMoves();
      if (legal.empty()) break;
      // The first plies come from a few moves, so that games share openings.
      const int pick = ply < 4 ? below(std::min<int>(3, legal.size())) : below(legal.size());
      const std::string san = parser.NotationFor(legal[pick]);
      if (ply % 2 == 0) moves += std::to_string(ply / 2 + 1) + ". ";
      moves += san + " ";
      if (below(20) == 0) moves += "{a remark} ";
      if (below(25) == 0) moves += "$1 ";
      // beforeLast ends up as the position before the last move played, which the variation below
      // starts from.
      beforeLast = parser.GetBoard();
      parser.MakeMoveNotation();
      g.sans.push_back(san);
    }
    if (g.sans.size() >= 3 && below(4) == 0) {
      // Another move in place of the last one.
      TChessParser other;
      other.SetBoard(beforeLast);
      const std::vector<ChessMoveType> legal = other.LegalMoves();
      const std::string alternative = other.NotationFor(legal[below(legal.size())]);
      const std::size_t last = g.sans.size() - 1;
      // The variation is numbered like the last ply: last index 4, White's third move, gives "(3.
      // x)", and index 5 gives "(3... x)".
      moves +=
          "(" + std::to_string(last / 2 + 1) + (last % 2 == 0 ? ". " : "... ") + alternative + ") ";
    }
    // Tags, a blank line, the moves and the result: every game ends in one line feed, and
    // JoinGames adds a blank line after each game.
    g.text = header + "\n" + moves + g.result + "\n";
    games.push_back(std::move(g));
  }
  return games;
}

std::string JoinGames(const std::vector<GeneratedGame>& games) {
  std::string text;
  for (const GeneratedGame& g : games) text += g.text + "\n";
  return text;
}

}  // namespace tav::games::test
