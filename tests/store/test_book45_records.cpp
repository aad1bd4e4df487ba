// Position records: full round trips through the twin frames, the stored
// text forms, damaged rows, the read-only rule, batch mode and transactions.
#include <algorithm>
#include <cctype>

#include "core/board_key.h"
#include "core/parser.h"
#include "store/record_codec.h"
#include "store_helpers.h"

namespace tav::test {
namespace {

// ---- twins made from the FEN text, independently of the store's mapping ----

std::vector<std::string> Fields(const std::string& fen) {
  // Splits a FEN string on whitespace into its fields: placement, side to move, castling, en
  // passant.
  std::stringstream ss(fen);
  std::vector<std::string> f;
  for (std::string w; ss >> w;) f.push_back(w);
  return f;
}

std::vector<std::string> Ranks(const std::string& placement) {
  std::vector<std::string> r;
  std::stringstream ss(placement);
  // Splits the placement field on "/" into rank strings, the eighth rank first.
  for (std::string x; std::getline(ss, x, '/');) r.push_back(x);
  return r;
}

std::string JoinRanks(const std::vector<std::string>& r) {
  std::string s;
  for (size_t i = 0; i < r.size(); ++i) s += (i ? "/" : "") + r[i];
  return s;
}

// Swaps the case of each letter. Digits and "/" pass through unchanged, because toupper and
// tolower leave them as they are.
std::string SwapCase(std::string s) {
  for (char& c : s)
    c = std::isupper((unsigned char)c) ? char(std::tolower(c)) : char(std::toupper(c));
  return s;
}

// Colours and ranks exchanged, the other side to move.
std::string ColourReversed(const std::string& fen) {
  // Reversing the rank order and swapping case gives the colour-reversed board. Castling letters
  // swap case and are re-sorted into KQkq order, so "Kq" becomes "Qk". The en passant rank moves
  // between 3 and 6, so f6 becomes f3. The result has four fields only.
  auto f = Fields(fen);
  auto r = Ranks(f[0]);
  std::reverse(r.begin(), r.end());
  std::string castling = f[2] == "-" ? "-" : SwapCase(f[2]);
  std::sort(castling.begin(), castling.end(), [](char a, char b) {
    return std::string("KQkq").find(a) < std::string("KQkq").find(b);
  });
  std::string ep = f[3];
  if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
  return SwapCase(JoinRanks(r)) + (f[1] == "w" ? " b " : " w ") + castling + " " + ep;
}

// Files a..h exchanged with h..a (only for positions without castling rights).
std::string FilesMirrored(const std::string& fen) {
  // Reversing each rank string mirrors the files. Empty-square digits move with their squares:
  // "3pPp2" becomes "2pPp3". The en passant file maps through 'a' + 'h' - file, so f goes to c.
  auto f = Fields(fen);
  auto r = Ranks(f[0]);
  for (auto& x : r) std::reverse(x.begin(), x.end());
  std::string ep = f[3];
  if (ep != "-") ep[0] = char('a' + 'h' - ep[0]);
  return JoinRanks(r) + " " + f[1] + " " + f[2] + " " + ep;
}

// Ranks 1..8 exchanged with 8..1, colours kept (only for pawnless positions).
std::string RanksMirrored(const std::string& fen) {
  // Reversing the rank order without swapping colours is only a valid twin when no pawns are on
  // the board.
  auto f = Fields(fen);
  auto r = Ranks(f[0]);
  std::reverse(r.begin(), r.end());
  return JoinRanks(r) + " " + f[1] + " " + f[2] + " " + f[3];
}

// Parses a move given in coordinate form on the board. The expectation flags a move the parser
// does not accept, and the parser's move is returned.
ChessMoveType Coordinate(const ChessBoardType& board, const std::string& text) {
  TChessParser parser;
  parser.SetBoard(board);
  EXPECT_FALSE(parser.ShortAlgebraicNotationFor(text).empty()) << text;
  return parser.GetChessMove();
}

// Mirrors a rate for the other side to move. The three symmetric rates stay as they are; every
// other rate up to kBlackWins maps r to 8 - r, so 1 and 7 swap.
InformantRateType Flipped(InformantRateType r) {
  return r <= kBlackWins && r != kEqual && r != kUnclear && r != kWithCompensation
             ? InformantRateType(8 - r)
             : r;
}

struct Scene {
  const char* name;
  std::string fen;
  std::vector<std::string> candidates;  // coordinate moves from the position
  std::string predecessor;              // FEN of a position before it
  std::vector<std::string> ways;        // moves from the predecessor into it
};

// Every scene lists legal candidate moves from its position and a predecessor position. The first
// of its ways must lead from the predecessor into the scene's position, and the test asserts this.
std::vector<Scene> Scenes() {
  return {
      {"en passant capture available, white to move",
       "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
       {"e5f6", "d2d4", "g1f3", "e5e6"},
       "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq -",
       {"f7f5"}},
      {"reached from a position with an en passant square",
       "rnbqkb1r/ppp1pppp/5n2/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq -",
       {"e4e5", "b1c3"},
       "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
       {"g8f6"}},
      {"after castling, black to move",
       "r3k2r/pppqbppp/2np1n2/4p3/2B1P1b1/2NP1N2/PPP2PPP/R1BQ1RK1 b kq -",
       {"e8g8", "e8c8", "f6h5"},
       "r3k2r/pppqbppp/2np1n2/4p3/2B1P1b1/2NP1N2/PPP2PPP/R1BQK2R w KQkq -",
       {"e1g1"}},
      {"promotions, no castling",
       "8/1P4k1/8/8/8/8/5K2/8 w - -",
       {"b7b8q", "b7b8n", "f2g3"},
       "8/1P3k2/8/8/8/8/5K2/8 b - -",
       {"f7g7"}},
      {"pawnless, king on the queen's wing",
       "8/8/3k4/8/8/8/1R6/2K5 w - -",
       {"b2b6", "c1d2", "b2d2"},
       "8/8/2k5/8/8/8/1R6/2K5 b - -",
       {"c6d6"}},
  };
}

// Lists boards that must share one stored key with the given one. The colour reversal always
// applies. File mirroring applies only without castling rights, and rank mirroring only when there
// are also no pawns. A pawnless scene without castling gets six twins; the promotion scene gets
// four.
std::vector<std::pair<std::string, std::string>> Twins(const std::string& fen) {
  auto f = Fields(fen);
  const bool castling = f[2] != "-";
  const bool pawns = f[0].find_first_of("Pp") != std::string::npos;
  std::vector<std::pair<std::string, std::string>> t = {{"as written", fen},
                                                        {"colours reversed", ColourReversed(fen)}};
  if (!castling) {
    t.push_back({"files mirrored", FilesMirrored(fen)});
    t.push_back({"colours reversed, files mirrored", ColourReversed(FilesMirrored(fen))});
    if (!pawns) {
      t.push_back({"ranks mirrored", RanksMirrored(fen)});
      t.push_back({"all three", ColourReversed(RanksMirrored(FilesMirrored(fen)))});
    }
  }
  return t;
}

// The ebook is created and opened before each test. Members are initialised in declaration order,
// so dir exists before path is built, and prompts exists before book is given it.
class PositionRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    NewEbook(path);
    book.OpenDatabase(path);
  }
  TempDir dir;
  std::string path = (dir / "records.4MD").string();
  ScriptedPrompts prompts;
  TBook45 book{prompts};
};

