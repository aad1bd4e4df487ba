#pragma once
// The "Search for Games" window without the window: its boxes, "Reset", and
// the checks of OK that turn the boxes into search criteria.
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "games/game_search.h"

namespace tav::games {

struct TSearchForm {
  std::string StartingWhitePlayerName, EndingWhitePlayerName;
  std::string StartingBlackPlayerName, EndingBlackPlayerName;
  std::string StartingECOCode, EndingECOCode;
  std::string StartingYear, EndingYear;
  bool WhiteWins = true;  // "1-0"
  bool BlackWins = true;  // "0-1"
  bool Draws = true;      // "Draw"
  bool MoveOrderSearch = false;
  std::vector<std::string> EncodedMoveOrders;
  std::vector<std::string> LiteralMoveOrders;
  TWhereToPutGames WhereToPutGames = kPutGamesInList;
  std::string PGNFileName;

  // "Reset": empty boxes, "List", no output file, every result, no move order search.
  void Reset();
  // The move-order memo: the first readable move order, or "(Any move order)".
  std::string MoveOrderMemo() const;
  // Takes one line of moves from the initial position as the move order and
  // checks "Move Order Search"; an empty line clears the move orders.
  void SetMoveOrder(const std::vector<ChessMoveType>& moves);
};

// Steps 1 to 4 of OK: cuts, upper-cases and pads the names and codes, turns
// the years into date keys and checks the ranges. False, after showing why,
// when the window is to stay. The output file is taken from the form.
bool CheckSearchForm(const TSearchForm& form, Prompts& prompts, TGameSearchCriteria& criteria);

// OK as the window runs it: CheckSearchForm, then, for PGN output, a
// save-file window starting in the folder of `pgnExportFileName`, whose
// choice becomes both the output file and `pgnExportFileName`.
bool AcceptSearchForm(TSearchForm& form, Prompts& prompts, FileDialogs& dialogs,
                      std::string& pgnExportFileName, TGameSearchCriteria& criteria);

// "1.e4 e5 2.Nf3 " for a line from the initial position (standard letters).
std::string ReadableMoveOrder(const std::vector<ChessMoveType>& moves);

}  // namespace tav::games
