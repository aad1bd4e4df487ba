// Endgame tables: generated values against independent oracles (Gaviota's
// three-piece tables, stockfish's search on four-piece positions), the
// probing layer (folder lists, damaged files, the "not available" value,
// a small block cache) and the search's use of the tables.
#include "tablebase.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "board_fixture.h"
#include "corvane_session.h"
#include "generator.h"
#include "log_capture.h"
#include "notation.h"
#include "output.h"
#include "support.h"
#include "tbfile.h"

#ifdef CORVANE_HAVE_GAVIOTA
#include <gtb-probe.h>
#endif

namespace corvane::test {
namespace {

using tav::test::CorvaneSession;
using tav::test::ReadFile;
using tav::test::TempDir;

// Builds the tables of each named class into the folder. ASSERT_EQ inside a void helper returns
// from the helper only, so a class whose generation returns a non-empty message stops the
// remaining classes, and the calling test goes on unless it checks for fatal failures.
void Generate(const std::filesystem::path& folder, const std::vector<std::string>& classes,
              bool plain = false) {
  TbGenOptions options;
  options.folder = folder.string();
  options.plain = plain;
  TbGenerator generator(options);
  for (const std::string& name : classes) ASSERT_EQ(generator.Generate(*TbClassByName(name)), "");
}

// Reads the whole table of one side to move (0 or 1) for a class as a vector indexed by the same
// position index that TbIndex and TbSquares use. A failed read is only an EXPECT failure, so the
// caller may get an empty or partial vector back.
std::vector<int16_t> Values(const std::filesystem::path& folder, const char* name, int side,
                            bool compressed = true) {
  const TbClass& c = *TbClassByName(name);
  std::vector<int16_t> values;
  EXPECT_EQ(
      ReadTbFile((folder / TbFileName(c, side, compressed)).string(), c, side, compressed, &values),
      "");
  return values;
}

// Writes the piece-placement field of a FEN from one square per piece, where square = rank * 8 +
// file with rank 0 the first rank. It adds only the side to move and "- -", so it sets no castling
// or en-passant square. Example: KRK with white king 4, black king 36 and rook 0 gives
// "8/8/8/4k3/8/8/8/R3K3 w - -".
std::string FenOf(const TbClass& c, const int* squares, int side) {
  char board[64] = {};
  for (int i = 0; i < c.count; ++i) {
    // Piece type codes index this string, so type 0 maps to a blank and 6 to the king.
    const char letter = " pnbrqk"[c.pieces[i].type];
    board[squares[i]] = c.pieces[i].colour == kWhite ? char(toupper(letter)) : letter;
  }
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char piece = board[rank * 8 + file];
      if (!piece) {
        ++empty;
        continue;
      }
      // A run of empty squares is flushed as one digit just before the next piece, and reset after
      // it.
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += piece;
    }
    // Empty squares at the end of a rank are flushed here, since no piece follows to trigger the
    // flush.
    if (empty) fen += char('0' + empty);
    // The last rank written is rank 0, and no separator follows it.
    if (rank) fen += '/';
  }
  return fen + (side == kWhite ? " w - -" : " b - -");
}

// The probe's score of a stored value.
int ScoreOf(int16_t v) {
  // Mirrors the probe's mapping so tests can predict the score from the stored value. Example: v =
  // 32764 (a win in 3) gives 2 * 32764 - 32767 = 32761, and v = -32765 gives -32763.
  return v > 0 ? 2 * v - 32767 : (v < 0 ? 2 * v + 32767 : 0);
}

// Positions of a table whose value satisfies a test, drawn at random.
struct Sample {
  // Both fields are kept so callers can derive the expected oracle answer from the value.
  std::string fen;
  int16_t value;
};
// Draws random (side, index) pairs with a fixed seed, so runs repeat. It skips entries that are
// not available or that fail the test, and stops after ten million tries. A shortfall is reported
// through EXPECT, but the smaller list is still returned. Both sides' tables are loaded once up
// front.
template <class Test>
std::vector<Sample> SamplePositions(const std::filesystem::path& folder, const char* name,
                                    int count, Test test, unsigned seed) {
  const TbClass& c = *TbClassByName(name);
  std::vector<int16_t> values[2] = {Values(folder, name, 0), Values(folder, name, 1)};
  std::mt19937_64 rng(seed);
  std::vector<Sample> samples;
  for (int tries = 0; tries < 10000000 && int(samples.size()) < count; ++tries) {
    const int side = int(rng() % 2);
    const uint64_t index = rng() % c.size;
    const int16_t v = values[side][index];
    if (v == kTbNotAvailable || !test(v)) continue;
    int squares[kTbMaxPieces];
    TbSquares(c, index, squares);
    samples.push_back({FenOf(c, squares, side), v});
  }
  EXPECT_EQ(int(samples.size()), count) << name;
  return samples;
}

