#pragma once
// The candidate list as the ebook window shows it. The record keeps its
// candidates in the stored order, which only the user changes ("Move Up",
// "Move Down"); the list shows the candidates it was given in a display
// order of its own (sorted by the settings), so sorting never rewrites the
// stored order. Rows refer to candidates by their stored place.
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/position_information.h"
#include "ebook_window/ebook_settings.h"

namespace tav {

// One row of the candidate list as drawn.
struct TCandidateRowData {
  int Index = 0;             // place of the candidate in the stored order (0-based)
  std::string MoveNotation;  // "..." in front when Black is to move
  int NumericAssessment = kNoNumericAssessment;
  int BacksolvedVariations = 0;
  InformantRateType BacksolvedRate = kNoRate;
  bool Red = false;
  bool Yellow = false;
  bool Green = false;
  int ZovuVedadiWhiteWins = -1;
  int ZovuVedadiDraws = -1;
  int ZovuVedadiBlackWins = -1;
  int ZovuVedadiLatestYear = 0;
  bool InLoadedGame = false;
};

class TCandidateListModel {
 public:
  // No candidate shown.
  void Clear() { fOrder.clear(); }
  // Shows the candidate at this stored place (after those shown already).
  void Show(int index) { fOrder.push_back(index); }
  // Puts the shown candidates into display order: stored order, then, when
  // the settings sort, an exchange pass that moves each better candidate up.
  void Sort(const TPositionInformation& record, bool whiteOnMove,
            const TEbookWindowSettings& settings);
  // Builds the rows from the record in display order; a highlight past the
  // last row moves to it.
  void BuildRows(const TPositionInformation& record, bool whiteOnMove);
  // Takes the candidate of this row out of the list and out of the stored
  // order: the stored places after it move up by one. Rows are built again.
  void Remove(int row, const TPositionInformation& record, bool whiteOnMove);

  const std::vector<TCandidateRowData>& Rows() const { return fRows; }
  int Count() const { return int(fRows.size()); }
  // -1: no row highlighted.
  int Highlighted() const { return fHighlightedRow; }
  // Rows out of range are ignored; -1 takes the highlight away.
  void SetHighlighted(int row);
  // The first row, or none when the list is empty.
  void HighlightFirst() { fHighlightedRow = fRows.empty() ? -1 : 0; }

  // The stored place of a row's candidate (the row must exist), and of the
  // highlighted one (-1: none).
  int StoredIndex(int row) const { return fOrder.at(row); }
  int StoredIndexOfHighlight() const;
  // The row showing the candidate at this stored place, or -1.
  int RowOfStored(int index) const;

 private:
  // The stored places of the candidates shown, in display order.
  std::vector<int> fOrder;
  std::vector<TCandidateRowData> fRows;
  int fHighlightedRow = -1;
};

}  // namespace tav
