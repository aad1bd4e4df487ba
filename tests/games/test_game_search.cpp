// Index -> search round trips: the games a search finds, against what
// pgn-extract's own tag and move filters pick from the same file, and the
// games copied out whole.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/parser.h"
#include "games/game_search.h"
#include "games/index_files.h"
#include "games/index_keys.h"
#include "games/search_form.h"
#include "games_test_util.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;
using tav::test::ReadFile;
using tav::test::WriteFile;

// A multiset is used so that a game written twice counts twice; the two-order search test relies
// on that.
std::multiset<int> GameIds(const std::string& pgnText) {
  static const std::regex id("\\[GameId \"([0-9]+)\"\\]");
  std::multiset<int> ids;
  for (auto it = std::sregex_iterator(pgnText.begin(), pgnText.end(), id);
       it != std::sregex_iterator(); ++it) {
    ids.insert(std::stoi((*it)[1]));
  }
  return ids;
}

// A searcher over prepared files with a test's cache folder.
struct SearchRun {
  TSearchSummary summary;
  std::string output;  // the PGN file written
};

// The search's games are collected either in the sink or in the text of found.pgn, which the
// returned SearchRun carries.
SearchRun Search(const TempDir& dir, const std::vector<fs::path>& files, TSearchForm form,
                 TGameListSink* list = nullptr, Prompts* prompts = nullptr) {
  FailingPrompts failing;
  Prompts& p = prompts ? *prompts : failing;
  const fs::path out = dir / "found.pgn";
  // The output is removed first so that each run's output holds only its own games, because the
  // searcher appends to an existing file.
  fs::remove(out);
  // A list destination without a sink falls back to the PGN file, and any destination other than
  // the list alone is pointed at found.pgn.
  if (form.WhereToPutGames == kPutGamesInList && !list) {
    form.WhereToPutGames = kPutGamesInPGNFile;
  }
  if (form.WhereToPutGames != kPutGamesInList) form.PGNFileName = out.string();
  TGameSearchCriteria criteria;
  // The form must pass CheckSearchForm before the search; criteria receives what the form was
  // turned into.
  EXPECT_TRUE(CheckSearchForm(form, p, criteria));
  CountingProgress progress;
  SteadyClock clock;
  TGameSearcher searcher(p, progress, clock, dir / "cache", nullptr, true);
  std::vector<TGameFile> gameFiles;
  for (const fs::path& f : files) gameFiles.push_back({f.string(), true});
  SearchRun run;
  run.summary = searcher.SearchForGames(gameFiles, criteria, list);
  // With no output file, no games were written and output stays empty.
  if (fs::exists(out)) run.output = ReadFile(out);
  return run;
}

// pgn-extract's choice from a file: the GameIds of the games it writes.
std::multiset<int> PgnExtract(const std::string& tool, const TempDir& dir, const fs::path& pgn,
                              std::vector<std::string> options) {
  const fs::path out = dir / "extracted.pgn";
  // The old output is removed so that a failed run cannot leave earlier games to be read.
  fs::remove(out);
  std::vector<std::string> argv = {tool, "-s", "-o" + out.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(pgn.string());
  const tav::test::RunResult r = tav::test::RunProgram(argv);
  // A nonzero exit status fails the test, but the file is still read.
  EXPECT_EQ(r.status, 0) << r.err;
  return GameIds(ReadFile(out));
}

std::multiset<int> IdsWithResult(const std::vector<GeneratedGame>& games, const std::string& r) {
  std::multiset<int> ids;
  for (const GeneratedGame& g : games) {
    if (g.result == r) ids.insert(g.id);
  }
  return ids;
}

// a is taken by value and merged with insert, so an id in both sets appears twice in the result.
std::multiset<int> Union(std::multiset<int> a, const std::multiset<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

class GameSearchOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every fixture test gets the same 1500 games from a fixed seed, indexed into the test's cache
    // folder, which Search also uses.
    games = GenerateGames(1500, 20240607);
    pgn = dir / "games.pgn";
    WriteFile(pgn, JoinGames(games));
    IndexFile(pgn, dir / "cache");
  }
  TempDir dir;
  std::vector<GeneratedGame> games;
  fs::path pgn;
};

