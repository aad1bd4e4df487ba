/*
 * Turns the stored candidates of a position record into the rows the window draws. The caller
 * fills fOrder with Show, orders it with Sort, then calls BuildRows. Each row copies the record's
 * fields and keeps its candidate's stored place, so the highlight and RowOfStored can map between
 * rows and stored places. Remove changes both the shown list and the numbering of the stored
 * places.
 */
#include "ebook_window/candidate_list_model.h"

#include <algorithm>
#include <utility>

#include "store/backsolve.h"

namespace tav {

void TCandidateListModel::Sort(const TPositionInformation& record, bool whiteOnMove,
                               const TEbookWindowSettings& settings) {
  // Starting from ascending stored places means the unsorted setting, and lists of fewer than two,
  // keep the stored order.
  std::sort(fOrder.begin(), fOrder.end());
  if (fOrder.size() < 2 || settings.SortCandidatesBy == kSortCandidatesNotAtAll) return;
  const auto& c = record.CandidateArray;
  // For example, assessments 10, 30, 20 with White to move: j=0 takes 30, giving 30, 10, 20; j=1
  // takes 20, giving 30, 20, 10.
  const auto better = [&](const TCandidateRecord& k, const TCandidateRecord& j) {
    if (settings.SortCandidatesBy == kSortCandidatesByNumericAssessment) {
      // With White to move, higher assessments come first; with Black, lower ones. Equal ones are
      // never swapped.
      if (k.NumericAssessment == j.NumericAssessment) return false;
      return whiteOnMove ? k.NumericAssessment > j.NumericAssessment
                         : k.NumericAssessment < j.NumericAssessment;
    }
    return CandidateComesFirst(k, j, whiteOnMove, settings.FavorUnclearOverEquality);
  };
  // The exchange pass: each place j takes every later candidate that is better.
  for (std::size_t j = 0; j + 1 < fOrder.size(); ++j)
    for (std::size_t k = j + 1; k < fOrder.size(); ++k)
      if (better(c[fOrder[k]], c[fOrder[j]])) std::swap(fOrder[j], fOrder[k]);
}

void TCandidateListModel::BuildRows(const TPositionInformation& record, bool whiteOnMove) {
  fRows.clear();
  for (int index : fOrder) {
    const TCandidateRecord& c = record.CandidateArray[index];
    TCandidateRowData row;
    row.Index = index;
    row.MoveNotation = (whiteOnMove ? "" : "...") + c.Notation;
    row.NumericAssessment = c.NumericAssessment;
    row.BacksolvedVariations = c.TotalPositions;
    row.BacksolvedRate = c.Rate;
    row.Red = c.RedHighlight;
    row.Yellow = c.YellowHighlight;
    row.Green = c.GreenHighlight;
    row.ZovuVedadiWhiteWins = c.ZovuVedadiWhiteWins;
    row.ZovuVedadiDraws = c.ZovuVedadiDraws;
    row.ZovuVedadiBlackWins = c.ZovuVedadiBlackWins;
    row.ZovuVedadiLatestYear = c.ZovuVedadiLatestYear;
    row.InLoadedGame = c.InLoadedGame;
    fRows.push_back(std::move(row));
  }
  // Rows rebuilt shorter pull the highlight back to the last row; an empty list gives -1.
  if (fHighlightedRow >= int(fRows.size())) fHighlightedRow = int(fRows.size()) - 1;
}

void TCandidateListModel::Remove(int row, const TPositionInformation& record, bool whiteOnMove) {
  // at() throws for a row outside fOrder. Stored places above the removed one drop by one:
  // removing stored place 2 from [4, 2, 0] leaves [3, 0].
  const int index = fOrder.at(row);
  fOrder.erase(fOrder.begin() + row);
  for (int& i : fOrder)
    if (i > index) --i;
  BuildRows(record, whiteOnMove);
}

void TCandidateListModel::SetHighlighted(int row) {
  if (row >= -1 && row < int(fRows.size())) fHighlightedRow = row;
}

int TCandidateListModel::StoredIndexOfHighlight() const {
  // A highlight left past the rows reads as -1, the same as none.
  return fHighlightedRow >= 0 && fHighlightedRow < int(fRows.size()) ? fRows[fHighlightedRow].Index
                                                                     : -1;
}

int TCandidateListModel::RowOfStored(int index) const {
  for (std::size_t r = 0; r < fRows.size(); ++r)
    if (fRows[r].Index == index) return int(r);
  return -1;
}

}  // namespace tav