// Stockfish's last score of a fixed-depth search: "mate N" or "cp X".
std::string StockfishScore(CorvaneSession& sf, const std::string& fen, int depth) {
  const size_t from = sf.Lines().size();
  sf.Send("ucinewgame");  // no memory of earlier positions
  sf.Send("position fen " + fen);
  sf.Send("go depth " + std::to_string(depth));
  sf.WaitForPrefix("bestmove");
  std::string score;
  for (size_t i = from; i < sf.Lines().size(); ++i) {
    const std::string& line = sf.Lines()[i];
    const size_t at = line.find(" score ");
    if (line.rfind("info depth", 0) != 0 || at == std::string::npos) continue;
    // Adding 7 skips the text " score " itself, leaving the kind and the number as the first two
    // words.
    std::istringstream in(line.substr(at + 7));
    std::string kind, number;
    in >> kind >> number;
    score = kind + " " + number;
  }
  return score;
}

// Wins and losses within a few moves must match stockfish's mate distance;
// draws must not be reported as mates.
void CompareWithStockfish(CorvaneSession& sf, const std::filesystem::path& folder, const char* name,
                          unsigned seed) {
  // A stored win v means mate in 32767 - v moves for the side to move, so this keeps mates in at
  // most five moves. Example: v = 32764 expects "mate 3".
  auto shortWin = [](int16_t v) { return v > 0 && 32767 - v <= 5; };
  // A loss v means being mated in v + 32767 moves. Exactly -32767 is excluded, and at most four
  // moves are kept. Example: v = -32765 expects "mate -2".
  auto shortLoss = [](int16_t v) { return v < 0 && v > -32767 && v + 32767 <= 4; };
  auto draw = [](int16_t v) { return v == 0; };
  // Stockfish's mate distances are exact only well past their length.
  for (const Sample& s : SamplePositions(folder, name, 6, shortWin, seed))
    EXPECT_EQ(StockfishScore(sf, s.fen, 40), "mate " + std::to_string(32767 - s.value)) << s.fen;
  // Each kind of sample uses its own seed, so the three draws do not follow the same random
  // sequence.
  for (const Sample& s : SamplePositions(folder, name, 4, shortLoss, seed + 1))
    EXPECT_EQ(StockfishScore(sf, s.fen, 40), "mate -" + std::to_string(s.value + 32767)) << s.fen;
  // Draws get a shallower search and are only required not to show a mate.
  for (const Sample& s : SamplePositions(folder, name, 4, draw, seed + 2))
    EXPECT_EQ(StockfishScore(sf, s.fen, 14).rfind("mate", 0), std::string::npos) << s.fen;
}

