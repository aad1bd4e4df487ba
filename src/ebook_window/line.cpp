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
  const int n = ++fNumberOfPliesPlayed;
  fPastUnMoves[n] = MakeUnMove(fPastBoards[n - 1], move);
  fPastBoards[n] = after;
  fPastMoves[n] = move;
  fPastNotations[n] = CutToCharacters(notation, kMaxNotationLength);
}

void TLine::BackTo(int ply) {
  TAV_ASSERT(ply >= 0 && ply <= fNumberOfPliesPlayed, "No ply " + std::to_string(ply), kUnit);
  fNumberOfPliesPlayed = ply;
}

const ChessBoardType& TLine::Board(int ply) const {
  TAV_ASSERT(ply >= 0 && ply <= fNumberOfPliesPlayed, "No board at ply " + std::to_string(ply),
             kUnit);
  return fPastBoards[ply];
}

const ChessMoveType& TLine::Move(int ply) const {
  TAV_ASSERT(ply >= 1 && ply <= fNumberOfPliesPlayed, "No move at ply " + std::to_string(ply),
             kUnit);
  return fPastMoves[ply];
}

const std::string& TLine::Notation(int ply) const {
  TAV_ASSERT(ply >= 1 && ply <= fNumberOfPliesPlayed, "No move at ply " + std::to_string(ply),
             kUnit);
  return fPastNotations[ply];
}

const TUnMove& TLine::UnMove(int ply) const {
  TAV_ASSERT(ply >= 1 && ply <= fNumberOfPliesPlayed, "No move at ply " + std::to_string(ply),
             kUnit);
  return fPastUnMoves[ply];
}

std::vector<ChessMoveType> TLine::Moves() const {
  return {fPastMoves.begin() + 1, fPastMoves.begin() + 1 + fNumberOfPliesPlayed};
}

bool TLine::RepeatsBeforeCurrent(const ChessBoardType& board) const {
  for (int ply = 1; ply < fNumberOfPliesPlayed; ++ply)
    if (fPastBoards[ply] == board) return true;
  return false;
}

void TLine::SetDiacritic(int ply, DiacriticType diacritic, TChessParser& parser) {
  TAV_ASSERT(ply >= 1 && ply <= fNumberOfPliesPlayed, "No move at ply " + std::to_string(ply),
             kUnit);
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
    if (notation.empty()) continue;
    AppendDiacritic(notation, fPastMoves[ply].Diacritic);
    fPastNotations[ply] = notation;
  }
}

TPastMovesGrid TLine::Grid() const {
  const bool whiteStarts = fPastBoards[0].WhiteOnMove;
  const int n = fNumberOfPliesPlayed;
  TPastMovesGrid grid;
  grid.Rows.assign(whiteStarts ? (n + 2) / 2 : (n + 3) / 2, {});
  if (!whiteStarts) grid.Rows[0][0].Text = "1. ...";
  for (int ply = 1; ply <= n; ++ply) {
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
  const int p = fPastBoards[0].WhiteOnMove ? 2 * row + column : std::max(0, 2 * row + column - 1);
  if (p >= fNumberOfPliesPlayed) return std::nullopt;
  return p;
}

}  // namespace tav
