/*
 * Finds and edits chess move orders against a tree of games. FindAllMoveOrders walks backwards
 * from the line's current position. Each level of its stack holds a board and the uncandidates
 * that lead to it, and each followed uncandidate pushes the earlier position. Every path that
 * reaches the initial position is recorded forwards, both as encoded squares and as readable text.
 * TMoveOrderController keeps the edited line in fLine with fParser set to its current board, and
 * FillCandidates reloads the tree's candidates and results after each change. Begin saves the line
 * so that Cancel can restore it.
 */
#include "games/move_order.h"

#include <algorithm>

#include "core/errors.h"
#include "core/notation.h"
#include "core/utils.h"

namespace tav::games {

namespace {

constexpr const char* kUnit = "MoveOrderDlg";
constexpr std::size_t kMaxMoveOrderCharacters = 255;
// How much of a new move order is compared with those found before it.
constexpr std::size_t kComparedCharacters = 240;
// The walk asks whether to stop at least this often (milliseconds).
constexpr std::int64_t kPollMs = 50;
// Plies a move order may have beyond the line's own.
constexpr int kExtraPlies = 20;

// Share of the games of a candidate's position that the side to move won
// (or won or drew); 0 without games.
double Share(const TZovuVedadiTreeCandidate& c, bool whiteOnMove, bool withDraws) {
  const std::int64_t games = c.Games();
  if (games == 0) return 0;
  const std::int64_t wins = (whiteOnMove ? c.WhiteWins : c.BlackWins) + (withDraws ? c.Draws : 0);
  // When Games() is 100 with 30 White wins and 50 draws, White's share is 0.3, or 0.8 counting
  // draws.
  return double(wins) / double(games);
}

bool RanksAbove(const TZovuVedadiTreeCandidate& k, const TZovuVedadiTreeCandidate& j, int order,
                bool whiteOnMove) {
  // Any order other than the three named ones ranks by games.
  switch (order) {
    case kSortTreeByYear:
      return k.LatestYear > j.LatestYear;
    case kSortTreeByBestWins:
      return Share(k, whiteOnMove, false) > Share(j, whiteOnMove, false);
    case kSortTreeByBestWinDraw:
      return Share(k, whiteOnMove, true) > Share(j, whiteOnMove, true);
    default:
      return k.Games() > j.Games();
  }
}

// The move an uncandidate undoes, with the queen promotion the readable
// text shows for a pawn that reaches the last rank.
ChessMoveType MoveOf(const TUnMove& u) {
  ChessMoveType m;
  m.FromSquare = u.FromSquare;
  m.ToSquare = u.ToSquare;
  // The promotion piece is decided from the moving piece and the target square alone.
  if (u.FromSquarePiece == kWhitePawn && u.ToSquare > 69) m.PromotionPiece = kWhiteQueen;
  if (u.FromSquarePiece == kBlackPawn && u.ToSquare < 8) m.PromotionPiece = kBlackQueen;
  return m;
}

std::string Cut(std::string text) {
  return CutToCharacters(text, kMaxMoveOrderCharacters);
}

}  // namespace

bool operator==(const TMoveOrderLine& a, const TMoveOrderLine& b) {
  return std::equal(a.Moves.begin(), a.Moves.end(), b.Moves.begin(), b.Moves.end(),
                    [](const ChessMoveType& x, const ChessMoveType& y) {
                      // Moves are compared through MoveToUInt32 rather than member by member.
                      return MoveToUInt32(x) == MoveToUInt32(y);
                    }) &&
         a.UnMoves == b.UnMoves && a.Notations == b.Notations && a.Boards == b.Boards &&
         a.RefreshSquares == b.RefreshSquares;
}

void SortTreeCandidates(TZovuVedadiTreeCandidate* c, int count, int order, bool whiteOnMove) {
  // An exchange sort: after pass j, no later candidate ranks above place j. Equal candidates are
  // never swapped, since RanksAbove is strict.
  for (int j = 0; j + 1 < count; ++j) {
    for (int k = j + 1; k < count; ++k) {
      if (RanksAbove(c[k], c[j], order, whiteOnMove)) std::swap(c[j], c[k]);
    }
  }
}

std::string EncodeMoveOrderSquares(const std::vector<ChessMoveType>& moves) {
  std::string text;
  for (const ChessMoveType& m : moves) {
    // Only whole plies are added, so the text stops at 254 characters. Unlike EncodeMoveOrder, no
    // promotion piece is written.
    if (text.size() + 2 > kMaxMoveOrderCharacters) break;
    text += char(48 + m.FromSquare);
    text += char(48 + m.ToSquare);
  }
  return text;
}

void AppendReadablePly(std::string& text, int ply, const std::string& notation) {
  // Odd plies are White's and carry the move number, so ply 3 gets "2."; each ply ends with a
  // space, so plies 1 and 2 give "1.e4 c5 ".
  if (ply % 2 == 1) text += std::to_string((ply + 1) / 2) + ".";
  text += notation;
  text += ' ';
}

std::string TMoveOrders::BoundsText() const {
  std::string text = "Move orders of at most " + ThousandsSeparated(MaxPlies) + " plies, at most " +
                     ThousandsSeparated(MaxMoveOrders) + " move orders.";
  // Only one reason is added: a stop outranks the count bound, which outranks the depth bound.
  if (Stopped) {
    text += "\rThe search was stopped: the move orders found so far are listed.";
  } else if (CountBoundReached) {
    text += "\rThe search ended at " + ThousandsSeparated(MaxMoveOrders) + " move orders.";
  } else if (DepthBoundReached) {
    text += "\rLonger move orders were not followed.";
  }
  return text;
}

int WalkMaxPlies(const TMoveOrderBounds& bounds, int plies) {
  // A bound of 0 or less means the line's plies plus 20 (a 12-ply line gives 32), then clamped to
  // 1..kMaxPlies-1.
  return std::clamp(bounds.MaxPlies > 0 ? bounds.MaxPlies : plies + kExtraPlies, 1, kMaxPlies - 1);
}

TMoveOrders FindAllMoveOrders(TTreeBook01& tree, const TMoveOrderLine& line,
                              const TMoveOrderBounds& bounds, Progress& progress, Clock& clock) {
  TMoveOrders out;
  const int plies = line.Plies();
  out.MaxPlies = WalkMaxPlies(bounds, plies);
  // At least one move order is always allowed.
  out.MaxMoveOrders = std::max(1, bounds.MaxMoveOrders);
  const ChessBoardType start = InitialBoard();

  struct Level {
    ChessBoardType Board;
    std::vector<TUnMove> UnMoves;
    std::size_t Next = 0;  // the uncandidate to follow next; the one followed is Next - 1
  };
  std::vector<Level> stack;
  auto row = std::make_unique<TTreePosition>();
  // Pushes a level for a board, with its uncandidates filled from the tree.
  const auto push = [&](const ChessBoardType& board) {
    Level level;
    level.Board = board;
    // Counted before the new level is added, so the fourth occurrence gets no uncandidates and is
    // popped without being followed.
    const auto seen = std::count_if(stack.begin(), stack.end(),
                                    [&](const Level& l) { return BoardsAreEqual(l.Board, board); });
    // A position already three times on the stack is not expanded again.
    if (seen < 3) {
      tree.FillInEverything(board, *row);
      level.UnMoves.assign(row->UnCandidateArray.begin(),
                           row->UnCandidateArray.begin() + row->NumberOfUnCandidates);
      // Off the tree, the line itself leads back, while the walk stands on it.
      const int ply = plies - int(stack.size());
      if (level.UnMoves.empty() && ply >= 1 && BoardsAreEqual(line.Boards[ply], board)) {
        level.UnMoves.push_back(line.UnMoves[ply - 1]);
      }
    }
    stack.push_back(std::move(level));
  };

  TChessParser parser;
  // Turns the stack into a move order, reading from the level nearest the start down to the root.
  const auto record = [&] {
    std::string encoded, literal;
    const int n = int(stack.size());
    // Level j+1 is the board before the uncandidate that level j followed, so j = n-2 gives the
    // first ply from the start, and step counts plies forwards.
    for (int j = n - 2, step = 1; j >= 0; --j, ++step) {
      const TUnMove& u = stack[j].UnMoves[stack[j].Next - 1];
      encoded += char(48 + u.FromSquare);
      encoded += char(48 + u.ToSquare);
      std::string notation;
      try {
        // The notation is computed on the position before the move.
        parser.SetBoard(stack[j + 1].Board);
        notation = parser.NotationFor(MoveOf(u));
      } catch (const EDatabaseProblem&) {
        // A position the rules cannot apply to: a damaged tree. The move
        // order keeps its squares; the readable text shows no notation.
      }
      AppendReadablePly(literal, step, notation);
    }
    encoded = Cut(encoded);
    literal = Cut(literal);
    // A move order found before that begins with the new one is covered by it.
    for (std::size_t i = out.Encoded.size(); i-- > 0;) {
      if (out.Encoded[i].compare(0, encoded.size(), encoded) == 0) {
        out.Encoded.erase(out.Encoded.begin() + std::ptrdiff_t(i));
        out.Literal.erase(out.Literal.begin() + std::ptrdiff_t(i));
      }
    }
    // The new order is dropped when an order found before is a prefix of it. Only the first 240
    // characters of that order are compared, so orders that differ only beyond that point count as
    // covered.
    const bool covered = std::any_of(out.Encoded.begin(), out.Encoded.end(), [&](const auto& e) {
      const std::size_t n = std::min(e.size(), kComparedCharacters);
      return e.size() <= encoded.size() && encoded.compare(0, n, e, 0, n) == 0;
    });
    if (covered) return;
    out.Encoded.push_back(encoded);
    out.Literal.push_back(literal);
  };

  std::int64_t lastPoll = clock.TicksMs();
  // Reports the number of orders so far, restarts the poll interval and asks whether to stop.
  const auto stopRequested = [&] {
    progress.Report(std::int64_t(out.Encoded.size()), 0,
                    ThousandsSeparated(std::int64_t(out.Encoded.size())));
    lastPoll = clock.TicksMs();
    return progress.StopRequested();
  };

  progress.Report(0, 0, "0");
  push(line.Current());
  // Depth first: a level's uncandidates are followed one at a time, and a level is judged only
  // when all of them are done, then popped.
  while (!stack.empty()) {
    if (clock.TicksMs() - lastPoll >= kPollMs && stopRequested()) {
      out.Stopped = true;
      break;
    }
    Level& top = stack.back();
    if (top.Next < top.UnMoves.size()) {
      // A move order has one ply fewer than the stack has levels.
      if (int(stack.size()) > out.MaxPlies) {
        out.DepthBoundReached = true;
        top.Next = top.UnMoves.size();
        continue;
      }
      // Next is advanced before the push, since push_back may reallocate the stack and leave top
      // dangling.
      const ChessBoardType before = ApplyUnMove(top.Board, top.UnMoves[top.Next++]);
      ++out.Steps;
      push(before);
      continue;
    }
    // Only a path ending at the initial position is a move order; any other exhausted level is
    // just popped.
    if (BoardsAreEqual(top.Board, start)) {
      const std::size_t before = out.Encoded.size();
      record();
      // Checked on the count after record, which may have removed covered orders.
      if (out.Encoded.size() >= std::size_t(out.MaxMoveOrders)) {
        out.CountBoundReached = true;
        break;
      }
      // Stop is also asked after every new order, not only every 50 ms.
      if (out.Encoded.size() != before && stopRequested()) {
        out.Stopped = true;
        break;
      }
    }
    stack.pop_back();
  }
  // A final report with the number of orders found.
  progress.Report(std::int64_t(out.Encoded.size()), 0,
                  ThousandsSeparated(std::int64_t(out.Encoded.size())));
  return out;
}

// ---- the controller ----

void TMoveOrderController::Begin(int order, const std::vector<ChessMoveType>* ebookLine) {
  // The line as it was is kept for Cancel.
  fHold = fLine;
  fOrder = order;
  // With an ebook line, editing starts from the initial position and replays each move through
  // PlayNotation; an illegal move trips the assertion.
  if (ebookLine) {
    fLine = TMoveOrderLine{};
    for (const ChessMoveType& move : *ebookLine) {
      fParser.SetBoard(fLine.Current());
      const std::string notation = fParser.NotationFor(move);
      TAV_ASSERT(!notation.empty(), "Illegal move in TMoveOrderDialog.Execute()", kUnit);
      TAV_ASSERT(PlayNotation(notation), "Illegal move in TMoveOrderDialog.Execute()", kUnit);
    }
  }
  fParser.SetBoard(fLine.Current());
  FillCandidates();
}

const TMoveOrders& TMoveOrderController::Accept(bool allMoveOrders, Progress& progress,
                                                const TMoveOrderBounds& bounds) {
  fResult = TMoveOrders{};
  // Without an open tree the result stays empty.
  if (allMoveOrders) {
    if (TTreeBook01* tree = fTree.Tree()) {
      fResult = FindAllMoveOrders(*tree, fLine, bounds, progress, fClock);
    }
    return fResult;
  }
  // Otherwise the line itself is the only move order, with its readable text cut to 255
  // characters.
  std::string literal;
  for (int ply = 1; ply <= fLine.Plies(); ++ply) {
    AppendReadablePly(literal, ply, fLine.Notations[ply - 1]);
  }
  fResult.Encoded.push_back(EncodeMoveOrderSquares(fLine.Moves));
  fResult.Literal.push_back(Cut(literal));
  return fResult;
}

void TMoveOrderController::Cancel() {
  fLine = fHold;
  fParser.SetBoard(fLine.Current());
  FillCandidates();
}

bool TMoveOrderController::SelectTreeFile(FileDialogs& dialogs, const std::string& folder,
                                          std::string& treeFileName) {
  if (fPrompts.Question("Would you like to open a ZovuVedadi tree database for game statistics "
                        "and move orders?") != Answer::kYes) {
    return false;
  }
  const std::optional<std::string> file =
      dialogs.OpenFile("Select ZovuVedadi File", folder, "ZovuVedadi Trees (*.GMT *.gmt)");
  if (!file) return false;
  treeFileName = *file;
  // The candidates are refilled whether or not the tree opened.
  const bool opened = fTree.Open(*file);
  FillCandidates();
  return opened;
}

void TMoveOrderController::RecordPly(const ChessBoardType& before, const ChessMoveType& move,
                                     const std::string& notation) {
  TAV_ASSERT(!notation.empty(), "A ply was recorded without its notation.", kUnit);
  // The five vectors grow together; Boards holds one entry more than the other four.
  fLine.Moves.push_back(move);
  fLine.UnMoves.push_back(MakeUnMove(before, move));
  fLine.Notations.push_back(notation);
  // The parser has already made the move, so this is the board after it.
  fLine.Boards.push_back(fParser.GetBoard());
  fLine.RefreshSquares.push_back({fParser.RefreshSquare1(), fParser.RefreshSquare2()});
}

bool TMoveOrderController::PlayNotation(const std::string& text) {
  if (fLine.Plies() >= kMaxPlies) {
    fPrompts.Message("No more moves can be played.");
    return false;
  }
  // Text from the first comma on is ignored; without a comma the whole text is used.
  const std::string notation = text.substr(0, text.find(','));
  fParser.SetBoard(fLine.Current());
  fParser.SetNotation(notation);
  if (!fParser.NotationIsLegal()) {
    fPrompts.Error("MakeMove() has an illegal move: " + notation);
    return false;
  }
  const ChessMoveType move = fParser.GetChessMove();
  // Taken before MakeMoveNotation changes the parser's board: it is the position the uncandidate
  // is made from.
  const ChessBoardType before = fParser.GetBoard();
  fParser.MakeMoveNotation();
  // The candidates are not refilled here; PlayCandidate refills them after the call.
  RecordPly(before, move, notation);
  return true;
}

bool TMoveOrderController::PlayDraggedMove(const ChessMoveType& move) {
  if (fLine.Plies() >= kMaxPlies) {
    fPrompts.Message("No more moves can be played.");
    return false;
  }
  // A drop on the starting square is no move.
  if (move.FromSquare == move.ToSquare) return false;
  fParser.SetBoard(fLine.Current());
  const std::string notation = fParser.NotationFor(move);
  // An empty notation means the parser found no legal move.
  if (notation.empty()) return false;
  // The parser's move is recorded rather than the dragged one.
  const ChessMoveType resolved = fParser.GetChessMove();
  const ChessBoardType before = fParser.GetBoard();
  fParser.MakeMoveNotation();
  RecordPly(before, resolved, notation);
  FillCandidates();
  return true;
}

bool TMoveOrderController::PlayCandidate(int index) {
  if (index < 0 || index >= fNumberOfCandidates) {
    fPrompts.Beep();
    return false;
  }
  const bool played = PlayNotation(Candidate(index).Notation);
  FillCandidates();
  return played;
}

void TMoveOrderController::TakeBackTo(int plies) {
  // Clamped to 0..Plies, so a larger count keeps the line as it is and a negative one empties it.
  const auto n = std::size_t(std::clamp(plies, 0, fLine.Plies()));
  fLine.Moves.resize(n);
  fLine.UnMoves.resize(n);
  fLine.Notations.resize(n);
  fLine.RefreshSquares.resize(n);
  fLine.Boards.resize(n + 1);
  fParser.SetBoard(fLine.Current());
  FillCandidates();
}

bool TMoveOrderController::Back() {
  if (fLine.Plies() == 0) {
    fPrompts.Beep();
    return false;
  }
  TakeBackTo(fLine.Plies() - 1);
  return true;
}

bool TMoveOrderController::Reset() {
  if (fLine.Plies() == 0) {
    fPrompts.Beep();
    return false;
  }
  TakeBackTo(0);
  return true;
}

void TMoveOrderController::ClickGrid(int row, int column) {
  // Two plies per row, White's in column 0: row 1, column 0 keeps 2 plies, the position before
  // White's second move. A cell at or past the line's end does nothing.
  const int keep = 2 * row + column;
  if (keep >= 0 && keep < fLine.Plies()) TakeBackTo(keep);
}

void TMoveOrderController::SetOrder(int order) {
  fOrder = order;
  FillCandidates();
}

void TMoveOrderController::ShowUnMoves() {
  fPrompts.Message("This position has " + std::to_string(fUnCandidates.size()) + " UnMoves.");
  for (const TUnMove& u : fUnCandidates) {
    fPrompts.Message(SquareName(u.FromSquare) + " " + SquareName(u.ToSquare));
  }
}

void TMoveOrderController::FillCandidates() {
  // Everything is cleared first, so without a tree the lists stay empty.
  fNumberOfCandidates = 0;
  fUnCandidates.clear();
  fResults = TTreeResults{};
  TTreeBook01* tree = fTree.Tree();
  if (!tree) return;
  auto row = std::make_unique<TTreePosition>();
  const ChessBoardType current = fLine.Current();
  tree->FillInEverything(current, *row);
  fResults = row->Results;
  fUnCandidates.assign(row->UnCandidateArray.begin(),
                       row->UnCandidateArray.begin() + row->NumberOfUnCandidates);
  for (int i = 0; i < row->NumberOfCandidates; ++i) {
    TZovuVedadiTreeCandidate c = row->CandidateArray[std::size_t(i)];
    // The parser is reset to the current board for each candidate, since the previous candidate
    // was made on it.
    fParser.SetBoard(current);
    c.Notation = fParser.NotationFor(c.Move);
    if (c.Notation.empty()) {
      // A move of a damaged tree: it is left out of the list.
      fPrompts.Error("Illegal candidate move >" + c.Notation + "<");
      continue;
    }
    fParser.MakeMoveNotation();
    TTreeResults after;
    // A missing board is reported, but the candidate stays, with the default results held in
    // after.
    if (!tree->GetZovuVedadiResults(fParser.GetBoard(), after)) {
      fPrompts.Error("Cannot find board after " + c.Notation);
    }
    c.WhiteWins = after.WhiteWins;
    c.BlackWins = after.BlackWins;
    c.Draws = after.Draws;
    c.LatestYear = after.LatestYear;
    (*fCandidates)[std::size_t(fNumberOfCandidates++)] = c;
  }
  // The parser is left on the current board for the moves that follow.
  fParser.SetBoard(current);
  if (fNumberOfCandidates >= 2) {
    SortTreeCandidates(fCandidates->data(), fNumberOfCandidates, fOrder, current.WhiteOnMove);
  }
}

std::string TMoveOrderController::WhiteWinsText() const {
  return ThousandsSeparated(fResults.WhiteWins);
}
std::string TMoveOrderController::BlackWinsText() const {
  return ThousandsSeparated(fResults.BlackWins);
}
std::string TMoveOrderController::DrawsText() const {
  return ThousandsSeparated(fResults.Draws);
}

std::vector<TMoveOrderGridRow> TMoveOrderController::Grid() const {
  std::vector<TMoveOrderGridRow> rows;
  for (int ply = 1; ply <= fLine.Plies(); ++ply) {
    const std::string& notation = fLine.Notations[std::size_t(ply - 1)];
    // An odd ply opens a row; an even ply fills the Black cell of the row before it, which the
    // preceding odd ply always opened.
    if (ply % 2 == 1) {
      rows.push_back({std::to_string((ply + 1) / 2) + "." + notation, ""});
    } else {
      rows.back().Black = notation;
    }
  }
  return rows;
}

}  // namespace tav::games