TEST_F(GameSearchOracle, TagSearchesFindWhatPgnExtractsTagFiltersFind) {
  TAV_REQUIRE_TOOL(tool, "pgn-extract");
  struct Case {
    const char* what;
    std::function<void(TSearchForm&)> form;
    std::vector<std::string> peer;     // pgn-extract options (prefix matches of tags)
    std::vector<std::string> unknown;  // results the search also lets through ("*")
  };
  // pgn-extract criteria files: two Date lines bound the years. carYears also lists both "Car" and
  // "car" because the search matches names regardless of case.
  const std::string years = (dir / "years.txt").string();
  WriteFile(years, "Date >= \"1980\"\nDate <= \"1989\"\n");
  const std::string carYears = (dir / "car_years.txt").string();
  WriteFile(carYears, "White \"Car\"\nWhite \"car\"\nDate >= \"1990\"\nDate <= \"1999\"\n");
  const std::vector<Case> cases = {
      {"White beginning with car, either case",
       [](TSearchForm& f) { f.StartingWhitePlayerName = "car"; },
       {"-TwCar", "-Twcar"},
       {}},
      {"White beginning with a lower-case word",
       [](TSearchForm& f) { f.StartingWhitePlayerName = "VAN"; },
       {"-Twvan"},
       {}},
      {"White beginning with a non-ASCII letter",
       [](TSearchForm& f) { f.StartingWhitePlayerName = "\xC3\xB6Z"; },
       {"-Tw\xC3\x96z"},
       {}},
      {"White SMI: Smith and Smirnov, not smyslov",
       [](TSearchForm& f) { f.StartingWhitePlayerName = "Smi"; },
       {"-TwSmi"},
       {}},
      {"Black beginning with D",
       [](TSearchForm& f) { f.StartingBlackPlayerName = "d"; },
       {"-TbD"},
       {}},
      {"ECO B20 to B29", [](TSearchForm& f) { f.StartingECOCode = "B2"; }, {"-TeB2"}, {}},
      {"years 1980 to 1989",
       [](TSearchForm& f) {
         f.StartingYear = "1980";
         f.EndingYear = "1989";
       },
       {"-t" + years},
       {}},
      {"White car in the 1990s",
       [](TSearchForm& f) {
         f.StartingWhitePlayerName = "CAR";
         f.StartingYear = "1990";
         f.EndingYear = "1999";
       },
       {"-t" + carYears},
       {}},
      {"White wins only (and unknown results)",
       [](TSearchForm& f) { f.BlackWins = f.Draws = false; },
       {"-Tr1-0"},
       {"*"}},
      {"draws only (and unknown results)",
       [](TSearchForm& f) { f.WhiteWins = f.BlackWins = false; },
       {"-Tr1/2"},
       {"*"}},
  };
  // Each case compares the ids found with pgn-extract's choice from the same file. Results listed
  // in unknown are added to the expected set, because the search lets "*" games through any result
  // filter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSearchForm form;
    c.form(form);
    const SearchRun run = Search(dir, {pgn}, form);
    std::multiset<int> expected = PgnExtract(tool, dir, pgn, c.peer);
    for (const std::string& r : c.unknown) expected = Union(expected, IdsWithResult(games, r));
    // An empty expectation would let the comparison pass without testing anything, so every case
    // must match at least one game.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(GameIds(run.output), expected);
    // The summary's count must equal the number of games written, duplicates included.
    EXPECT_EQ(run.summary.GamesInPGNFile, static_cast<std::int64_t>(expected.size()));
  }
}

TEST_F(GameSearchOracle, MoveOrderSearchesFindWhatPgnExtractsMoveFilterFinds) {
  TAV_REQUIRE_TOOL(tool, "pgn-extract");
  // Move orders of 1, 2, 4 and 7 plies from games of the file.
  std::vector<std::vector<std::string>> orders;
  // For each length, this takes the first game with at least ten more plies than the order and an
  // id equal to the length modulo 97. The lengths differ, so each order comes from a different
  // game.
  for (const std::size_t plies : {1u, 2u, 4u, 7u}) {
    for (const GeneratedGame& g : games) {
      if (g.sans.size() >= plies + 10 && g.id % 97 == static_cast<int>(plies)) {
        orders.emplace_back(g.sans.begin(), g.sans.begin() + plies);
        break;
      }
    }
  }
  // This fails when some length found no game; the seed decides whether one exists.
  ASSERT_EQ(orders.size(), 4u);
  // The order is written as one line of moves to a file, which pgn-extract is given through -v.
  const auto peer = [&](const std::vector<std::string>& sans) {
    std::string line;
    for (const std::string& san : sans) line += san + " ";
    const fs::path file = dir / "variation.txt";
    WriteFile(file, line + "\n");
    return PgnExtract(tool, dir, pgn, {"-P", "-v" + file.string()});
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.size());
    TSearchForm form;
    form.SetMoveOrder(MovesOf(order));
    const SearchRun run = Search(dir, {pgn}, form);
    const std::multiset<int> expected = peer(order);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(GameIds(run.output), expected);
  }
  // Two move orders at once: a game that follows both is found twice.
  TSearchForm form;
  form.MoveOrderSearch = true;
  // EncodedMoveOrders is filled directly here, since SetMoveOrder takes only one order.
  form.EncodedMoveOrders = {EncodeMoveOrder(MovesOf(orders[0])),
                            EncodeMoveOrder(MovesOf(orders[1]))};
  const SearchRun run = Search(dir, {pgn}, form);
  EXPECT_EQ(GameIds(run.output), Union(peer(orders[0]), peer(orders[1])));
}