// Checks the class list: counts by piece count, the numbering ranges, and unique names. It then
// checks that TbClassOf finds the right class, and that indexing is invariant under the board
// symmetries and round-trips through TbSquares.
TEST(CorvaneTablebases, ClassesAndTheirIndex) {
  // Every material of up to five pieces has one class: 5 of three pieces,
  // 30 of four, 110 of five, numbered in that order.
  int byCount[6] = {};
  std::set<std::string> names;
  for (const TbClass& c : TbClasses()) {
    ++byCount[c.count];
    names.insert(c.name);
    EXPECT_EQ(c.number <= kTbLastThreePiece, c.count == 3) << c.name;
    EXPECT_EQ(c.number > kTbLastFourPiece, c.count == 5) << c.name;
  }
  EXPECT_EQ(byCount[3], 5);
  EXPECT_EQ(byCount[4], 30);
  EXPECT_EQ(byCount[5], 110);
  // Equal sizes mean every class name is distinct.
  EXPECT_EQ(names.size(), size_t(kTbClassCount));
  // Piece counts are indexed by type code (1 pawn up to 5 queen), with kings implied. Mirrored is
  // expected when only the black side's material matches the class name. Example: a lone black
  // rook is "krk", mirrored.
  struct Material {
    int white[8], black[8];
    const char* name;
    bool mirrored;
  };
  const Material materials[] = {
      {{0, 0, 0, 0, 0, 1}, {}, "kqk", false},     {{}, {0, 0, 0, 0, 1}, "krk", true},
      {{0, 0, 1}, {0, 0, 0, 0, 1}, "krkn", true}, {{0, 1}, {0, 1}, "kpkp", false},
      {{0, 2, 0, 0, 0, 1}, {}, "kqppk", false},   {{0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}, "kqpkb", true},
      {{0, 3}, {0, 1}, nullptr, false},  // six pieces
  };
  for (const Material& m : materials) {
    int counts[2][8];
    memcpy(counts[0], m.white, sizeof m.white);
    memcpy(counts[1], m.black, sizeof m.black);
    bool mirrored = false;
    // Returns nullptr for material with no class, as the six-piece row checks.
    const TbClass* c = TbClassOf(counts, &mirrored);
    if (!m.name) {
      EXPECT_EQ(c, nullptr);
      continue;
    }
    ASSERT_NE(c, nullptr) << m.name;
    EXPECT_STREQ(c->name, m.name);
    EXPECT_EQ(mirrored, m.mirrored) << m.name;
  }
  // A placement and its turned and mirrored copies share one index, inside
  // the class's size, that gives back one of them.
  std::mt19937_64 rng(9);
  for (const char* name : {"kqk", "kbnk", "krkb", "kpk", "krpk", "kpkp", "kqrkn", "kppkp"}) {
    const TbClass& c = *TbClassByName(name);
    for (int n = 0; n < 2000; ++n) {
      int sq[kTbMaxPieces];
      for (int i = 0; i < c.count; ++i)
        sq[i] = c.pieces[i].type == kPawn ? 8 + int(rng() % 48) : int(rng() % 64);
      const uint64_t index = TbIndex(c, sq);
      ASSERT_LT(index, c.size) << name;
      // Bit 0 of t mirrors files, bit 1 mirrors ranks and bit 2 swaps file and rank. Pawn classes
      // try only t = 1, the file mirror. Other classes try all seven non-identity transforms.
      for (int t = 1; t < (c.pawns ? 2 : 8); ++t) {
        int turned[kTbMaxPieces];
        for (int i = 0; i < c.count; ++i) {
          int f = FileOf(sq[i]), r = RankOf(sq[i]);
          if (t & 1) f = 7 - f;
          if (t & 2) r = 7 - r;
          if (t & 4) std::swap(f, r);
          turned[i] = r * 8 + f;
        }
        EXPECT_EQ(TbIndex(c, turned), index) << name << " symmetry " << t;
      }
      // TbSquares may return any symmetric copy, so only its index is compared, not its squares.
      int back[kTbMaxPieces];
      ASSERT_TRUE(TbSquares(c, index, back));
      EXPECT_EQ(TbIndex(c, back), index) << name;
    }
  }
}