// Every scene is written once with a full record and then read back through each of its twins, and
// must come back translated into that twin's frame.
TEST_F(PositionRecords, FullRecordsReadBackInEveryTwinFrame) {
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    const ChessBoardType board = Fen(scene.fen);
    const ChessBoardType before = Fen(scene.predecessor);
    TPositionInformation w;
    w.Board = board;
    w.StaticInformantRate = kWhiteAd;
    w.BacksolvedInformantRate = kBlackBetter;
    w.NumericAssessment = 123;
    w.Certainty = 2;
    w.TotalVariationsInTree = 7;
    w.OpeningCode = "C42";
    w.fComments = {"line one", "", "line three"};
    w.fScriptCommands = {"DR34", "DA3444"};
    for (const std::string& c : scene.candidates) {
      TCandidateRecord& rec = w.CandidateArray[w.NumberOfCandidates];
      rec.Move = Coordinate(board, c);
      // Parsed as (n * 2) % 7, giving diacritics 1, 3, 5 and 7 for the first four candidates. All
      // stay within 1 to 7, the range the damaged-row test accepts.
      rec.Move.Diacritic = DiacriticType(1 + w.NumberOfCandidates * 2 % 7);
      // The three highlight patterns give each candidate a different combination. The first is
      // green and yellow, the third green and red, the fourth yellow only.
      rec.GreenHighlight = w.NumberOfCandidates % 2 == 0;
      rec.YellowHighlight = w.NumberOfCandidates % 3 == 0;
      rec.RedHighlight = w.NumberOfCandidates == 2;
      ++w.NumberOfCandidates;
    }
    for (const std::string& m : scene.ways)
      w.UnCandidateArray[w.NumberOfUnCandidates++] = MakeUnMove(before, Coordinate(before, m));
    ASSERT_EQ(BoardAfterMove(before, Coordinate(before, scene.ways[0])), board);
    book.UpdateEverything(w);

    for (const auto& [twinName, twinFen] : Twins(scene.fen)) {
      SCOPED_TRACE(twinName + ": " + twinFen);
      const ChessBoardType twin = Fen(twinFen);
      // A twin must produce the same key, or the read below would hit a different row.
      ASSERT_EQ(BoardKey(twin), BoardKey(board));
      const bool reversed = twin.WhiteOnMove != board.WhiteOnMove;
      TPositionInformation r;
      r.Board = twin;
      book.FillInEverything(r);
      EXPECT_EQ(r.StaticInformantRate, reversed ? Flipped(kWhiteAd) : kWhiteAd);
      EXPECT_EQ(r.BacksolvedInformantRate, reversed ? Flipped(kBlackBetter) : kBlackBetter);
      // Read from the other side to move, rates come back mirrored and the assessment negated: 123
      // becomes -123.
      EXPECT_EQ(r.NumericAssessment, reversed ? -123 : 123);
      EXPECT_EQ(r.Certainty, 2);
      EXPECT_EQ(r.TotalVariationsInTree, 7);
      EXPECT_EQ(r.OpeningCode, "C42");
      EXPECT_EQ(r.fComments, w.fComments);
      EXPECT_EQ(r.fScriptCommands, w.fScriptCommands);
      ASSERT_EQ(r.NumberOfCandidates, w.NumberOfCandidates);
      TChessParser parser;
      parser.SetBoard(twin);
      for (int i = 0; i < r.NumberOfCandidates; ++i) {
        const TCandidateRecord& a = w.CandidateArray[i];
        const TCandidateRecord& b = r.CandidateArray[i];
        // The twin's move is legal there and leads to the twin of the successor.
        EXPECT_FALSE(parser.NotationFor(b.Move).empty()) << i;
        EXPECT_EQ(BoardKey(BoardAfterMove(twin, b.Move)), BoardKey(BoardAfterMove(board, a.Move)))
            << i;
        EXPECT_EQ(b.Move.Diacritic, a.Move.Diacritic);
        EXPECT_EQ(b.GreenHighlight, a.GreenHighlight);
        EXPECT_EQ(b.YellowHighlight, a.YellowHighlight);
        EXPECT_EQ(b.RedHighlight, a.RedHighlight);
        // Per-candidate rate and assessment are not stored in the record, so they read back as the
        // "none" values.
        EXPECT_EQ(b.Rate, kNoRate);
        EXPECT_EQ(b.NumericAssessment, kNoNumericAssessment);
      }
      // The candidates alone read the same.
      TCandidateArray alone;
      // -1 is a sentinel that the call must overwrite with the real count.
      int count = -1;
      ASSERT_TRUE(book.GetCandidatesForThisBoard(twin, count, alone));
      ASSERT_EQ(count, r.NumberOfCandidates);
      for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(MovesAreEqual(alone[i].Move, r.CandidateArray[i].Move)) << i;
        EXPECT_EQ(alone[i].Move.Diacritic, r.CandidateArray[i].Move.Diacritic) << i;
        EXPECT_EQ(alone[i].GreenHighlight, r.CandidateArray[i].GreenHighlight) << i;
        EXPECT_EQ(alone[i].YellowHighlight, r.CandidateArray[i].YellowHighlight) << i;
        EXPECT_EQ(alone[i].RedHighlight, r.CandidateArray[i].RedHighlight) << i;
      }
      ASSERT_EQ(r.NumberOfUnCandidates, w.NumberOfUnCandidates);
      for (int i = 0; i < r.NumberOfUnCandidates; ++i) {
        // Taking the move back from the twin gives the twin of the predecessor.
        EXPECT_EQ(BoardKey(ApplyUnMove(twin, r.UnCandidateArray[i])),
                  BoardKey(ApplyUnMove(board, w.UnCandidateArray[i])))
            << i;
        // Each take-back move is made by the side that is not to move in the twin.
        EXPECT_EQ(r.UnCandidateArray[i].WhiteOnMove, !twin.WhiteOnMove);
      }
    }
  }
  // One row per scene: reading the twins added no rows.
  EXPECT_EQ(book.NumberOfPositions(), int64_t(Scenes().size()));
}