TEST_F(GameSearchOracle, FoundGamesAreCopiedWholeAndListedWithTheirHeaders) {
  // Every game: also those without Event tags and the one with a long header.
  TGameList list(dir.Path());
  TGameListWindowSink sink(list);
  TSearchForm form;
  form.WhereToPutGames = kPutGamesInBothListAndPGNFile;
  const SearchRun run = Search(dir, {pgn}, form, &sink);
  ASSERT_EQ(run.summary.GamesInPGNFile, static_cast<std::int64_t>(games.size()));
  std::set<std::string> written;
  std::size_t start = 0;
  const std::string& out = run.output;
  // This splits the output at each blank line followed by a tag, keeping one line feed with the
  // game before it. For "A\n\n[B\n", next lands on the first line feed after A, the piece is
  // "A\n", and start moves to the "[". The comparison uses sets, so output order does not matter.
  while (start < out.size()) {
    std::size_t next = out.find("\n\n[", start);
    // After the last game, next points at the final line feed, which stays with that game; start
    // then passes the end.
    if (next == std::string::npos) next = out.size() - 1;
    written.insert(out.substr(start, next + 1 - start));
    start = next + 2;
  }
  std::set<std::string> original;
  for (const GeneratedGame& g : games) original.insert(g.text);
  EXPECT_EQ(written, original);

  ASSERT_EQ(list.GetTotalGames(), static_cast<int>(games.size()));
  const std::string file = ReadFile(pgn);
  for (int row = 0; row < list.GetTotalGames(); ++row) {
    const TGameListRecord r = list.Record(row);
    // The record's offset leads to the game whose tags it shows.
    const std::string text = file.substr(static_cast<std::size_t>(r.RecordNumber), 8192);
    EXPECT_EQ(text.rfind("[", 0), 0u);
    EXPECT_NE(text.find("[White \"" + r.WhitePlayerName), std::string::npos);
    // Dates in the list keep four characters, even for games whose dates give a month and day.
    EXPECT_EQ(r.Date.size(), 4u);
    // Only one file is searched, and it is number 0.
    EXPECT_EQ(r.GameFileNumber, 0);
  }
  TGameStatistics expected;
  // The list's statistics line must match one built by counting every generated result.
  for (const GeneratedGame& g : games) expected.Count(g.result);
  EXPECT_EQ(list.Statistics().Line(), expected.Line());
}

TEST(GameSearch, MoreThanAThousandMatchesAreAllFoundInKeyOrder) {
  TempDir dir;
  std::string text;
  const int n = 2500;
  for (int i = 0; i < n; ++i) {
    // White names in an order unlike the file's; many share a name.
    const int w = (i * 7919) % 900;
    text += "[White \"P" + std::to_string(1000 + w) + "\"]\n[Black \"Q" + std::to_string(i % 3) +
            "\"]\n[GameId \"" + std::to_string(i) + "\"]\n\n1. e4 e5 *\n\n";
  }
  // The last game plays 1.d4, and its White name does not start with p, so neither search may find
  // it.
  text += "[White \"Other\"]\n\n1. d4 *\n";
  const fs::path pgn = WriteAndIndex(dir, "many.pgn", text);
  struct Collect : TGameListSink {
    bool CanTakeMoreGames() const override { return true; }
    void AddThisGame(const TGameListRecord& r) override { rows.push_back(r); }
    std::vector<TGameListRecord> rows;
  } collect;
  TSearchForm form;
  form.SetMoveOrder({{14, 34, 0, 1}});  // 1.e4
  Search(dir, {pgn}, form, &collect);
  ASSERT_EQ(collect.rows.size(), static_cast<std::size_t>(n));
  std::set<std::int64_t> offsets;
  for (std::size_t i = 0; i < collect.rows.size(); ++i) {
    offsets.insert(collect.rows[i].RecordNumber);
    if (i == 0) continue;
    const TGameListRecord& a = collect.rows[i - 1];
    const TGameListRecord& b = collect.rows[i];
    // Rows must arrive sorted by White name, then Black name, then offset, not in file order.
    EXPECT_LE(std::tie(a.WhitePlayerName, a.BlackPlayerName, a.RecordNumber),
              std::tie(b.WhitePlayerName, b.BlackPlayerName, b.RecordNumber));
  }
  // 2500 distinct offsets show that no game was returned twice in place of another.
  EXPECT_EQ(offsets.size(), static_cast<std::size_t>(n));

  // The same by White name, and into a PGN file.
  TSearchForm byName;
  // A lower-case "p" finds every "P..." name, because the prefix is compared regardless of case.
  byName.StartingWhitePlayerName = "p";
  const SearchRun run = Search(dir, {pgn}, byName);
  EXPECT_EQ(GameIds(run.output).size(), static_cast<std::size_t>(n));
}

