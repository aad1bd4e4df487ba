/*
 * Builds fresh ebooks for the PGN tests and reads back what they hold. Ebook creates and opens a
 * database in its own temporary folder. Import writes PGN text to a file there and hands it to
 * ImportFile, which runs a TPGNImporter over it. Record, Exists and Candidates replay SAN moves
 * with BoardAfter to get a board and then ask the book about it. TreeView walks every position
 * reachable through stored candidates and turns each into a line of text, so two ebooks can be
 * compared as maps.
 */
#include "pgn_test_util.h"

#include <map>
#include <sstream>

#include "core/board_key.h"
#include "core/codes.h"
#include "core/fen.h"
#include "core/parser.h"

namespace tav::pgn::test {

// fPath is built from fDir in the initializer list, which works because fDir is declared before
// fPath; the book is created at that path and then opened for writing.
Ebook::Ebook(const std::string& name) : fPath(fDir / name) {
  fBook = std::make_unique<TBook45>(fPrompts);
  fBook->CreateDatabase(fPath.string());
  fBook->OpenDatabase(fPath.string());
}

Ebook::~Ebook() {
  // The book is released first, while fPrompts and fDir still exist.
  fBook.reset();
}

TPGNImportSummary Ebook::Import(const std::string& pgnText, TPGNImportOptions options,
                                TPGNImportRequest request, Progress* progress,
                                TFENNamingPrompt* naming) {
  // The counter gives each call its own file, so the first call writes import1.pgn and the second
  // import2.pgn without overwriting it.
  auto file = fDir / ("import" + std::to_string(++fFiles) + ".pgn");
  tav::test::WriteFile(file, pgnText);
  return ImportFile(file, options, request, progress, naming);
}

TPGNImportSummary Ebook::ImportFile(const std::filesystem::path& pgn, TPGNImportOptions options,
                                    TPGNImportRequest request, Progress* progress,
                                    TFENNamingPrompt* naming) {
  // Used when the caller passes no progress: its stopAfterReports is 0, so StopRequested stays
  // false and the import is never stopped.
  RecordingProgress quiet;
  TPGNImporter importer(*fBook, fPrompts, progress ? *progress : quiet, naming);
  // Whatever file name the request held is replaced by the file just written.
  request.theFileName = pgn.string();
  importer.SetStartingValues(request, options);
  importer.Execute();
  return importer.Summary();
}

TPGNImportOptions NoHeaderLines() {
  TPGNImportOptions o;
  o.ImportPutGameHeaderInLastPositionComment = false;
  return o;
}

ChessBoardType BoardAfter(const std::string& line, const std::string& fen) {
  // An empty fen starts from the initial board; a FEN that does not parse fails the test, but the
  // moves are still played on the board as it stands.
  ChessBoardType board = InitialBoard();
  if (!fen.empty()) {
    std::string reason;
    EXPECT_TRUE(MakeBoardFromEPD(fen, board, &reason)) << reason;
  }
  TChessParser parser;
  parser.SetBoard(board);
  std::istringstream words(line);
  std::string san;
  // Words are split on whitespace and played in order; an illegal word fails the test and the loop
  // goes on with the next one.
  while (words >> san) {
    EXPECT_TRUE(parser.PlayMove(san)) << "illegal " << san << " in " << line;
  }
  return parser.GetBoard();
}

TPositionInformation Ebook::Record(const std::string& line, const std::string& fen) {
  TPositionInformation info;
  info.Board = BoardAfter(line, fen);
  fBook->FillInEverything(info);
  return info;
}

bool Ebook::Exists(const std::string& line, const std::string& fen) {
  return fBook->BoardExists(BoardAfter(line, fen));
}

namespace {

// NotationFor returns empty text for a move that is not legal on the parser's board, so
// "<illegal>" marks it, still followed by its symbol.
std::string CandidateText(TChessParser& parser, const TCandidateRecord& c) {
  std::string text = parser.NotationFor(c.Move);
  if (text.empty()) text = "<illegal>";
  AppendDiacritic(text, c.Move.Diacritic);
  return text;
}

}  // namespace

// Every candidate comes from the same position, so the parser is set once; the names are joined by
// single spaces, with no space at either end.
std::string Ebook::Candidates(const std::string& line, const std::string& fen) {
  TPositionInformation info = Record(line, fen);
  TChessParser parser;
  parser.SetBoard(info.Board);
  std::string out;
  for (int i = 0; i < info.NumberOfCandidates; ++i) {
    out += (i ? " " : "") + CandidateText(parser, info.CandidateArray[i]);
  }
  return out;
}

// Depth-first walk with an explicit stack, keyed by BoardKey, so a position reached by a
// transposition or a repetition appears once. Example entry: "rate 0 | e4g d4 | Good start".
std::map<std::string, std::string> TreeView(TBook45& book, const ChessBoardType& start) {
  std::map<std::string, std::string> view;
  std::vector<ChessBoardType> todo{start};
  while (!todo.empty()) {
    ChessBoardType board = todo.back();
    todo.pop_back();
    const std::string key = BoardKey(board);
    // A board can be pushed several times before it is visited; only its first visit counts.
    if (view.count(key)) continue;
    TPositionInformation info;
    info.Board = board;
    book.FillInEverything(info);
    // A board with no record is shown as "<missing>" and its candidates are not followed.
    if (!book.BoardExists(board)) {
      view[key] = "<missing>";
      continue;
    }
    TChessParser parser;
    parser.SetBoard(board);
    std::string text = "rate " + std::to_string(info.StaticInformantRate) + " |";
    for (int i = 0; i < info.NumberOfCandidates; ++i) {
      const TCandidateRecord& c = info.CandidateArray[i];
      text += " " + CandidateText(parser, c) + (c.GreenHighlight ? "g" : "") +
              (c.YellowHighlight ? "y" : "") + (c.RedHighlight ? "r" : "");
      todo.push_back(BoardAfterMove(board, c.Move));
    }
    text += " |";
    // Comments are broken into words and joined by single spaces, so their line breaks and spacing
    // do not affect the comparison.
    for (const std::string& line : info.fComments) {
      std::istringstream words(line);
      std::string w;
      while (words >> w) text += " " + w;
    }
    view[key] = text;
  }
  return view;
}

}  // namespace tav::pgn::test