// Compares every available value of KQK, KRK and KPK against Gaviota's DTM for both sides to move.
// It fails rather than skips when the oracle is missing under CI.
TEST(CorvaneTablebases, ThreePieceValuesEqualGaviotas) {
#ifndef CORVANE_HAVE_GAVIOTA
  if (tav::test::UnderCI()) FAIL() << "oracle missing under CI: libgaviotatb-dev";
  GTEST_SKIP() << "oracle missing: libgaviotatb-dev";
#else
  const std::filesystem::path gaviota = "/usr/share/gaviotatb/gtb4";
  if (!std::filesystem::exists(gaviota / "kqk.gtb.cp4")) {
    if (tav::test::UnderCI()) FAIL() << "oracle missing under CI: gaviotatb";
    GTEST_SKIP() << "oracle missing: gaviotatb";
  }
  TempDir dir;
  // Passing plain generates files that both Values(..., false) and Values(..., true) read below.
  Generate(dir.Path(), {"kqk", "krk", "kpk"}, true);
  const char** paths = tbpaths_add(tbpaths_init(), gaviota.c_str());
  tb_init(0, tb_CP4, paths);
  // Gaviota is set up in order: paths, then tables, then a 16 MiB cache. Teardown at the end runs
  // in the reverse order.
  tbcache_init(16 << 20, 0);
  for (const char* name : {"kqk", "krk", "kpk"}) {
    const TbClass& c = *TbClassByName(name);
    long compared = 0, mismatches = 0;
    for (int side = 0; side < 2; ++side) {
      const std::vector<int16_t> values = Values(dir.Path(), name, side, false);
      // Both variants hold the same values.
      EXPECT_EQ(Values(dir.Path(), name, side, true), values) << name;
      for (uint64_t i = 0; i < c.size; ++i) {
        const int16_t v = values[i];
        if (v == kTbNotAvailable) continue;
        int sq[kTbMaxPieces];
        TbSquares(c, i, sq);
        // The three-piece squares come back as white king, black king, then the third piece. The
        // arrays are built on that order.
        const unsigned white[] = {unsigned(sq[0]), unsigned(sq[2]), tb_NOSQUARE};
        const unsigned black[] = {unsigned(sq[1]), tb_NOSQUARE};
        // The class's piece type code is passed straight through as Gaviota's piece code.
        const unsigned char whitePieces[] = {tb_KING, (unsigned char)c.pieces[2].type, tb_NOPIECE};
        const unsigned char blackPieces[] = {tb_KING, tb_NOPIECE};
        unsigned info = 0, plies = 0;
        ASSERT_TRUE(tb_probe_hard(unsigned(side), tb_NOSQUARE, tb_NOCASTLE, white, black,
                                  whitePieces, blackPieces, &info, &plies));
        unsigned expected = tb_DRAW, expectedPlies = 0;
        // A win in N moves is 2N - 1 plies and a loss in N moves is 2N plies. Example: v = 32764
        // expects 5 plies, and v = -32765 expects 4 plies.
        if (v > 0) {
          expected = side == kWhite ? tb_WMATE : tb_BMATE;
          expectedPlies = unsigned(2 * (32767 - v) - 1);
        } else if (v < 0) {
          expected = side == kWhite ? tb_BMATE : tb_WMATE;
          expectedPlies = unsigned(2 * (v + 32767));
        }
        ++compared;
        // Ply counts are compared only for decided positions. Every mismatch is counted, but only
        // the first five are printed.
        if (info != expected || (info != tb_DRAW && plies != expectedPlies)) {
          if (++mismatches <= 5)
            ADD_FAILURE() << name << " " << FenOf(c, sq, side) << ": value " << v << ", gaviota "
                          << info << " in " << plies << " plies";
        }
      }
    }
    EXPECT_GT(compared, 40000) << name;
    EXPECT_EQ(mismatches, 0) << name;
  }
  tbcache_done();
  tb_done();
  tbpaths_done(paths);
#endif
}

// Checks that the engine probes only positions it has tables for, then spot-checks KRKN values
// against stockfish.
TEST(CorvaneTablebases, FourPieceTablesAgreeWithStockfish) {
  TempDir dir;
  Generate(dir.Path(), {"krkn"});  // a few seconds: it needs only three-piece tables
  // Three- and four-piece tables: the engine may probe up to four pieces,
  // so a five-piece search never asks.
  LogCapture log;
  Tablebases tb;
  // The return value tracks the largest piece count available: 4 once KRKN sits beside the
  // three-piece tables.
  EXPECT_EQ(tb.Init(dir.Path().c_str(), log.out), 4);
  CorvaneSession s({"-l", (dir / "corvane.log").string()});
  s.Send("uci");
  s.WaitForPrefix("uciok");
  s.Send("setoption name NalimovPath value " + dir.Path().string());
  // This position has five pieces, so the first statistics line in the log must show no probes.
  s.Send("position fen k7/8/8/p7/P7/8/7P/7K w - -");  // no capture within four plies
  s.Send("go depth 4");
  s.WaitForPrefix("bestmove");
  s.Send("position fen 8/8/8/4k3/8/2n5/8/R3K3 w - -");
  s.Send("go depth 4");
  s.WaitForPrefix("bestmove");
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
  const std::string text = ReadFile(dir / "corvane.log");
  const size_t five = text.find("EGTB: probs ");
  // The expected text is exactly 22 characters, the whole line including its newline.
  EXPECT_EQ(text.substr(five, 22), "EGTB: probs 0, hits 0\n") << text;
  // The second, four-piece search must log another statistics line, and none after the first may
  // report zero probes.
  EXPECT_NE(text.find("EGTB: probs ", five + 1), std::string::npos);
  EXPECT_EQ(text.find("EGTB: probs 0", five + 1), std::string::npos) << text;

  // Stockfish is required only for the comparison, after the engine part has already run.
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  CorvaneSession sf({}, {}, stockfish);
  sf.Send("uci");
  sf.WaitForPrefix("uciok");
  CompareWithStockfish(sf, dir.Path(), "krkn", 23);
  sf.Send("quit");
  EXPECT_EQ(sf.Finish(), 0);
}