TEST(GameSearch, AFullListSaysHowManyMoreGamesMatched) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < kMaximumGamesInList + 3; ++i) {
    text += "[White \"W" + std::to_string(i) + "\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n";
  }
  const fs::path pgn = WriteAndIndex(dir, "full.pgn", text);
  TGameList list(dir.Path());
  TGameListWindowSink sink(list);
  TSearchForm form;
  form.WhereToPutGames = kPutGamesInBothListAndPGNFile;
  const SearchRun run = Search(dir, {pgn}, form, &sink);
  EXPECT_EQ(list.GetTotalGames(), kMaximumGamesInList);
  EXPECT_TRUE(run.summary.ListFull);
  // Three games more than the list holds were written, and all three are counted once the list is
  // full.
  EXPECT_EQ(run.summary.MoreGamesMatched, 3);
  // The PGN file receives every match even after the list is full.
  EXPECT_EQ(run.summary.GamesInPGNFile, kMaximumGamesInList + 3);
  EXPECT_NE(SearchResultsText(run.summary, 0).find("The List Is Full. 3 more games matched."),
            std::string::npos);
  // The statistics count only the games in the list, written with a thousands separator.
  EXPECT_EQ(list.Statistics().Line(), "5,000-0-0");

  // To the list alone the rest is only counted.
  list.ClearTheGrid();
  TSearchForm listOnly;
  // A default form sends games to the list only, so no output file is written and the surplus is
  // only counted.
  const SearchRun counted = Search(dir, {pgn}, listOnly, &sink);
  EXPECT_EQ(counted.summary.MoreGamesMatched, 3);
  EXPECT_TRUE(counted.output.empty());
}

TEST(GameSearch, NamesAfterZAndBeyondASCIIAreInsideTheirRange) {
  TempDir dir;
  // Only the last name, Smj, lies outside the prefix smi. The others put '_', '{', a digit after
  // z, or UTF-8 bytes after the prefix, which must still count as inside it.
  const std::vector<std::string> names = {
      "Smith", "smi_th", "Smi{x", "Smi\xC3\x9F", "Smi\xC5\x82owski", "Smiz9", "Smj"};
  std::string text;
  for (const std::string& n : names) text += "[White \"" + n + "\"]\n\n1. e4 *\n\n";
  const fs::path pgn = WriteAndIndex(dir, "names.pgn", text);
  struct Collect : TGameListSink {
    bool CanTakeMoreGames() const override { return true; }
    void AddThisGame(const TGameListRecord& r) override { names.insert(r.WhitePlayerName); }
    std::set<std::string> names;
  };
  Collect prefix;
  TSearchForm form;
  form.StartingWhitePlayerName = "smi";
  Search(dir, {pgn}, form, &prefix);
  EXPECT_EQ(prefix.names, std::set<std::string>(names.begin(), names.end() - 1));
  Collect range;
  // An ending name of SMI must find the same names as the prefix, so an ending name also covers
  // every name that begins with it.
  form.EndingWhitePlayerName = "SMI";
  form.StartingWhitePlayerName = "A";
  Search(dir, {pgn}, form, &range);
  EXPECT_EQ(range.names, prefix.names);
}

