/*
 * Import opens the PGN file and reads the first game's header and starting board. It then has the
 * reader replay every move into a Listener that writes to the TBook45 inside one TBook45Batch. The
 * Listener keeps one TPositionInformation loaded at a time: each event loads the record of its
 * board, reusing it while the board stays the same, changes it and stores it back at once. A move
 * becomes a new candidate unless it is already there or the array is full; comments, glyphs and
 * rates go onto the matching record. After reading, the last main-line position gets the result's
 * rate, or at least exists.
 */
#include "games/single_game_loader.h"

#include "core/codes.h"
#include "core/errors.h"
#include "core/parser.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_text.h"
#include "store/record_codec.h"

namespace tav::games {
namespace {

// Variations nested deeper than this are read past.
constexpr int kMaxVariationDepth = 12;

// A start past the end gives an empty string and substr shortens a count that runs past the end,
// so a four-character Date yields only a year and an empty month and day.
std::string Part(const std::string& text, std::size_t from, std::size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string();
}

// Any rate other than these three reads as an unknown result.
GameResultType ResultOf(InformantRateType rate) {
  switch (rate) {
    case kWhiteWins:
      return kWhiteWon;
    case kBlackWins:
      return kBlackWon;
    case kEqual:
      return kDraw;
    default:
      return kGameResultUnknown;
  }
}

}  // namespace

TPGNHeader TPGNHeader::FromTags(const pgn::PGNGameHeader& tags) {
  TPGNHeader h;
  h.Event = tags.Event;
  h.Site = tags.Site;
  h.DateYear = Part(tags.Date, 0, 4);
  h.DateMonth = Part(tags.Date, 5, 2);
  h.DateDay = Part(tags.Date, 8, 2);
  h.Round = tags.Round;
  h.WhitePlayerName = tags.White;
  h.BlackPlayerName = tags.Black;
  h.FEN = tags.FEN;
  h.Result = ResultOf(pgn::ResultRate(tags.RawResult));
  return h;
}

std::string BadFENMessage(const pgn::PGNGameHeader& tags) {
  return "There was a problem interpreting the FEN starting position.\rThe game " + tags.White +
         " - " + tags.Black + " (" + tags.Event + ", " + tags.Site + ", " + tags.Date +
         ") was not loaded.";
}

// Writes what the reader finds into the working ebook, record by record.
class TPGNSingleGameLoader::Listener : public pgn::PGNMoveListener {
 public:
  Listener(TBook45& book, Progress& progress, pgn::TPGNGameReader& reader)
      : fBook(book), fProgress(progress), fReader(reader) {}

  void OnMove(const ChessBoardType& before, const ChessMoveType& move, int depth,
              int ply) override {
    if (fIgnoring) return;
    // The reader is allowed kMaxGamePlies + 1 plies, so reaching this extra main-line ply marks
    // the game as cut, and every later event is ignored.
    if (depth == 0 && ply > kMaxGamePlies) {
      // The reader reads one ply past the limit to tell a longer game.
      fCut = true;
      fIgnoring = true;
      return;
    }
    // Stop is polled once per move; after a stop every further event is ignored.
    if (fProgress.StopRequested()) {
      fStopped = fIgnoring = true;
      return;
    }
    if (depth == 0) {
      fMainLinePlies = ply;
      fProgress.Report(fReader.Scanner().Position(), fReader.Scanner().FileSize(), "");
    }
    // Set before the duplicate and full-array checks, so it follows the last move read even when
    // that move was not stored.
    fLastReached = BoardAfterMove(before, move);
    TPositionInformation& info = Load(before);
    // A move already present is not added again, so candidates keep the order they were first read
    // in and the game's own move stays first.
    if (CandidatesContainMove(move, info.NumberOfCandidates, info.CandidateArray)) return;
    if (info.NumberOfCandidates >= kMaxCandidates) return;
    TCandidateRecord& c = info.CandidateArray[info.NumberOfCandidates];
    c = TCandidateRecord{};
    c.Move = move;
    // The symbol is cleared here; OnMoveGlyph sets it when the reader reports one.
    c.Move.Diacritic = kNoDiacritic;
    ++info.NumberOfCandidates;
    Store();
  }

  void OnComment(const ChessBoardType& board, const std::string& rawText) override {
    if (fIgnoring) return;
    const std::vector<std::string> lines = pgn::LayOutComment(pgn::PGNBytesToUtf8(rawText));
    if (lines.empty()) return;
    TPositionInformation& info = Load(board);
    info.fComments.insert(info.fComments.end(), lines.begin(), lines.end());
    Store();
  }

  void OnMoveGlyph(const ChessBoardType& before, const ChessMoveType& move, int nag) override {
    if (fIgnoring) return;
    TPositionInformation& info = Load(before);
    const int index = FindCandidate(move, info.NumberOfCandidates, info.CandidateArray);
    // A glyph for a move not among the candidates, such as one dropped because the array was full,
    // is skipped.
    if (index < 0) return;
    info.CandidateArray[index].Move.Diacritic = DiacriticFromNag(nag);
    Store();
  }