TEST_F(PositionRecords, StoredTextForms) {
  // e2-e4 with "!" and a green mark from a White-to-move position that is not mirrored.
  TPositionInformation w;
  w.Board = InitialBoard();
  auto add = [&](const std::string& move, DiacriticType d, bool g, bool y, bool r) {
    TCandidateRecord& c = w.CandidateArray[w.NumberOfCandidates++];
    c.Move = Coordinate(w.Board, move);
    c.Move.Diacritic = d;
    c.GreenHighlight = g;
    c.YellowHighlight = y;
    c.RedHighlight = r;
  };
  // Three candidates with different diacritics and highlight combinations, in a position with
  // White to move and no mirroring, so the stored text is the plain form.
  add("e2e4", 2, true, false, false);
  add("d2d4", 1, true, true, true);
  add("g1f3", 1, false, false, false);
  book.UpdateEverything(w);
  auto column = [&](const std::string& name, const ChessBoardType& b) {
    sql::Connection c(path, sql::OpenMode::kReadOnly);
    sql::Statement s = c.Prepare("SELECT " + name + " FROM tMainPosition WHERE fboard = :k");
    s.Bind(":k", BoardKey(b));
    return s.Step() ? s.Text(0) : "<none>";
  };
  // Candidate texts are stored one after another with "~" between them, the separator the
  // damaged-row cases also use.
  EXPECT_EQ(column("fcandidate_moves", w.Board), "/C!#}1~.B!\"}123~':!\"}");

  // Black to move: rates flipped, assessment negated, squares rank-mirrored.
  const ChessBoardType afterE4 = BoardAfterMove(InitialBoard(), Coordinate(InitialBoard(), "e2e4"));
  TPositionInformation b;
  b.Board = afterE4;
  b.StaticInformantRate = kWhiteBetter;
  b.BacksolvedInformantRate = kBlackAd;
  b.NumericAssessment = 40;
  b.CandidateArray[0].Move = Coordinate(afterE4, "c7c5");
  b.NumberOfCandidates = 1;
  b.UnCandidateArray[0] = MakeUnMove(InitialBoard(), Coordinate(InitialBoard(), "e2e4"));
  b.NumberOfUnCandidates = 1;
  book.UpdateEverything(b, nullptr);
  // Written with Black to move, so the stored rates and assessment are those of the
  // colour-reversed position.
  EXPECT_EQ(column("fstatic_informant_rate||','||fbacksolved_informant_rate||','||"
                   "fnumeric_assessment",
                   afterE4),
            "7,2,-40");
  // c7-c5 is stored as c2-c4: 12 and 32 plus 33.
  EXPECT_EQ(column("fcandidate_moves", afterE4), "-A!\"}");
  // e2-e4 leading in is stored as e7-e5 by a black pawn (7) with Black to
  // move before it; blanks for the unused squares.
  EXPECT_EQ(column("funcandidate_moves", afterE4), "aM  (!!!!yyyyn");
  EXPECT_EQ(column("fcomments", afterE4), "");
}

TEST(RecordHelpers, ContainmentIgnoresSymbolsButNotTakeBackDetails) {
  TCandidateArray candidates{};
  // Two candidates count. The third entry lies beyond the count of 2, so it must not be found even
  // where it matches.
  candidates[0].Move = {14, 34, 0, 2};
  candidates[1].Move = {61, 70, kBlackQueen, 1};
  candidates[2].Move = {6, 25, 0, 1};  // beyond the count
  const struct {
    ChessMoveType move;
    bool found;
  } moves[] = {{{14, 34, 0, 1}, true},           {{14, 34, 0, 7}, true},
               {{61, 70, kWhiteQueen, 1}, true}, {{61, 70, kBlackKnight, 1}, false},
               {{6, 25, 0, 1}, false},           {{14, 24, 0, 1}, false}};
  for (const auto& m : moves)
    EXPECT_EQ(CandidatesContainMove(m.move, 2, candidates), m.found)
        << int(m.move.FromSquare) << "-" << int(m.move.ToSquare);
  // With a count of 0 nothing is found.
  EXPECT_FALSE(CandidatesContainMove({14, 34, 0, 1}, 0, candidates));
  // A move stored twice is found at its first place.
  candidates[2].Move = {14, 34, 0, 5};
  // With the duplicate at index 2, FindCandidate still returns the first match, 0. Absent moves
  // and a negative count both give -1.
  EXPECT_EQ(FindCandidate({14, 34, 0, 1}, 3, candidates), 0);
  EXPECT_EQ(FindCandidate({6, 25, 0, 1}, 3, candidates), -1);
  EXPECT_EQ(FindCandidate({61, 70, kBlackQueen, 1}, 2, candidates), 1);
  EXPECT_EQ(FindCandidate({14, 34, 0, 1}, -1, candidates), -1);

  TUnCandidateArray unCandidates{};
  const TUnMove e4 = MakeUnMove(InitialBoard(), {14, 34, 0, 1});
  unCandidates[0] = e4;
  EXPECT_TRUE(UnCandidatesContainUnMove(e4, 1, unCandidates));
  TUnMove other = e4;
  other.WhiteCanCastleKingside = false;  // every byte counts
  EXPECT_FALSE(UnCandidatesContainUnMove(other, 1, unCandidates));
  EXPECT_FALSE(UnCandidatesContainUnMove(e4, 0, unCandidates));
}