TEST(GameSearch, GamesFromAFENMatchNoMoveOrderButArePlayersGames) {
  TempDir dir;
  // The FEN game starts after 1.e4 with Black to move, so its text holds only 1... e5, although
  // the position is the same.
  const fs::path pgn = WriteAndIndex(
      dir, "fen.pgn",
      "[White \"Composer\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\"]"
      "\n\n1... e5 *\n\n[White \"Player\"]\n\n1. e4 e5 *\n");
  struct Collect : TGameListSink {
    bool CanTakeMoreGames() const override { return true; }
    void AddThisGame(const TGameListRecord& r) override { names.push_back(r.WhitePlayerName); }
    std::vector<std::string> names;
  };
  Collect byMoves;
  TSearchForm form;
  form.SetMoveOrder({{14, 34, 0, 1}, {64, 44, 0, 1}});
  Search(dir, {pgn}, form, &byMoves);
  // Move orders are matched only in games played from the initial position, so only the ordinary
  // game is found.
  EXPECT_EQ(byMoves.names, std::vector<std::string>{"Player"});
  Collect byName;
  TSearchForm all;
  // An empty form matches both games, so the FEN game is still found by a search by player.
  Search(dir, {pgn}, all, &byName);
  EXPECT_EQ(byName.names, (std::vector<std::string>{"Composer", "Player"}));
}

TEST(GameSearch, ADamagedGameIsSkippedAndCountedWithoutAMessage) {
  TempDir dir;
  const std::string a = "[White \"A\"]\n\n1. e4 *\n\n";
  const std::string b = "[White \"B\"]\n\n1. e4 *\n\n";
  const std::string c = "[White \"C\"]\n\n1. e4 *\n";
  const fs::path pgn = WriteAndIndex(dir, "damaged.pgn", a + b + c);
  // The middle game's "[" is overwritten; the size and the first and last
  // games stay, so the index is not stale.
  std::string text = ReadFile(pgn);
  // Overwriting two bytes keeps the file size, so the index is used, but the game at the middle
  // offset no longer starts with a tag.
  text[a.size()] = '{';
  text[a.size() + 1] = '}';
  WriteFile(pgn, text);
  TGameList list(dir.Path());
  TGameListWindowSink sink(list);
  TSearchForm form;
  const SearchRun run = Search(dir, {pgn}, form, &sink);
  EXPECT_EQ(list.GetTotalGames(), 2);
  // The damaged game is counted in the summary, while FailingPrompts would fail the test on any
  // message.
  EXPECT_EQ(run.summary.DamagedGames, 1);
  EXPECT_NE(SearchResultsText(run.summary, 0).find("1 damaged game was skipped."),
            std::string::npos);
}

TEST(GameSearch, TheOutputFileIsAppendedToAndNeverOneOfTheFilesSearched) {
  TempDir dir;
  const fs::path pgn = WriteAndIndex(dir, "a.pgn", "[White \"A\"]\n\n1. e4 *\n");
  const fs::path out = dir / "found.pgn";
  WriteFile(out, "[White \"Kept\"]\n\n1. d4 *");  // no line feed at its end
  TSearchForm form;
  form.WhereToPutGames = kPutGamesInPGNFile;
  form.PGNFileName = out.string();
  TGameSearchCriteria criteria;
  FailingPrompts prompts;
  ASSERT_TRUE(CheckSearchForm(form, prompts, criteria));
  CountingProgress progress;
  SteadyClock clock;
  TGameSearcher searcher(prompts, progress, clock, dir / "cache", nullptr, true);
  searcher.SearchForGames({{pgn.string(), true}}, criteria, nullptr);
  searcher.SearchForGames({{pgn.string(), true}}, criteria, nullptr);
  // The two searches append one copy each, and a line feed plus a blank line are inserted before
  // the first copy because the old text lacked a final line feed.
  EXPECT_EQ(
      ReadFile(out),
      "[White \"Kept\"]\n\n1. d4 *\n\n[White \"A\"]\n\n1. e4 *\n\n[White \"A\"]\n\n1. e4 *\n");

  // The output now names the searched file itself, which the searcher must refuse.
  criteria.PGNFileName = pgn.string();
  ScriptedPrompts refused;
  // ScriptedPrompts expects exactly this message, with the file name after a carriage return.
  refused.Expect("message",
                 "The PGN file for the games found cannot be one of the game files searched.\r" +
                     pgn.string());
  TGameSearcher again(refused, progress, clock, dir / "cache", nullptr, true);
  EXPECT_TRUE(again.SearchForGames({{pgn.string(), true}}, criteria, nullptr).Interrupted);
  // The refusal leaves the searched file unchanged.
  EXPECT_EQ(ReadFile(pgn), "[White \"A\"]\n\n1. e4 *\n");
}

}  // namespace
}  // namespace tav::games::test