// The pawn classes take minutes to generate; they are checked when `make
// tablebases` has made them beside the engine.
TEST(CorvaneTablebases, PawnEndingsOfTheFullSetAgreeWithStockfish) {
  // Uses prebuilt pawn tables from the build tree and skips when the KPKP compressed file is
  // absent.
  const std::filesystem::path folder = tav::test::BinaryDir() / "src" / "engine" / "tb";
  if (!std::filesystem::exists(folder / "kpkp.nbw.emd"))
    GTEST_SKIP() << "no four-piece set beside the engine (make tablebases)";
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  CorvaneSession sf({}, {}, stockfish);
  sf.Send("uci");
  sf.WaitForPrefix("uciok");
  CompareWithStockfish(sf, folder, "kpkp", 31);
  CompareWithStockfish(sf, folder, "krkp", 37);
  CompareWithStockfish(sf, folder, "kqpk", 41);
  // Double steps beside an enemy pawn: the en-passant reply decides.
  const TbClass& c = *TbClassByName("kpkp");
  std::vector<int16_t> values = Values(folder, "kpkp", 0);
  std::vector<uint64_t> candidates;
  for (uint64_t i = 0; i < c.size; ++i) {
    int sq[kTbMaxPieces];
    TbSquares(c, i, sq);
    // Candidates have the white pawn (square 2) on the second rank and the black pawn (square 3)
    // on the fourth, on adjacent files. A double step therefore lands beside the black pawn. Only
    // draws and mates within five moves are kept.
    if (values[i] != kTbNotAvailable && RankOf(sq[2]) == 1 && RankOf(sq[3]) == 3 &&
        std::abs(FileOf(sq[2]) - FileOf(sq[3])) == 1 &&
        (values[i] == 0 || std::abs(values[i]) >= 32767 - 5))
      candidates.push_back(i);
  }
  ASSERT_GT(candidates.size(), 12u);
  for (size_t k = 0; k < 12; ++k) {
    // Twelve candidates spread evenly over the list. Example: 120 candidates give indices 0, 10,
    // ..., 110.
    const uint64_t i = candidates[k * candidates.size() / 12];
    int sq[kTbMaxPieces];
    TbSquares(c, i, sq);
    // White is to move and the FEN has no en-passant square, since the double step is still to be
    // played.
    const std::string fen = FenOf(c, sq, kWhite);
    const std::string expected =
        values[i] > 0 ? "mate " + std::to_string(32767 - values[i])
                      : (values[i] < 0 ? "mate -" + std::to_string(values[i] + 32767) : "");
    const std::string score = StockfishScore(sf, fen, expected.empty() ? 14 : 40);
    if (expected.empty())
      EXPECT_EQ(score.rfind("mate", 0), std::string::npos) << fen;
    else
      EXPECT_EQ(score, expected) << fen;
  }
  sf.Send("quit");
  EXPECT_EQ(sf.Finish(), 0);
}

// A copy of a table file with bytes changed.
void CopyWithChange(const std::filesystem::path& from, const std::filesystem::path& to,
                    const std::function<void(std::string&)>& change) {
  std::string bytes = ReadFile(from);
  change(bytes);
  tav::test::WriteFile(to, bytes);
}