// A position and its colour-reversed twin share one row. Reading through the twin mirrors the
// rate, so kWhiteAd comes back as kBlackAd.
TEST_F(PositionRecords, TwinsShareOneRow) {
  const ChessBoardType afterE4 = Fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  const ChessBoardType twin = Fen("rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  TPositionInformation w;
  w.Board = afterE4;
  w.StaticInformantRate = kWhiteAd;
  w.BacksolvedInformantRate = kWhiteAd;
  book.UpdateEverything(w);
  EXPECT_TRUE(book.BoardExists(twin));
  InformantRateType rate = kEqual;
  int assessment = 77;
  std::uint16_t variations = 9;
  EXPECT_TRUE(book.GetBacksolveInformationForThisBoard(twin, rate, assessment, variations));
  EXPECT_EQ(rate, kBlackAd);
  EXPECT_EQ(assessment, kNoNumericAssessment);
  // The record was written without setting a variation count, yet reads back 1.
  EXPECT_EQ(variations, 1);

  // Mirrored twins: no castling for the side not to move, king on the queen's wing.
  w.Board = Fen("4k3/8/8/8/8/8/3P4/3K4 w - -");
  book.UpdateEverything(w);
  EXPECT_TRUE(book.BoardExists(Fen("3k4/8/8/8/8/8/4P3/4K3 w - -")));
  // This board differs from the stored one in material, so it is not a twin and no row is found.
  EXPECT_FALSE(book.BoardExists(Fen("r3k3/8/8/8/8/8/4P3/4K3 w q -")));
  EXPECT_EQ(book.NumberOfPositions(), 2);

  TCandidateArray candidates;
  // The count starts at 5 and must be reset to 0 when the board is absent.
  int count = 5;
  EXPECT_FALSE(
      book.GetCandidatesForThisBoard(Fen("4k3/8/8/8/8/8/8/R3K3 w - -"), count, candidates));
  EXPECT_EQ(count, 0);

  // A position not in the ebook: false, no rate, 0 variations, assessment untouched.
  EXPECT_FALSE(book.GetBacksolveInformationForThisBoard(Fen("4k3/8/8/8/8/8/8/R3K3 w - -"), rate,
                                                        assessment, variations));
  EXPECT_EQ(rate, kNoRate);
  EXPECT_EQ(variations, 0);
  EXPECT_EQ(assessment, kNoNumericAssessment);
}

// Writing a position that has a row rewrites that whole row in place: every
// column takes the new value (also back to empty), the row keeps its rowid.
TEST_F(PositionRecords, RewritingARowReplacesEveryColumnInPlace) {
  const ChessBoardType afterE4 = Fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  const ChessBoardType twin = Fen("rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  TPositionInformation first;
  first.Board = InitialBoard();
  // The initial board is written first, so the after-e4 row written next has the highest rowid.
  book.UpdateEverything(first);
  first.Board = afterE4;
  first.StaticInformantRate = kWhiteAd;
  first.BacksolvedInformantRate = kUnclear;
  first.TotalVariationsInTree = 12;
  first.NumericAssessment = 35;
  first.Certainty = 4;
  first.OpeningCode = "B00";
  first.fComments = {"one", "two"};
  first.fScriptCommands = {"script"};
  first.NumberOfCandidates = 2;
  first.CandidateArray[0].Move = Coordinate(afterE4, "e7e5");
  first.CandidateArray[1].Move = Coordinate(afterE4, "c7c5");
  first.NumberOfUnCandidates = 1;
  first.UnCandidateArray[0] = MakeUnMove(InitialBoard(), Coordinate(InitialBoard(), "e2e4"));
  book.UpdateEverything(first);
  // Taken as max(rowid) because the after-e4 row was the last one inserted.
  const std::int64_t rowid = RawInt(path, "SELECT max(rowid) FROM tMainPosition");

  TPositionInformation second;
  second.Board = twin;  // the same row, seen colour-reversed
  second.StaticInformantRate = kEqual;
  second.BacksolvedInformantRate = kEqual;
  second.NumberOfCandidates = 1;
  second.CandidateArray[0].Move = Coordinate(twin, "g1f3");
  book.UpdateEverything(second);
  // Still two rows: writing through the twin found the existing row instead of adding one.
  EXPECT_EQ(book.NumberOfPositions(), 2);
  {
    sql::Connection raw(path, sql::OpenMode::kReadOnly);
    sql::Statement s = raw.Prepare("SELECT rowid FROM tMainPosition WHERE fboard = :fboard");
    s.Bind(":fboard", BoardKey(twin));
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Int(0), rowid);
  }

  TPositionInformation read;
  read.Board = twin;
  book.FillInEverything(read);
  EXPECT_EQ(read.StaticInformantRate, kEqual);
  EXPECT_EQ(read.BacksolvedInformantRate, kEqual);
  // The earlier 12 variations, certainty 4, assessment, code, comments, scripts and take-backs are
  // all replaced by the second write's defaults, not merged with them.
  EXPECT_EQ(read.TotalVariationsInTree, 1);
  EXPECT_EQ(read.NumericAssessment, kNoNumericAssessment);
  EXPECT_EQ(read.Certainty, 0);
  EXPECT_EQ(read.OpeningCode, "");
  EXPECT_TRUE(read.fComments.empty());
  EXPECT_TRUE(read.fScriptCommands.empty());
  ASSERT_EQ(read.NumberOfCandidates, 1);
  EXPECT_TRUE(MovesAreEqual(read.CandidateArray[0].Move, Coordinate(twin, "g1f3")));
  EXPECT_EQ(read.NumberOfUnCandidates, 0);
}

// With no row found, only the counts, variation total, assessment, script commands and memo lines
// are reset. Rates, certainty and opening code keep the caller's values.
TEST_F(PositionRecords, ReadingAMissingPositionResetsOnlyTheCounts) {
  TPositionInformation r;
  r.Board = InitialBoard();
  r.StaticInformantRate = kUnclear;
  r.BacksolvedInformantRate = kEqual;
  r.Certainty = 3;
  r.OpeningCode = "A00";
  r.NumberOfCandidates = 5;
  r.NumberOfUnCandidates = 2;
  r.NumericAssessment = 50;
  r.fScriptCommands = {"DR11"};
  std::vector<std::string> memo = {"old"};
  book.FillInEverything(r, &memo);
  EXPECT_EQ(r.NumberOfCandidates, 0);
  EXPECT_EQ(r.NumberOfUnCandidates, 0);
  EXPECT_EQ(r.TotalVariationsInTree, 0);
  EXPECT_EQ(r.NumericAssessment, kNoNumericAssessment);
  EXPECT_TRUE(r.fScriptCommands.empty());
  EXPECT_TRUE(memo.empty());
  EXPECT_EQ(r.StaticInformantRate, kUnclear);
  EXPECT_EQ(r.BacksolvedInformantRate, kEqual);
  EXPECT_EQ(r.Certainty, 3);
  EXPECT_EQ(r.OpeningCode, "A00");
}

// Assessments are clamped to plus or minus 32767 on writing, while -32768 passes through. With
// Black to move the stored value is negated: 40000 clamps to 32767 and is stored as -32767. -32768
// stays -32768 both ways, since its negation does not fit.
TEST_F(PositionRecords, AssessmentIsClampedAndCountsSaturate) {
  const ChessBoardType white = InitialBoard();
  const ChessBoardType black = Fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  const struct {
    int written;
    bool blackToMove;
    int stored;
    int read;
  } cases[] = {
      {40000, false, 32767, 32767},    {-40000, false, -32767, -32767},
      {32767, false, 32767, 32767},    {-32767, false, -32767, -32767},
      {-32768, false, -32768, -32768}, {0, false, 0, 0},
      {40000, true, -32767, 32767},    {-32768, true, -32768, -32768},
      {-32767, true, 32767, -32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.written) + (c.blackToMove ? " black" : " white"));
    TPositionInformation w;
    w.Board = c.blackToMove ? black : white;
    w.NumericAssessment = c.written;
    book.UpdateEverything(w);
    sql::Connection raw(path, sql::OpenMode::kReadOnly);
    sql::Statement s =
        raw.Prepare("SELECT fnumeric_assessment FROM tMainPosition WHERE fboard = :k");
    s.Bind(":k", BoardKey(w.Board));
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Int(0), c.stored);
    TPositionInformation r;
    r.Board = w.Board;
    book.FillInEverything(r);
    EXPECT_EQ(r.NumericAssessment, c.read);
  }
  // Values written by other programs are clamped and saturated on reading too.
  RawExecute(path,
             "UPDATE tMainPosition SET fnumeric_assessment = 40000, "
             "ftotal_variations_in_tree = 70000");
  TPositionInformation r;
  r.Board = white;
  book.FillInEverything(r);
  EXPECT_EQ(r.NumericAssessment, 32767);
  EXPECT_EQ(r.TotalVariationsInTree, 65535);
  // A negative variation count reads as 0.
  RawExecute(path, "UPDATE tMainPosition SET ftotal_variations_in_tree = -5");
  book.FillInEverything(r);
  EXPECT_EQ(r.TotalVariationsInTree, 0);
  // AddVariations saturates: 65000 + 1000 would be 66000 and gives 65535.
  EXPECT_EQ(AddVariations(65000, 1000), 65535);
  EXPECT_EQ(AddVariations(100, 23), 123);
}

