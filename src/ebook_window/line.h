#pragma once
// The line of an ebook window: the moves played from a starting position to
// the current one, with the board each ply leads to, its notation as the
// window shows it and its take-back record. Ply 0 is the starting position;
// plies 1..Plies() are played, at most kMaxPlies.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"

namespace tav {

class TChessParser;

// A cell of the past-moves grid.
struct TPastMovesCell {
  std::string Text;
  int Ply = 0;  // 0: empty cell
};

// The past-moves grid: rows of (White cell, Black cell), and the cell of the
// last ply (row, column), or (-1, -1).
struct TPastMovesGrid {
  std::vector<std::array<TPastMovesCell, 2>> Rows;
  std::pair<int, int> LastPlyCell{-1, -1};
};

class TLine {
 public:
  // A line at the standard starting position.
  TLine();

  // A new line from this position.
  void Start(const ChessBoardType& board);
  // Appends a move played from the current position: `after` is the board it
  // leads to; the notation is kept cut to its length limit. The line must
  // not be full.
  void Append(const ChessMoveType& move, const ChessBoardType& after, const std::string& notation);
  // Drops the plies after this one (0..Plies()).
  void BackTo(int ply);

  int Plies() const { return fNumberOfPliesPlayed; }
  bool Full() const { return fNumberOfPliesPlayed >= kMaxPlies; }
  const ChessBoardType& StartingBoard() const { return fPastBoards[0]; }
  const ChessBoardType& CurrentBoard() const { return fPastBoards[fNumberOfPliesPlayed]; }
  // Ply 0..Plies().
  const ChessBoardType& Board(int ply) const;
  // Ply 1..Plies().
  const ChessMoveType& Move(int ply) const;
  const std::string& Notation(int ply) const;
  const TUnMove& UnMove(int ply) const;
  // The moves of plies 1..Plies().
  std::vector<ChessMoveType> Moves() const;

  // Whether the board is one of plies 1..Plies()-1 (the starting position
  // and the current one are not compared).
  bool RepeatsBeforeCurrent(const ChessBoardType& board) const;

  // Gives the move of a ply this annotation symbol and writes its notation
  // again with `parser` (whose board is changed).
  void SetDiacritic(int ply, DiacriticType diacritic, TChessParser& parser);
  // Writes every ply's notation again with the letters and signs of
  // `parser` (whose board is changed); a ply it cannot write keeps its text.
  void Renotate(TChessParser& parser);

  TPastMovesGrid Grid() const;
  // The ply of a cell of the grid when it lies before the current one.
  std::optional<int> EarlierPlyOfCell(int row, int column) const;

 private:
  // An assertion unless first <= ply <= Plies().
  void RequirePly(int ply, int first) const;

  int fNumberOfPliesPlayed = 0;
  // Index 1..kMaxPlies used; fPastBoards[0] is the starting position.
  std::array<ChessMoveType, kMaxPlies + 1> fPastMoves{};
  std::array<std::string, kMaxPlies + 1> fPastNotations;
  std::array<ChessBoardType, kMaxPlies + 1> fPastBoards{};
  std::array<TUnMove, kMaxPlies + 1> fPastUnMoves{};
};

}  // namespace tav
