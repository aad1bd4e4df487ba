/*
 * Builds, writes, converts and compares ebooks for the legacy conversion tests. BuildRichEbook
 * fills a TBook45 by playing SAN lines through a parser. For each move it stores a candidate on
 * the position before and a reverse move on the position after, then gives every stored position
 * values derived from its sorted index. WriteSetFromEbook and WriteSet turn an ebook or hand-made
 * records into an older file set through the writer. Convert runs TLegacyConversion on such a set.
 * Read, Names and ExpectSameEbooks then open ebooks read-only and check what the conversion
 * stored. Each helper opens its own books with its own prompts, so they share nothing but files.
 */
#include "legacy_test_support.h"

#include <algorithm>
#include <sstream>

#include "core/board_key.h"
#include "core/fen.h"
#include "core/parser.h"
#include "store/record_codec.h"
#include "store/sqlite.h"

namespace tav::legacy::test {

namespace fs = std::filesystem;

namespace {

// Splits on whitespace; empty text gives no words.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A stored board is read in full. A new one starts with one variation in its tree and default
// values otherwise.
TPositionInformation ReadOrNew(TBook45& book, const ChessBoardType& board) {
  TPositionInformation info;
  info.Board = board;
  if (book.BoardExists(board)) {
    book.FillInEverything(info);
  } else {
    info.TotalVariationsInTree = 1;
  }
  return info;
}

// Keys in ascending order, so two books list their positions in the same order and can be compared
// as vectors.
std::vector<std::string> Keys(TBook45& book) {
  std::vector<std::string> keys;
  sql::Statement s = book.Connection().Prepare("SELECT fboard FROM tMainPosition ORDER BY fboard");
  while (s.Step()) keys.push_back(s.Text(0));
  return keys;
}

}  // namespace

TLegacyBoard LegacyFen(const std::string& fen) {
  return LegacyBoardFrom(Fen(fen));
}

void BuildRichEbook(const fs::path& file) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  ASSERT_TRUE(book.CreateDatabase(file.string()));
  book.OpenDatabase(file.string());
  // Every write up to batch.End() belongs to this one batch.
  TBook45Batch batch(book);
  const char* lines[] = {
      "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O",
      "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6",
      "e4 Nf6 e5 d5 exd6 cxd6",
      "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7",
      "d4 Nf6 c4 e6 Nc3 Bb4",
      "e4 e5 Nf3 Nf6 Nxe5 d6",
      "c4 e5 g3 Nf6 Bg2 d5 cxd5 Nxd5",
  };
  // Runs across all lines without reset, so marks keep cycling. For example, counter 5 gives
  // diacritic 6, with green and red set (5 & 1 and 5 & 4 are non-zero) and yellow clear.
  // Diacritics range over 1 to 7.
  int counter = 0;
  for (const char* line : lines) {
    TChessParser parser;
    for (const std::string& san : Words(line)) {
      // The board before the move keys both the candidate and the reverse move.
      const ChessBoardType before = parser.GetBoard();
      parser.SetNotation(san);
      ASSERT_TRUE(parser.NotationIsLegal()) << line << ": " << san;
      ChessMoveType move = parser.GetChessMove();
      move.Diacritic = DiacriticType(1 + counter % 7);
      TPositionInformation from = ReadOrNew(book, before);
      // Lines share openings such as e4 e5. When CandidatesContainMove finds the move, it is not
      // added again, and the position is not rewritten.
      if (!CandidatesContainMove(move, from.NumberOfCandidates, from.CandidateArray)) {
        TCandidateRecord& c = from.CandidateArray[from.NumberOfCandidates++];
        c.Move = move;
        c.GreenHighlight = counter & 1;
        c.YellowHighlight = counter & 2;
        c.RedHighlight = counter & 4;
        book.UpdateEverything(from);
      }
      // The reached position gets the reverse move. It is written even when nothing changed, so
      // every reached board exists in the book.
      parser.MakeMoveNotation();
      TPositionInformation to = ReadOrNew(book, parser.GetBoard());
      const TUnMove unMove = MakeUnMove(before, move);
      if (!UnCandidatesContainUnMove(unMove, to.NumberOfUnCandidates, to.UnCandidateArray)) {
        to.UnCandidateArray[to.NumberOfUnCandidates++] = unMove;
      }
      book.UpdateEverything(to);
      ++counter;
    }
  }
  // A promotion position outside the tree: candidates promote to a queen
  // and to a knight.
  {
    TPositionInformation p = ReadOrNew(book, Fen("8/P5k1/8/8/8/8/6K1/8 w - -"));
    // Slots 0 and 1 are overwritten, and the count is set to 2 whatever ReadOrNew found.
    p.CandidateArray[0].Move = {60, 70, kWhiteQueen, 2};
    p.CandidateArray[1].Move = {60, 70, kWhiteKnight, 5};
    p.NumberOfCandidates = 2;
    book.UpdateEverything(p);
  }
  // Values: every rate on both sides, every certainty, assessments, codes,
  // comments and scripts, spread over the positions.
  const std::vector<std::vector<std::string>> comments = {
      {},
      {"A plain line."},
      {"Caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC 5 \xE2\x80\x93 a dash", "", "{braces} and \\ back"},
      {"\xD0\x96\xD0\xB8\xD0\xB2 \xCE\xB1\xCE\xB2 \xE4\xB8\xAD \xF0\x9F\x98\x80 outside the code "
       "page"},
      {"Tab\there", "Second line"},
  };
  const std::vector<std::vector<std::string>> scripts = {
      {}, {"DR34"}, {"DA1434", "H144", "DX55"}, {"DD00", "H277", "DS0677"}};
  // Values follow the key's index. For example, i = 2 gives static rate 2, backsolved rate 7,
  // certainty 2, assessment 74 - 300 = -226, code "C12", 194 variations, scripts[2] and
  // comments[2]. Index 0 gets no assessment and an empty code.
  int i = 0;
  for (const std::string& key : Keys(book)) {
    TPositionInformation p;
    p.Board = MakeChessBoardFromString(key);
    std::vector<std::string> comment;
    // Reading first keeps each position's candidates and reverse moves. Only the fields set below
    // and the comment are replaced.
    book.FillInEverything(p, &comment);
    p.StaticInformantRate = InformantRateType(i % 11);
    p.BacksolvedInformantRate = InformantRateType((i * 3 + 1) % 11);
    p.Certainty = i % 4;
    p.NumericAssessment = i % 5 == 0 ? kNoNumericAssessment : (i * 37) % 601 - 300;
    p.OpeningCode = i % 3 == 0 ? "" : "C" + std::to_string(10 + i);
    p.TotalVariationsInTree = std::uint16_t((i * 97) % 1000);
    p.fScriptCommands = scripts[std::size_t(i) % scripts.size()];
    comment = comments[std::size_t(i) % comments.size()];
    book.UpdateEverything(p, &comment);
    ++i;
  }
  book.UpdateBoardName(InitialBoard(), "Start");
  book.UpdateBoardName(Fen("r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq -"),
                       "Ruy Lopez \xE2\x80\x93 Morphy");
  book.UpdateBoardName(Fen("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -"),
                       "Sizilianisch, K\xC3\xB6nigsvariante");
  // A name on a position with Black to move, kept as shown.
  book.UpdateBoardName(Fen("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq -"),
                       "Queen's pawn, with a name of 41 characters");
  batch.End();
}