TEST_F(PositionRecords, EnPassantNoneStaysNoneInEveryFrame) {
  // The earlier position had no en passant square: 0 must not become a square.
  for (const std::string fen : {"8/8/3k4/8/8/8/1R6/2K5 w - -", "8/8/3k4/8/8/8/1R6/2K5 b - -",
                                "4k3/8/8/8/8/8/8/R3K3 b - -"}) {
    SCOPED_TRACE(fen);
    const ChessBoardType board = Fen(fen);
    TPositionInformation w;
    w.Board = board;
    TUnMove u;
    u.FromSquare = 10;
    u.ToSquare = 11;
    u.FromSquarePiece = board.WhiteOnMove ? kBlackRook : kWhiteRook;
    u.WhiteOnMove = !board.WhiteOnMove;
    u.EnPassantSquare = 0;
    w.UnCandidateArray[0] = u;
    w.NumberOfUnCandidates = 1;
    book.UpdateEverything(w);
    sql::Connection raw(path, sql::OpenMode::kReadOnly);
    sql::Statement s =
        raw.Prepare("SELECT funcandidate_moves FROM tMainPosition WHERE fboard = :k");
    s.Bind(":k", BoardKey(board));
    ASSERT_TRUE(s.Step());
    // This is the character the damaged-row case alters to put an en passant square off the board.
    // Here it must hold the same mark in every frame.
    EXPECT_EQ(s.Text(0).substr(8, 1), "!");
    TPositionInformation r;
    r.Board = board;
    book.FillInEverything(r);
    ASSERT_EQ(r.NumberOfUnCandidates, 1);
    // The whole take-back record, including the zero en passant square, must come back equal.
    EXPECT_EQ(r.UnCandidateArray[0], u);
  }
}