// Checks that folder order decides which copy of a table wins, whichever separator the list uses,
// and that damaged files are logged and skipped.
TEST(CorvaneTablebases, FoldersAreSearchedInOrderAndDamagedFilesLeftOut) {
  TempDir good, first;
  Generate(good.Path(), {"kqk", "krk", "kpk"}, true);
  // Removing both KQK compressed files leaves only the plain KQK copies in this folder.
  std::filesystem::remove(good / "kqk.nbw.emd");
  std::filesystem::remove(good / "kqk.nbb.emd");
  const TbClass& krk = *TbClassByName("krk");
  // A KRK position whose value the first folder's copy changes.
  auto p = FromFen("8/8/8/4k3/8/8/8/R3K3 w - -");
  const int squares[] = {E1, E5, A1};
  const uint64_t index = TbIndex(krk, squares);
  const int16_t trueValue = Values(good.Path(), "krk", 0)[index];
  ASSERT_GT(trueValue, 0);
  CopyWithChange(good / "krk.nbw", first / "krk.nbw", [&](std::string& b) {
    // Values take two bytes each after the header, so index * 2 locates this position's entry.
    b[kTbHeaderSize + index * 2] = 0;  // value 0: a draw
    b[kTbHeaderSize + index * 2 + 1] = 0;
  });
  // The list can use ";" or " , " between folders. Either way, the first folder's zeroed copy must
  // give a draw.
  for (const std::string& list : {first.Path().string() + ";" + good.Path().string(),
                                  first.Path().string() + " , " + good.Path().string()}) {
    LogCapture log;
    Tablebases tb;
    EXPECT_EQ(tb.Init(list.c_str(), log.out), 3);
    int score = -1;
    EXPECT_TRUE(tb.Probe(*p, &score));
    EXPECT_EQ(score, 0) << list;
  }
  LogCapture log;
  Tablebases tb;
  // With the good folder first, its true value wins, turned into the probe score.
  EXPECT_EQ(tb.Init((good.Path().string() + ";" + first.Path().string()).c_str(), log.out), 3);
  int score = 0;
  EXPECT_TRUE(tb.Probe(*p, &score));
  EXPECT_EQ(score, ScoreOf(trueValue));

  // Damaged files are reported, left out, and the table is taken from the
  // next folder that has a sound copy.
  struct Case {
    const char* file;
    std::function<void(std::string&)> change;
    const char* message;  // after "*** "
  };
  // Writes v low byte first over four bytes at the offset.
  auto putLe32 = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
  };
  // Each case damages one file in a folder listed first. The message is a printf pattern filled
  // with that file's path.
  const Case cases[] = {
      {"kqk.nbw", [](std::string& b) { b.resize(b.size() - 2); }, "%s corrupted"},
      {"kqk.nbw", [](std::string& b) { b[8] = 9; }, "%s corrupted"},
      {"krk.nbw.emd", [&](std::string& b) { putLe32(b, 44, 4096); },
       "%s: Unsupported block size 4096"},
      {"krk.nbw.emd", [](std::string& b) { b[kTbHeaderSize] ^= 1; },
       "Unable to read %s - file broken"},
      {"krk.nbw.emd", [](std::string& b) { b.resize(20); }, "Unable to read %s - read error"},
      {"krk.nbw.emd", [](std::string& b) { b[0] = 'X'; }, "Unable to read %s - file broken"},
  };
  for (const Case& c : cases) {
    TempDir damaged;
    CopyWithChange(good / c.file, damaged / c.file, c.change);
    LogCapture caseLog;
    Tablebases caseTb;
    // The class count stays 3, because the good folder supplies the table the damaged copy should
    // have.
    EXPECT_EQ(
        caseTb.Init((damaged.Path().string() + ";" + good.Path().string()).c_str(), caseLog.out),
        3);
    char expected[1024];
    snprintf(expected, sizeof expected, c.message, (damaged / c.file).c_str());
    EXPECT_NE(caseLog.Text().find(std::string("*** ") + expected + "\n"), std::string::npos)
        << caseLog.Text();
    // Both the KRK and the KQK probe must still succeed from the fallback copies.
    EXPECT_TRUE(caseTb.Probe(*p, &score)) << c.file;
    auto q = FromFen("8/8/8/4k3/8/8/8/1Q2K3 w - -");
    EXPECT_TRUE(caseTb.Probe(*q, &score)) << c.file;
  }
}

// Checks that damage found only when a block is decoded drops the whole table for later probes.
TEST(CorvaneTablebases, ABlockThatFailsToDecodeDropsItsTable) {
  TempDir dir;
  Generate(dir.Path(), {"krk"});
  // Damage the data of the first block, which the registration cannot see.
  const std::filesystem::path path = dir / "krk.nbw.emd";
  std::string bytes = ReadFile(path);
  // Rounds up, so a partly filled last block still counts as a block.
  const size_t blocks = (TbClassByName("krk")->size * 2 + kTbBlockSize - 1) / kTbBlockSize;
  // Skips the header and blocks + 1 eight-byte entries to reach the start of the first block's
  // data.
  const size_t firstBlock = kTbHeaderSize + (blocks + 1) * 8;
  for (size_t i = firstBlock + 2; i < firstBlock + 40; ++i) bytes[i] = char(0x55);
  tav::test::WriteFile(path, bytes);
  LogCapture log;
  Tablebases tb;
  // Registration still accepts the file, because it does not decode blocks.
  EXPECT_EQ(tb.Init(dir.Path().c_str(), log.out), 3);
  auto p = FromFen("8/8/8/8/8/8/7R/K1k5 w - -");  // in the first block
  int score = 0;
  EXPECT_FALSE(tb.Probe(*p, &score));
  EXPECT_NE(log.Text().find("*** Unable to read " + path.string() + " - file broken\n"),
            std::string::npos)
      << log.Text();
  // After the first failure no further decode is attempted, and hits stays zero.
  EXPECT_FALSE(tb.Probe(*p, &score));  // the table is gone, the probe just fails
  EXPECT_EQ(tb.hits, 0u);
}

