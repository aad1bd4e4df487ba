/*
 * Turns the search window's boxes into TGameSearchCriteria. Names are cut to the key width,
 * trimmed of trailing blanks and upper-cased; an empty range ending takes the starting value;
 * years become date keys; and the ranges are checked, stopping with a message and false at the
 * first failure. AcceptSearchForm runs that check and, for any output other than the list, asks
 * for a PGN file whose name goes into the form, the criteria and the caller's export name.
 * SetMoveOrder and ReadableMoveOrder build the single encoded and readable move order the form
 * carries.
 */
#include "games/search_form.h"

#include <algorithm>
#include <filesystem>

#include "core/parser.h"
#include "core/utils.h"
#include "games/index_keys.h"
#include "pgn/pgn_text.h"

namespace tav::games {
namespace {

// A name box as the index keeps names: 30 characters, no trailing blanks,
// upper case; nothing when it is only blanks.
std::string NameBox(const std::string& text) {
  std::string name = CutToCharacters(text, kKeyCharacters);
  // For a box of only blanks find_last_not_of gives npos, npos + 1 wraps to 0 and everything is
  // erased; "SMITH  " keeps its first 5 characters.
  name.erase(std::min(name.size(), name.find_last_not_of(' ') + 1));
  return pgn::UpperCase(name);
}

// A range of names or codes: an ending left empty is the starting value;
// the ending takes every value that begins with it.
void NameRange(std::string& start, std::string& end, std::size_t width) {
  // Start "B" with an empty end gives end "B" before it is widened; with both empty, both stay
  // empty.
  if (!start.empty() && end.empty()) end = start;
  if (!end.empty()) end = RangeEndFor(end, width);
}

}  // namespace

// Assigning a fresh form returns every member to its initializer: empty boxes and move orders, all
// three results checked, list output.
void TSearchForm::Reset() {
  *this = TSearchForm{};
}

std::string TSearchForm::MoveOrderMemo() const {
  return LiteralMoveOrders.empty() ? "(Any move order)" : LiteralMoveOrders[0];
}

void TSearchForm::SetMoveOrder(const std::vector<ChessMoveType>& moves) {
  // Both lists are cleared first, so a new line replaces the old move order rather than adding a
  // second one.
  EncodedMoveOrders.clear();
  LiteralMoveOrders.clear();
  MoveOrderSearch = !moves.empty();
  if (moves.empty()) return;
  EncodedMoveOrders.push_back(EncodeMoveOrder(moves));
  LiteralMoveOrders.push_back(ReadableMoveOrder(moves));
}

bool CheckSearchForm(const TSearchForm& form, Prompts& prompts, TGameSearchCriteria& c) {
  // The criteria start from defaults, so any field not set below keeps its default value.
  c = TGameSearchCriteria{};
  c.StartingWhitePlayerName = NameBox(form.StartingWhitePlayerName);
  c.EndingWhitePlayerName = NameBox(form.EndingWhitePlayerName);
  c.StartingBlackPlayerName = NameBox(form.StartingBlackPlayerName);
  c.EndingBlackPlayerName = NameBox(form.EndingBlackPlayerName);
  c.StartingECOCode = CutToCharacters(form.StartingECOCode, 3);
  c.EndingECOCode = CutToCharacters(form.EndingECOCode, 3);
  NameRange(c.StartingWhitePlayerName, c.EndingWhitePlayerName, kKeyCharacters);
  NameRange(c.StartingBlackPlayerName, c.EndingBlackPlayerName, kKeyCharacters);
  NameRange(c.StartingECOCode, c.EndingECOCode, 3);

  std::string startingYear = CutToCharacters(form.StartingYear, 10);
  std::string endingYear = CutToCharacters(form.EndingYear, 10);
  if (!startingYear.empty() || !endingYear.empty()) {
    // Filling only the ending year also fails here, because the empty starting year is shorter
    // than four characters.
    if (startingYear.size() < 4) {
      prompts.Message("The starting year must be four digits.");
      return false;
    }
    if (endingYear.empty()) endingYear = startingYear;
    if (startingYear > endingYear) {
      prompts.Message("The starting year is greater than the ending year.");
      return false;
    }
    c.StartingDate = startingYear + "0101";
    c.EndingDate = endingYear + "????";
  }
  // After NameRange an ending is empty only when both boxes were, so there is nothing to compare;
  // the ECO range is not checked.
  if (c.StartingWhitePlayerName > c.EndingWhitePlayerName && !c.EndingWhitePlayerName.empty()) {
    prompts.Message("The starting white player name is greater than the ending name.");
    return false;
  }
  if (c.StartingBlackPlayerName > c.EndingBlackPlayerName && !c.EndingBlackPlayerName.empty()) {
    prompts.Message("The starting black player name is greater than the ending name.");
    return false;
  }
  c.WhiteWins = form.WhiteWins;
  c.BlackWins = form.BlackWins;
  c.Draws = form.Draws;
  c.MoveOrderSearch = form.MoveOrderSearch;
  c.EncodedMoveOrders = form.EncodedMoveOrders;
  c.WhereToPutGames = form.WhereToPutGames;
  c.PGNFileName = form.PGNFileName;
  return true;
}

bool AcceptSearchForm(TSearchForm& form, Prompts& prompts, FileDialogs& dialogs,
                      std::string& pgnExportFileName, TGameSearchCriteria& criteria) {
  if (!CheckSearchForm(form, prompts, criteria)) return false;
  // List output needs no file, so no dialog is shown.
  if (form.WhereToPutGames == kPutGamesInList) return true;
  const std::string folder = std::filesystem::path(pgnExportFileName).parent_path().string();
  const std::optional<std::string> chosen =
      dialogs.SaveFile("PGN File for the Games Found", folder, "PGN Files (*.pgn)");
  // A cancelled dialog and an empty name both keep the window open.
  if (!chosen || chosen->empty()) {
    prompts.Message("You must choose a name for the PGN file.");
    return false;
  }
  pgnExportFileName = *chosen;
  form.PGNFileName = *chosen;
  criteria.PGNFileName = *chosen;
  return true;
}

std::string ReadableMoveOrder(const std::vector<ChessMoveType>& moves) {
  TChessParser parser;
  parser.SetBoard(InitialBoard());
  std::string text;
  for (std::size_t ply = 0; ply < moves.size(); ++ply) {
    const std::string notation = parser.NotationFor(moves[ply]);
    // A move that gives no notation ends the text there, and the rest of the line is dropped.
    if (notation.empty()) break;  // not a move of this position
    // Even ply indexes are White's moves: ply 0 writes "1.", ply 2 writes "2.", giving "1.e4 e5
    // 2.Nf3 ".
    if (ply % 2 == 0) text += std::to_string(ply / 2 + 1) + ".";
    text += notation + " ";
    parser.MakeMoveNotation();
  }
  return CutToCharacters(text, 255);
}

}  // namespace tav::games