TEST_F(PositionRecords, DamagedRowsRaiseDatabaseProblems) {
  // A well-formed take-back text, used as the building block for the take-back cases below.
  const std::string ok = "UC  (!!!!yyyyn";
  const struct {
    const char* what;
    std::string candidates;
    std::string unCandidates;
    int rate;
    std::string error;
  } cases[] = {
      {"31 candidates",
       [] {
         std::string s;
         for (int i = 0; i < 31; ++i) s += std::string(i ? "~" : "") + "/C!\"}";
         return s;
       }(),
       "", 3,
       "TBook45.FillInEverything() found 31 candidates, more than 30. The database is damaged."},
      {"missing delimiter", "/C!\"1", "", 3,
       "TBook45.FillInEverything() is missing a delimiter in the candidate field."},
      {"short snippet", "/C}", "", 3,
       "TBook45.FillInEverything() is missing a delimiter in the candidate field."},
      {"empty snippet", "/C!\"}~", "", 3,
       "TBook45.FillInEverything() is missing a delimiter in the candidate field."},
      {"bad colour code", "/C!\"}14", "", 3,
       "TBook45.FillInEverything() has an invalid color code."},
      {"square off the board", "=C!\"}", "", 3,
       "TBook45.FillInEverything() has an invalid candidate move. The database is damaged."},
      {"square far off",
       "\x7f"
       "C!\"}",
       "", 3, "TBook45.FillInEverything() has an invalid candidate move. The database is damaged."},
      {"promotion to a king", "/C'\"}", "", 3,
       "TBook45.FillInEverything() has an invalid candidate move. The database is damaged."},
      {"diacritic 0", "/C!!}", "", 3,
       "TBook45.FillInEverything() has an invalid candidate move. The database is damaged."},
      {"diacritic 8", "/C!)}", "", 3,
       "TBook45.FillInEverything() has an invalid candidate move. The database is damaged."},
      {"31 uncandidates", "",
       [&] {
         std::string s;
         for (int i = 0; i < 31; ++i) s += (i ? "~" : "") + ok;
         return s;
       }(),
       3,
       "TBook45.FillInEverything() found 31 uncandidates, more than 30. The database is damaged."},
      {"uncandidate text length", "", ok + "~", 3,
       "UpdateEverything() theUnCandidateMovesString length is wrong."},
      {"uncandidate snippet length", "", ok.substr(0, 13) + "~~" + ok, 3,
       "FillInEverything() - theCandidateSnippet is the wrong length."},
      {"uncandidate piece 13", "", "UC  .!!!!yyyyn", 3,
       "TBook45.FillInEverything() has an invalid uncandidate. The database is damaged."},
      {"uncandidate flag", "", "UC  (!!!!yyyyx", 3,
       "TBook45.FillInEverything() has an invalid uncandidate. The database is damaged."},
      {"uncandidate en passant off the board", "", "UC  (!!!=yyyyn", 3,
       "TBook45.FillInEverything() has an invalid uncandidate. The database is damaged."},
      {"rate 11", "", "", 11,
       "TBook45.FillInEverything() has an invalid informant rate (11). The database is damaged."},
      {"rate -1", "", "", -1,
       "TBook45.FillInEverything() has an invalid informant rate (-1). The database is damaged."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty table and one raw row for the initial board, with the
    // backsolved rate fixed at 3 and the case's own rate and texts.
    RawExecute(path, "DELETE FROM tMainPosition");
    sql::Connection raw(path, sql::OpenMode::kReadWrite);
    raw.Prepare(
           "INSERT INTO tMainPosition (fboard, fstatic_informant_rate, "
           "fbacksolved_informant_rate, fcandidate_moves, funcandidate_moves) VALUES (:k, :r, "
           "3, :c, :u)")
        .Bind(":k", BoardKey(InitialBoard()))
        .Bind(":r", c.rate)
        .Bind(":c", c.candidates)
        .Bind(":u", c.unCandidates)
        .Run();
    TPositionInformation r;
    r.Board = InitialBoard();
    try {
      book.FillInEverything(r);
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseProblem& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    // A failed read leaves both counts at zero, not at a partly filled state.
    EXPECT_EQ(r.NumberOfCandidates, 0);
    EXPECT_EQ(r.NumberOfUnCandidates, 0);
  }
}

TEST_F(PositionRecords, ImpossibleRowCountsAreAssertions) {
  // The store is closed while the table is rebuilt without a key constraint, so two rows can share
  // one board key.
  book.CloseDatabase();
  RawExecute(path, "DROP TABLE tMainPosition");
  RawExecute(path,
             "CREATE TABLE tMainPosition (fboard CHAR(70), fstatic_informant_rate INT, "
             "fbacksolved_informant_rate INT, ftotal_variations_in_tree INT, fnumeric_assessment "
             "INT, fcertainty INT, fopening_code CHAR(9), fcomments TEXT, fscript_commands TEXT, "
             "fcandidate_moves TEXT, funcandidate_moves TEXT)");
  for (int i = 0; i < 2; ++i) {
    sql::Connection raw(path, sql::OpenMode::kReadWrite);
    raw.Prepare(
           "INSERT INTO tMainPosition (fboard, fstatic_informant_rate, "
           "fbacksolved_informant_rate) VALUES (:k, 9, 9)")
        .Bind(":k", BoardKey(InitialBoard()))
        .Run();
  }
  book.OpenDatabase(path);
  TPositionInformation r;
  r.Board = InitialBoard();
  const std::vector<std::pair<std::string, std::function<void()>>> ops = {
      {"BoardExists", [&] { book.BoardExists(InitialBoard()); }},
      {"FillInEverything", [&] { book.FillInEverything(r); }},
      {"GetCandidatesForThisBoard",
       [&] {
         int count = 0;
         book.GetCandidatesForThisBoard(InitialBoard(), count, r.CandidateArray);
       }},
  };
  for (const auto& [name, op] : ops) {
    try {
      op();
      ADD_FAILURE() << name;
    } catch (const EAssertionFailed& e) {
      // Each reader that expects at most one row reports the count it found, and names the unit
      // Book45.
      EXPECT_EQ(e.Message(), name + "() has an invalid RecordCount of 2");
      EXPECT_EQ(e.Unit(), "Book45");
    }
  }
}

// With the stored read-only flag set, exactly the five listed writes refuse. The rows written
// before the flag keep their values, and the other writers still work.
TEST_F(PositionRecords, ReadOnlyRuleOnExactlyTheWritingOperations) {
  const ChessBoardType board = InitialBoard();
  TPositionInformation info;
  info.Board = board;
  book.UpdateEverything(info);
  book.AddBoardTag(board, 1);
  book.SetThisBoardsTrainingSuccessTo(board, 2);
  book.UpdateBoardName(board, "Start");
  book.SaveBookmark(board, {Coordinate(board, "e2e4")});
  book.SetReadOnly(true);

  const std::vector<std::pair<std::string, std::function<void()>>> refused = {
      {"UpdateEverything", [&] { book.UpdateEverything(info); }},
      {"UpdateBoardName", [&] { book.UpdateBoardName(board, "Other"); }},
      {"AddBoardTag", [&] { book.AddBoardTag(board, 5); }},
      {"SetThisBoardsTrainingSuccessTo", [&] { book.SetThisBoardsTrainingSuccessTo(board, 9); }},
      {"SetThisBoardsTrainingSuccessTo", [&] { book.AddOneTrainingSuccessToBoard(board); }},
  };
  for (const auto& [name, op] : refused) {
    SCOPED_TRACE(name);
    try {
      op();
      ADD_FAILURE() << "written";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message(), name + "() Ebook was opened \"Read Only\"");
    }
  }
  EXPECT_EQ(RawText(path, "SELECT fboard_name FROM tBoardName"), "Start");
  EXPECT_EQ(RawInt(path, "SELECT ftag_number FROM tBoardTag"), 1);
  EXPECT_EQ(RawInt(path, "SELECT ftraining_successes FROM tTraining"), 2);

  // The other writers do not check the flag.
  EXPECT_TRUE(book.DeleteBoardTag(board));
  EXPECT_TRUE(book.DeleteBoardName("Start"));
  EXPECT_TRUE(book.TrainingDeleteBoard(board));
  book.ResetTraining();
  book.DeleteBookmark();
  book.AddBookmarkPosition(board);
  book.DeleteAllBoardTags();
  book.DeleteAllBoardNames();
  ChessBoardType read;
  // The bookmark re-added just before can still be read back.
  EXPECT_TRUE(book.ReadBookmarkPosition(read));
}

TEST_F(PositionRecords, KeylineInformationFromAReferenceEbook) {
  const struct {
    std::vector<std::string> comment;
    const char* code;
    const char* description;
  } cases[] = {
      {{"B20 Sicilian Defence", "more"}, "B20", "Sicilian Defence"},
      {{"E99   King's Indian"}, "E99", "King's Indian"},
      {{"A00"}, "A00", ""},
      {{"F10 Not a code"}, "", ""},
      {{"b20 lower case"}, "", ""},
      {{"B2x letters"}, "", ""},
      {{"  "}, "", ""},
      {{}, "", ""},
  };
  const ChessBoardType board = Fen("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
  for (const auto& c : cases) {
    TPositionInformation w;
    w.Board = board;
    w.fComments = c.comment;
    book.UpdateEverything(w);
    // The writing store is closed before a separate read-only store opens the same file, and
    // reopened at the end of each pass.
    book.CloseDatabase();
    {
      ScriptedPrompts quiet;
      TBook45 reference(quiet);
      reference.OpenDatabaseReadOnly(path);
      std::string code = "x", description = "y";
      reference.GetKeylineInformation(board, code, description);
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(description, c.description);
      // Looking up a board not in the ebook overwrites both outputs with empty text.
      reference.GetKeylineInformation(InitialBoard(), code, description);
      EXPECT_EQ(code + description, "");
      EXPECT_TRUE(reference.GetReadOnly());
      EXPECT_THROW(reference.UpdateEverything(w), EAssertionFailed);
    }
    book.OpenDatabase(path);
  }
}

// ---- batch mode ----

class BatchMode : public PositionRecords {
 protected:
  // Each i gives a distinct square number: 0 gives 10, 7 gives 17, 8 gives 20 and 24 gives 40.
  TPositionInformation Position(int i) {
    // Distinct positions: a white rook walking over empty squares.
    TPositionInformation info;
    info.Board = Fen("4k3/8/8/8/8/8/8/4K3 w - -");
    SetPiece(info.Board, (i / 8) * 10 + i % 8 + 10, kWhiteRook);
    return info;
  }
  // Counts through a separate connection, so only committed rows are seen, never the batch's
  // pending writes.
  std::int64_t Committed() { return RawInt(path, "SELECT count(*) FROM tMainPosition"); }
};

TEST_F(BatchMode, CommitsOnlyWhenAskedAndCountsPendingWrites) {
  TBook45Batch batch(book);
  std::vector<std::int64_t> pending, seen;
  for (int i = 0; i < 7; ++i) {
    book.UpdateEverything(Position(i));
    pending.push_back(batch.PendingWrites());
    seen.push_back(Committed());
    if (i == 2) EXPECT_TRUE(batch.Commit());
  }
  // The pending count restarts at 1 after the commit at the third write. The committed count stays
  // 0 until that commit and then 3, and End commits the other four for 7 in all.
  EXPECT_EQ(pending, (std::vector<std::int64_t>{1, 2, 3, 1, 2, 3, 4}));
  EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 0, 0, 3, 3, 3, 3}));
  EXPECT_TRUE(batch.Active());
  EXPECT_TRUE(batch.End());
  EXPECT_FALSE(batch.Active());
  EXPECT_FALSE(book.InBatch());
  EXPECT_EQ(Committed(), 7);
  EXPECT_FALSE(book.Connection().InTransaction());
}