// Exercises constant cache eviction with two slots, and checks that colour-swapped positions score
// the same as the original.
TEST(CorvaneTablebases, ProbesThroughASmallCacheMatchTheFilesIncludingMirroredColours) {
  TempDir dir;
  Generate(dir.Path(), {"kqk", "krk", "kpk"});
  LogCapture log;
  Tablebases tb;
  ASSERT_EQ(tb.Init(dir.Path().c_str(), log.out), 3);
  // A 31-byte cache must be refused.
  EXPECT_FALSE(tb.InitCache(31));
  ASSERT_TRUE(tb.InitCache(2 * kTbCacheSlotBytes));  // two blocks, constantly replaced
  std::mt19937_64 rng(5);
  int probed = 0;
  for (const char* name : {"kqk", "krk", "kpk"}) {
    const TbClass& c = *TbClassByName(name);
    std::vector<int16_t> values[2] = {Values(dir.Path(), name, 0), Values(dir.Path(), name, 1)};
    for (int n = 0; n < 600; ++n) {
      const int side = int(rng() % 2);
      const uint64_t index = rng() % c.size;
      const int16_t v = values[side][index];
      if (v == kTbNotAvailable) continue;
      int sq[kTbMaxPieces];
      TbSquares(c, index, sq);
      // The position, and the same with colours exchanged and the board
      // turned upside down.
      int flipped[kTbMaxPieces];
      // XOR with 56 mirrors the rank, for example square 0 (a1) becomes 56 (a8). Swapping the
      // letter case afterwards exchanges the colours.
      for (int i = 0; i < c.count; ++i) flipped[i] = sq[i] ^ 56;
      std::string fen = FenOf(c, flipped, side ^ 1);
      std::string swapped = fen.substr(0, fen.find(' '));
      for (char& ch : swapped) ch = isupper(ch) ? char(tolower(ch)) : char(toupper(ch));
      swapped += fen.substr(fen.find(' '));
      for (const std::string& f : {FenOf(c, sq, side), swapped}) {
        auto p = FromFen(f);
        // A sentinel value shows whether Probe wrote the score.
        int score = 12345;
        ASSERT_TRUE(tb.Probe(*p, &score)) << f;
        EXPECT_EQ(score, ScoreOf(v)) << f;
        ++probed;
      }
    }
  }
  EXPECT_GT(probed, 2000);
  // Every probe here must hit, so probes and hits both equal the number of positions tried.
  EXPECT_EQ(tb.hits, (unsigned long)probed);
  EXPECT_EQ(tb.probes, (unsigned long)probed);
}

