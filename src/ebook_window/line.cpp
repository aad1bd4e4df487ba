/*
 * Keeps the line of plies played from a start board in per-ply arrays of boards, moves, notations
 * and unmoves indexed by ply number, index 0 holding only the start board. Append adds a ply,
 * BackTo shortens the line, and the accessors check each ply against the count through RequirePly.
 * The line can also be renotated through a parser and laid out as the two-column past-moves grid,
 * whose cells map back to ply numbers.
 */
#include "ebook_window/line.h"

#include <algorithm>

#include "core/errors.h"
#include "core/notation.h"
#include "core/parser.h"
#include "core/utils.h"

namespace tav {

namespace {
constexpr const char* kUnit = "Line";
}

TLine::TLine() {
  Start(InitialBoard());
}

void TLine::Start(const ChessBoardType& board) {
  fNumberOfPliesPlayed = 0;
  fPastBoards[0] = board;
}

void TLine::Append(const ChessMoveType& move, const ChessBoardType& after,
                   const std::string& notation) {
  TAV_ASSERT(!Full(), "The line is full.", kUnit);
  // The count rises first, so n is the new ply and n - 1 the board it was played from.
  const int n = ++fNumberOfPliesPlayed;
  fPastUnMoves[n] = MakeUnMove(fPastBoards[n - 1], move);
  fPastBoards[n] = after;
  fPastMoves[n] = move;
  fPastNotations[n] = CutToCharacters(notation, kMaxNotationLength);
}

void TLine::BackTo(int ply) {
  RequirePly(ply, 0);
  // Entries after ply stay in the arrays until a later Append overwrites them.
  fNumberOfPliesPlayed = ply;
}

const ChessBoardType& TLine::Board(int ply) const {
  RequirePly(ply, 0);
  return fPastBoards[ply];
}

const ChessMoveType& TLine::Move(int ply) const {
  RequirePly(ply, 1);
  return fPastMoves[ply];
}

const std::string& TLine::Notation(int ply) const {
  RequirePly(ply, 1);
  return fPastNotations[ply];
}

const TUnMove& TLine::UnMove(int ply) const {
  RequirePly(ply, 1);
  return fPastUnMoves[ply];
}

// first is 0 for boards, where the start board counts, and 1 for moves, notations and unmoves,
// which exist from ply 1.
void TLine::RequirePly(int ply, int first) const {
  TAV_ASSERT(ply >= first && ply <= fNumberOfPliesPlayed,
             "The line has no ply " + std::to_string(ply), kUnit);
}

std::vector<ChessMoveType> TLine::Moves() const {
  return {fPastMoves.begin() + 1, fPastMoves.begin() + 1 + fNumberOfPliesPlayed};
}

bool TLine::RepeatsBeforeCurrent(const ChessBoardType& board) const {
  // Neither the start board nor the current board is compared, only plies 1 up to the one before
  // the current.
  for (int ply = 1; ply < fNumberOfPliesPlayed; ++ply)
    if (fPastBoards[ply] == board) return true;
  return false;
}

void TLine::SetDiacritic(int ply, DiacriticType diacritic, TChessParser& parser) {
  RequirePly(ply, 1);
  ChessMoveType& move = fPastMoves[ply];
  move.Diacritic = diacritic;
  parser.SetBoard(fPastBoards[ply - 1]);
  std::string notation = parser.NotationFor(move);
  AppendDiacritic(notation, diacritic);
  fPastNotations[ply] = notation;
}

void TLine::Renotate(TChessParser& parser) {
  for (int ply = 1; ply <= fNumberOfPliesPlayed; ++ply) {
    parser.SetBoard(fPastBoards[ply - 1]);
    std::string notation = parser.NotationFor(fPastMoves[ply]);
    // A move the parser gives no notation for keeps the notation it had.
    if (notation.empty()) continue;
    AppendDiacritic(notation, fPastMoves[ply].Diacritic);
    fPastNotations[ply] = notation;
  }
}

TPastMovesGrid TLine::Grid() const {
  const bool whiteStarts = fPastBoards[0].WhiteOnMove;
  const int n = fNumberOfPliesPlayed;
  TPastMovesGrid grid;
  // One row more than the plies fill whenever the next ply starts a row: White starting with 2
  // plies gives 2 rows, the second empty; Black starting with 3 plies gives 3.
  grid.Rows.assign(whiteStarts ? (n + 2) / 2 : (n + 3) / 2, {});
  if (!whiteStarts) grid.Rows[0][0].Text = "1. ...";
  for (int ply = 1; ply <= n; ++ply) {
    // With Black starting, slot 0 holds "1. ..." and ply 1 lands in column 1.
    const int slot = whiteStarts ? ply - 1 : ply;
    const int row = slot / 2, column = slot % 2;
    TPastMovesCell& cell = grid.Rows[row][column];
    cell.Ply = ply;
    cell.Text =
        column == 0 ? std::to_string(row + 1) + ". " + fPastNotations[ply] : fPastNotations[ply];
    if (ply == n) grid.LastPlyCell = {row, column};
  }
  return grid;
}

std::optional<int> TLine::EarlierPlyOfCell(int row, int column) const {
  if (row < 0 || column < 0 || column > 1) return std::nullopt;
  // Gives the number of plies before the cell's move, 0 for the "1. ..." cell; with White
  // starting, row 1 column 0 holds ply 3 and gives 2. Empty cells reach the count and give
  // nullopt.
  const int p = fPastBoards[0].WhiteOnMove ? 2 * row + column : std::max(0, 2 * row + column - 1);
  if (p >= fNumberOfPliesPlayed) return std::nullopt;
  return p;
}

}  // namespace tav