TEST_F(BatchMode, WritesBeforeAFailedStatementStayAndTheBatchGoesOn) {
  RawExecute(path,
             "CREATE TRIGGER refuse BEFORE INSERT ON tMainPosition WHEN NEW.fcertainty = 99 "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // RAISE(ABORT) undoes only the failing statement, so the two earlier writes stay pending. The
  // batch goes on and End commits 0, 1 and 3.
  TBook45Batch batch(book);
  book.UpdateEverything(Position(0));
  book.UpdateEverything(Position(1));
  TPositionInformation bad = Position(2);
  bad.Certainty = 99;
  prompts.Expect("message", "refused");
  EXPECT_THROW(book.UpdateEverything(bad), sql::SqliteError);
  book.UpdateEverything(Position(3));
  EXPECT_EQ(Committed(), 0);
  EXPECT_TRUE(batch.End());
  EXPECT_EQ(Committed(), 3);
}

// A statement that makes SQLite undo the whole transaction loses the
// pending writes; the commit after it says so, and the batch goes on.
TEST_F(BatchMode, ACommitAfterAnUndoneTransactionSaysNothingWasStored) {
  RawExecute(path,
             "CREATE TRIGGER undo BEFORE INSERT ON tMainPosition WHEN NEW.fcertainty = 99 "
             "BEGIN SELECT RAISE(ROLLBACK, 'undone'); END");
  TBook45Batch batch(book);
  book.UpdateEverything(Position(0));
  ASSERT_TRUE(batch.Commit());
  book.UpdateEverything(Position(1));
  TPositionInformation bad = Position(2);
  bad.Certainty = 99;
  prompts.Expect("message", "undone");
  EXPECT_THROW(book.UpdateEverything(bad), sql::SqliteError);
  // The ROLLBACK undid Position(1), so this commit reports false. The later Position(3) is
  // committed by End, giving 2 rows with Position(0).
  EXPECT_FALSE(batch.Commit());
  book.UpdateEverything(Position(3));
  EXPECT_TRUE(batch.End());
  EXPECT_EQ(Committed(), 2);
  EXPECT_TRUE(book.BoardExists(Position(3).Board));
  EXPECT_FALSE(book.BoardExists(Position(1).Board));
}

// A batch runs with settings of its own: the file mapped into memory and
// room for many changed pages before any is written ahead of the commit.
// The connection gets its own settings back when the batch ends, also when
// the ebook closes in the middle.
TEST_F(BatchMode, MemorySettingsLastAsLongAsTheBatch) {
  const auto settings = [&] {
    sql::Connection& c = book.Connection();
    return std::vector<std::int64_t>{c.QueryInt("PRAGMA cache_size"),
                                     c.QueryInt("PRAGMA mmap_size"),
                                     c.QueryInt("PRAGMA cache_spill")};
  };
  const std::vector<std::int64_t> outside = settings();
  {
    TBook45Batch batch(book);
    const std::vector<std::int64_t> inside = settings();
    // Inside a batch the mapped size exceeds 256 MiB, and the pages kept before spilling,
    // multiplied by the page size, exceed 128 MiB.
    EXPECT_GT(inside[1], 256 << 20) << "mapped";
    EXPECT_GT(inside[2] * book.Connection().QueryInt("PRAGMA page_size"), 128 << 20)
        << "changed pages kept";
    for (int i = 0; i < 25; ++i) book.UpdateEverything(Position(i));
    batch.End();
  }
  EXPECT_EQ(Committed(), 25);
  EXPECT_EQ(settings(), outside);
  {
    TBook45Batch batch(book);
    // Closing the ebook ends the batch. After reopening, the connection shows the outside settings
    // again.
    book.CloseDatabase();
    EXPECT_FALSE(batch.Active());
  }
  book.OpenDatabase(path);
  EXPECT_EQ(settings(), outside);
}

// Nothing commits behind the writer's back: a batch left without End(), a
// close in the middle and the store's own destruction all roll back.
TEST_F(BatchMode, LeftWithoutEndItRollsBack) {
  {
    TBook45Batch batch(book);
    book.UpdateEverything(Position(0));
  }
  EXPECT_EQ(Committed(), 0);
  {
    TBook45Batch batch(book);
    book.UpdateEverything(Position(1));
    // Closing during a batch drops its pending write instead of committing it.
    book.CloseDatabase();
    EXPECT_FALSE(book.InBatch());
  }
  EXPECT_EQ(Committed(), 0);
  {
    ScriptedPrompts quiet;
    TBook45 other(quiet);
    other.OpenDatabase(path);
    TBook45Batch batch(other);
    other.UpdateEverything(Position(1));
    other.UpdateBoardName(Position(1).Board, "one");
    other.AddBoardTag(Position(1).Board, 1);
    // This commit keeps Position(1) with its name and tag. The later Position(2) is undone when
    // the batch is left without End.
    ASSERT_TRUE(batch.Commit());
    other.UpdateEverything(Position(2));
    // A second batch on the same store while one is active is refused.
    EXPECT_THROW(TBook45Batch{other}, EAssertionFailed) << "batches do not nest";
  }
  EXPECT_EQ(Committed(), 1);
  EXPECT_EQ(RawInt(path, "SELECT count(*) FROM tBoardName"), 1);
  EXPECT_EQ(RawInt(path, "SELECT count(*) FROM tBoardTag"), 1);
}

// ---- transactions ----

using Transactions = BatchMode;  // the same numbered positions

// Transactions nest. An inner commit reaches the file only when the outermost transaction commits,
// and leaving any level without committing undoes the writes made at that level.
TEST_F(Transactions, WritesAreKeptTogetherOrNotAtAll) {
  {
    TBook45Transaction outer(book);
    book.UpdateEverything(Position(0));
    {
      TBook45Transaction inner(book);
      book.UpdateEverything(Position(1));
      inner.Commit();
    }
    EXPECT_EQ(Committed(), 0);
  }  // left without Commit: the inner commit goes too
  EXPECT_EQ(Committed(), 0);
  {
    TBook45Transaction outer(book);
    book.UpdateEverything(Position(2));
    {
      TBook45Transaction inner(book);
      book.UpdateEverything(Position(3));
    }  // only the inner scope's write goes
    outer.Commit();
  }
  EXPECT_EQ(Committed(), 1);
  EXPECT_TRUE(book.BoardExists(Position(2).Board));
  EXPECT_FALSE(book.Connection().InTransaction());

  {
    TBook45Batch batch(book);
    // A transaction cannot start while a batch is active.
    EXPECT_THROW(TBook45Transaction{book}, EAssertionFailed);
  }
  book.CloseDatabase();
  // Starting a transaction on a closed ebook shows a message and raises a SqliteError.
  prompts.Expect("message", "The database is not open.");
  EXPECT_THROW(TBook45Transaction{book}, sql::SqliteError);
}

}  // namespace
}  // namespace tav::test