  void OnPositionGlyph(const ChessBoardType& board, int nag) override {
    if (fIgnoring) return;
    Load(board).StaticInformantRate = InformantRateFromNag(nag);
    Store();
  }

  void OnVariationEnd(const ChessBoardType& board) override {
    // The variation's last position must exist in the ebook.
    if (!fIgnoring) EnsureExists(board);
  }

  void EnsureExists(const ChessBoardType& board) {
    // Checking first leaves an existing record unwritten.
    if (fBook.BoardExists(board)) return;
    Load(board);
    Store();
  }

  // The game's last main-line position gets the result's rate.
  void EndOfGame(const ChessBoardType& lastBoard, InformantRateType finalRate) {
    // This overwrites any position glyph read earlier for the same board.
    Load(lastBoard).StaticInformantRate = finalRate;
    Store();
  }

  // After a stop: the position the last move read reached must exist.
  void EnsureLastReachedExists() {
    if (fLastReached) EnsureExists(*fLastReached);
  }

  bool Cut() const { return fCut; }
  bool Stopped() const { return fStopped; }
  // Main-line plies stored.
  int MainLinePlies() const { return fMainLinePlies; }

 private:
  // The record of a position, kept while the next events concern it.
  TPositionInformation& Load(const ChessBoardType& board) {
    // Events about the same board build on the cached record; any other board starts from a fresh
    // record filled from the book.
    if (fLoaded && fInfo.Board == board) return fInfo;
    fInfo = TPositionInformation{};
    fInfo.Board = board;
    fBook.FillInEverything(fInfo);
    fLoaded = true;
    return fInfo;
  }
  void Store() {
    try {
      fBook.UpdateEverything(fInfo);
    } catch (...) {
      // After a failed store the cache is dropped, so the next Load reads the record from the book
      // again.
      fLoaded = false;
      throw;
    }
  }

  TBook45& fBook;
  Progress& fProgress;
  pgn::TPGNGameReader& fReader;
  TPositionInformation fInfo;
  bool fLoaded = false;
  bool fIgnoring = false;
  bool fCut = false;
  bool fStopped = false;
  int fMainLinePlies = 0;
  std::optional<ChessBoardType> fLastReached;
};

TPGNSingleGameLoader::TPGNSingleGameLoader(TBook45& book, Prompts& prompts, Progress& progress)
    : fBook(book), fPrompts(prompts), fProgress(progress) {}

std::optional<TLoadedGame> TPGNSingleGameLoader::Import(const std::filesystem::path& pgnFileName) {
  pgn::PGNReaderOptions options;
  // As the index reads games: "e4(" is one symbol.
  options.scanner.parenthesisEndsSymbol = false;
  options.maxVariationDepth = kMaxVariationDepth;
  // One ply over the limit lets the listener tell that a game is longer than kMaxGamePlies.
  options.maxPlies = kMaxGamePlies + 1;
  std::optional<pgn::TPGNGameReader> reader;
  try {
    reader.emplace(pgnFileName, options);
  } catch (const EFileProblem&) {
    fPrompts.Message("The PGN file " + pgnFileName.string() + " could not be opened.");
    return std::nullopt;
  }
  if (reader->Scanner().FileSize() == 0) {
    fPrompts.Message("The PGN file " + pgnFileName.string() + " is empty.");
    return std::nullopt;
  }
  if (!reader->NextGame()) {
    fPrompts.Message("There is no game in the PGN file " + pgnFileName.string() + ".");
    return std::nullopt;
  }
  if (!reader->SetUpStartingBoard()) {
    fPrompts.Message(BadFENMessage(reader->Header()));
    return std::nullopt;
  }
  TLoadedGame game;
  game.Header = TPGNHeader::FromTags(reader->Header());
  game.InitialBoard = reader->StartingBoard();

  // Every write of the game goes through this one batch; if End fails, the whole import is
  // reported as a database problem.
  TBook45Batch batch(fBook);
  Listener listener(fBook, fProgress, *reader);
  reader->ReadMoves(listener);
  game.Moves = reader->MainLine();
  game.Cut = listener.Cut();
  // A stopped or cut game keeps the moves that were stored.
  game.Moves.resize(std::size_t(listener.MainLinePlies()));
  ChessBoardType last = game.InitialBoard;
  for (const ChessMoveType& move : game.Moves) last = BoardAfterMove(last, move);
  if (listener.Stopped()) {
    // After a stop, both the position last reached (possibly inside a variation) and the last
    // main-line position are made to exist.
    listener.EnsureLastReachedExists();
    listener.EnsureExists(last);
  } else if (game.Cut) {
    // A game cut short did not end where its result was given.
    listener.EnsureExists(last);
  } else {
    listener.EndOfGame(last, pgn::ResultRate(reader->Header().RawResult));
  }
  fBook.SaveBookmark(game.InitialBoard, {});
  if (!batch.End()) throw EDatabaseProblem("The game could not be stored in the working ebook.");
  return game;
}

}  // namespace tav::games