// Checks that an entry marked not available makes the probe fail, while the engine still finds the
// mate by search.
TEST(CorvaneTablebases, ANotAvailableValueIsSearchedNormally) {
  TempDir dir;
  Generate(dir.Path(), {"kqk"}, true);
  // Only the plain white-to-move KQK file is left, so the patched entry is the one probed.
  std::filesystem::remove(dir / "kqk.nbw.emd");
  // White mates in one here: Qb7 (or Qa8, Qc8, Qd8...); the table says
  // nothing about it.
  const int squares[] = {B6, B8, A1};
  const uint64_t index = TbIndex(*TbClassByName("kqk"), squares);
  std::string bytes = ReadFile(dir / "kqk.nbw");
  // Overwrites both bytes of this position's value.
  bytes[kTbHeaderSize + index * 2] = char(0xff);
  bytes[kTbHeaderSize + index * 2 + 1] = char(0x7f);
  tav::test::WriteFile(dir / "kqk.nbw", bytes);
  const std::string fen = "1k6/8/1K6/8/8/8/8/Q7 w - -";
  LogCapture log;
  Tablebases tb;
  ASSERT_EQ(tb.Init(dir.Path().c_str(), log.out), 3);
  auto p = FromFen(fen);
  int score = 0;
  EXPECT_FALSE(tb.Probe(*p, &score));
  // A failed lookup still counts as a probe, but not as a hit.
  EXPECT_EQ(tb.probes, 1u);
  EXPECT_EQ(tb.hits, 0u);

  CorvaneSession s;
  s.Send("uci");
  s.WaitForPrefix("uciok");
  s.Send("setoption name NalimovPath value " + dir.Path().string());
  s.Send("position fen " + fen);
  s.Send("go depth 3");
  s.WaitForPrefix("bestmove");
  bool mateInOne = false;
  for (const std::string& line : s.Lines())
    mateInOne |= line.find(" score mate 1 ") != std::string::npos;
  EXPECT_TRUE(mateInOne);
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

// The defender's longest resistance by the tables: the reply after which
// the mate is farthest.
MoveCode LongestDefence(Tablebases& tb, Position& p) {
  MoveCode moves[kMaxMoves], best = 0;
  int bestScore = 32767;
  const int n = GenerateLegal(p, moves);
  for (int i = 0; i < n; ++i) {
    MakeMove(p, moves[i]);
    int score = 0;  // no table: the rook was taken, a draw
    tb.Probe(p, &score);
    if (score < bestScore) {
      bestScore = score;
      best = moves[i];
    }
    UnmakeMove(p, moves[i]);
  }
  return best;
}

// Plays 16 engine moves against the tables' longest defence. Each move must announce the exact
// remaining mate distance, and the game must end in checkmate.
TEST(CorvaneTablebases, AMateInSixteenIsPlayedPerfectlyWithTablesAndMissedWithout) {
  TempDir dir;
  Generate(dir.Path(), {"krk"});
  // A KRK position of the longest distance: mate in 16.
  const TbClass& krk = *TbClassByName("krk");
  const std::vector<int16_t> values = Values(dir.Path(), "krk", 0);
  std::string start;
  // Takes the first white-to-move index whose value is 32767 - 16, a mate in 16.
  for (uint64_t i = 0; i < krk.size && start.empty(); ++i)
    if (values[i] == 32767 - 16) {
      int sq[kTbMaxPieces];
      TbSquares(krk, i, sq);
      start = FenOf(krk, sq, kWhite);
    }
  ASSERT_FALSE(start.empty());

  LogCapture log;
  Tablebases tb;
  ASSERT_EQ(tb.Init(dir.Path().c_str(), log.out), 3);
  auto p = FromFen(start);
  CorvaneSession s({"-l", (dir / "corvane.log").string()});
  s.Send("uci");
  s.WaitForPrefix("uciok");
  s.Send("setoption name NalimovPath value " + dir.Path().string());
  std::string moves;
  int engineMoves = 0;
  for (int left = 16; left > 0; --left) {
    const size_t from = s.Lines().size();
    // The move list starts with a space, so this produces "moves e1e2 ..." and the whole game is
    // replayed from the start position.
    s.Send("position fen " + start + (moves.empty() ? "" : " moves" + moves));
    s.Send("go depth 2");
    std::istringstream best(s.WaitForPrefix("bestmove"));
    std::string word, move;
    best >> word >> move;
    bool announced = false;
    for (size_t i = from; i < s.Lines().size(); ++i)
      announced |=
          s.Lines()[i].find(" score mate " + std::to_string(left) + " ") != std::string::npos;
    EXPECT_TRUE(announced) << "mate in " << left << " not announced before " << move;
    const MoveCode m = ParseLegalMove(*p, move);
    ASSERT_NE(m, 0u) << move;
    MakeMove(*p, m);
    ++engineMoves;
    moves += " " + move;
    MoveCode list[kMaxMoves];
    // Checkmate ends the loop before a defence is looked for.
    if (GenerateLegal(*p, list) == 0) break;
    const MoveCode reply = LongestDefence(tb, *p);
    moves += " " + MoveToCoordinate(reply, true);
    MakeMove(*p, reply);
  }
  MoveCode list[kMaxMoves];
  EXPECT_EQ(GenerateLegal(*p, list), 0);
  EXPECT_TRUE(InCheck(*p));
  EXPECT_EQ(engineMoves, 16);
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
  const std::string text = ReadFile(dir / "corvane.log");
  EXPECT_NE(text.find("EGTB: probs "), std::string::npos);
  // A statistics line ending in ", hits 0" would mean the tables went unused.
  EXPECT_EQ(text.find(", hits 0\n"), std::string::npos);

  // Without tables the same search sees no mate, even several plies deeper.
  CorvaneSession plain({"-l", (dir / "plain.log").string()});
  plain.Send("uci");
  plain.WaitForPrefix("uciok");
  plain.Send("position fen " + start);
  plain.Send("go depth 8");
  plain.WaitForPrefix("bestmove");
  for (const std::string& line : plain.Lines())
    EXPECT_EQ(line.find("score mate"), std::string::npos);
  plain.Send("quit");
  EXPECT_EQ(plain.Finish(), 0);
  EXPECT_NE(ReadFile(dir / "plain.log").find("EGTB: disabled\n"), std::string::npos);
}

}  // namespace
}  // namespace corvane::test