// Keys the encoded record by its legacy board key, so hand-made records sort as the writer
// expects.
TKeyedRecord PositionRecord(const TLegacyPosition& p) {
  return {LegacyBoardKey(p.Board), writer::EncodePositionRecord(p)};
}

TKeyedRecord NameRecord(const TLegacyName& n) {
  return {writer::NameKey(n.Name), writer::EncodeNameRecord(n)};
}

// The warning text is only built when the expectation fails, so front() is reached only when there
// is a warning.
void WriteSetFromEbook(const fs::path& ebook, const fs::path& set2MD, int blocks) {
  std::vector<TKeyedRecord> positions, names;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(writer::ReadCurrentEbook(ebook.string(), positions, names, warnings, error)) << error;
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  ASSERT_TRUE(writer::WriteLegacySet(set2MD, positions, names, blocks, error)) << error;
}

void WriteSet(const fs::path& set2MD, const std::vector<TLegacyPosition>& positions,
              const std::vector<TLegacyName>& names, int blocks) {
  std::vector<TKeyedRecord> p, n;
  for (const TLegacyPosition& x : positions) p.push_back(PositionRecord(x));
  for (const TLegacyName& x : names) n.push_back(NameRecord(x));
  std::string error;
  ASSERT_TRUE(writer::WriteLegacySet(set2MD, p, n, blocks, error)) << error;
}

