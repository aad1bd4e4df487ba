// The candidate list's own order: sorted for display while rows keep the
// stored places, and what deleting a row does to both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ebook_window/candidate_list_model.h"

namespace tav::test {
namespace {

// A record with these candidates (notation and assessment) in stored order.
TPositionInformation Record(const std::vector<std::pair<std::string, int>>& candidates) {
  TPositionInformation p;
  for (const auto& [notation, assessment] : candidates) {
    TCandidateRecord& c = p.CandidateArray[p.NumberOfCandidates++];
    c.Notation = notation;
    c.NumericAssessment = std::int16_t(assessment);
  }
  return p;
}

std::vector<std::string> Shown(const TCandidateListModel& list) {
  std::vector<std::string> texts;
  for (const TCandidateRowData& row : list.Rows())
    texts.push_back(row.MoveNotation + "@" + std::to_string(row.Index));
  return texts;
}

TEST(CandidateListModel, DisplayOrderKeepsTheStoredPlaces) {
  TPositionInformation p = Record({{"e5", 20}, {"c5", 40}, {"e6", 30}, {"a6", 90}});
  TEbookWindowSettings byAssessment;
  byAssessment.SortCandidatesBy = kSortCandidatesByNumericAssessment;
  TCandidateListModel list;
  for (int i : {3, 0, 1, 2}) list.Show(i);
  list.Sort(p, true, TEbookWindowSettings{});
  list.BuildRows(p, true);
  EXPECT_EQ(Shown(list), (std::vector<std::string>{"e5@0", "c5@1", "e6@2", "a6@3"}));
  list.Sort(p, false, byAssessment);
  list.BuildRows(p, false);
  EXPECT_EQ(Shown(list), (std::vector<std::string>{"...e5@0", "...e6@2", "...c5@1", "...a6@3"}));
  list.SetHighlighted(2);
  EXPECT_EQ(list.StoredIndexOfHighlight(), 1);
  EXPECT_EQ(list.RowOfStored(3), 3);
  EXPECT_EQ(list.RowOfStored(4), -1);
  list.SetHighlighted(4);  // out of range: ignored
  EXPECT_EQ(list.Highlighted(), 2);

  // Deleting the row of e6 (stored place 2): a6 moves up to place 2.
  std::move(p.CandidateArray.begin() + 3, p.CandidateArray.begin() + 4,
            p.CandidateArray.begin() + 2);
  --p.NumberOfCandidates;
  list.Remove(1, p, false);
  EXPECT_EQ(Shown(list), (std::vector<std::string>{"...e5@0", "...c5@1", "...a6@2"}));
  EXPECT_EQ(list.Highlighted(), 2);
  list.Remove(2, p, false);  // the highlight stays on the last row
  EXPECT_EQ(list.Highlighted(), 1);
  list.Clear();
  list.BuildRows(p, true);
  EXPECT_EQ(list.Highlighted(), -1);
  list.HighlightFirst();
  EXPECT_EQ(list.Highlighted(), -1);
}

}  // namespace
}  // namespace tav::test