// Without a progress object the local counter stands in. FakeClock fails the test if the
// conversion sleeps. The database is closed before returning so later readers see the finished
// file.
Conversion Convert(const fs::path& set2MD, const fs::path& newEbook, Prompts& prompts,
                   Progress* progress) {
  Conversion result;
  TBook45 book(prompts);
  EXPECT_TRUE(CreateEbookForConversion(book, newEbook.string()));
  CountingProgress quiet;
  FakeClock clock;
  TLegacyConversion conversion(book, prompts, progress ? *progress : quiet, clock);
  result.opened = conversion.Run(set2MD.string());
  result.report = conversion.Report();
  book.CloseDatabase();
  return result;
}

// `exists` is recorded separately because FillInEverything runs even for a board the book lacks.
Stored Read(const fs::path& ebook, const ChessBoardType& board) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabaseReadOnly(ebook.string());
  Stored s;
  s.info.Board = board;
  s.exists = book.BoardExists(board);
  book.FillInEverything(s.info, &s.comment);
  return s;
}

// Collects every name in the order GetBoardNameAfter yields them, each with the board it names.
std::vector<std::pair<std::string, ChessBoardType>> Names(const fs::path& ebook) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabaseReadOnly(ebook.string());
  std::vector<std::pair<std::string, ChessBoardType>> names;
  std::string name;
  while (book.GetBoardNameAfter(name)) {
    ChessBoardType board;
    EXPECT_TRUE(book.GetBoardForThisName(name, board));
    names.emplace_back(name, board);
  }
  return names;
}

void ExpectSameEbooks(const fs::path& original, const fs::path& converted, int startVariations) {
  ScriptedPrompts prompts;
  TBook45 a(prompts), b(prompts);
  a.OpenDatabaseReadOnly(original.string());
  b.OpenDatabaseReadOnly(converted.string());
  const std::vector<std::string> keys = Keys(a);
  EXPECT_EQ(keys, Keys(b));
  for (const std::string& key : keys) {
    TPositionInformation x, y;
    x.Board = y.Board = MakeChessBoardFromString(key);
    std::vector<std::string> cx, cy;
    a.FillInEverything(x, &cx);
    b.FillInEverything(y, &cy);
    const std::string where = GetEPDString(x.Board);
    // Failures inside the loop name the position by its EPD.
    SCOPED_TRACE(where);
    // A count mismatch ends the comparison, so the element loops never read past either array.
    ASSERT_EQ(x.NumberOfCandidates, y.NumberOfCandidates);
    for (int i = 0; i < x.NumberOfCandidates; ++i) {
      const TCandidateRecord &p = x.CandidateArray[i], &q = y.CandidateArray[i];
      EXPECT_EQ(MoveToUInt32(p.Move), MoveToUInt32(q.Move)) << "candidate " << i;
      EXPECT_EQ(p.GreenHighlight, q.GreenHighlight);
      EXPECT_EQ(p.YellowHighlight, q.YellowHighlight);
      EXPECT_EQ(p.RedHighlight, q.RedHighlight);
    }
    ASSERT_EQ(x.NumberOfUnCandidates, y.NumberOfUnCandidates);
    for (int i = 0; i < x.NumberOfUnCandidates; ++i)
      EXPECT_TRUE(x.UnCandidateArray[i] == y.UnCandidateArray[i]) << "uncandidate " << i;
    EXPECT_EQ(x.StaticInformantRate, y.StaticInformantRate);
    EXPECT_EQ(x.BacksolvedInformantRate, y.BacksolvedInformantRate);
    EXPECT_EQ(x.Certainty, y.Certainty);
    EXPECT_EQ(x.NumericAssessment, y.NumericAssessment);
    EXPECT_EQ(x.OpeningCode, y.OpeningCode);
    EXPECT_EQ(x.fScriptCommands, y.fScriptCommands);
    EXPECT_EQ(cx, cy);
    const bool start = x.Board == InitialBoard();
    // Only the starting position may differ. For example, with 5 variations in the original and
    // startVariations 1, the converted book must hold 6.
    EXPECT_EQ(x.TotalVariationsInTree + (start ? startVariations : 0), y.TotalVariationsInTree);
  }
  EXPECT_EQ(Names(original), Names(converted));
}

}  // namespace tav::legacy::test
