// Backsolving from the ebook window: the step taken for each position passed
// on the way back, and "Backsolve Now..." with its progress and summary.
#include <gtest/gtest.h>

#include "ebook_test_support.h"

namespace tav::test {
namespace {

// Every backsolving test starts from these settings, with all three parts switched on (the summary
// message names them rates, numeric assessments and subtree sizes). realTime decides whether
// stepping back also backsolves. Tests switch single parts off from this base.
TEbookWindowSettings Backsolving(bool realTime) {
  TEbookWindowSettings s;
  s.WantsRealTimeBackSolving = realTime;
  s.WantsInformantRatesBackSolved = true;
  s.WantsNumericAssessmentsBackSolved = true;
  s.WantsAccumulationsBackSolved = true;
  return s;
}

// 1.e4 e5 with "White is better" and +35 on the leaf, 1.d4 with equality.
// Backsolved: 1.e4 carries "White is better", +35 and 2 positions, the start
// "White is better", +35 and 4 positions.
void BuildRatedTree(ControllerRig& rig) {
  // 1.d4 is played first so that the start holds two candidates, d4 and e4, with e4 listed second
  // in the rows checked later.
  Play(*rig.c, {"d4"});
  rig.c->SetStaticInformantRate(kEqual);
  rig.c->JumpToStartingPosition();
  Play(*rig.c, {"e4", "e5"});
  rig.c->SetStaticInformantRate(kWhiteBetter);
  // The scripted dialog takes its answer from the front of this queue. The answer must therefore
  // be pushed before AskToEditAssessment opens the dialog.
  rig.dialogs.assessments.push_back(35);
  rig.c->AskToEditAssessment();
}

// Holds the three backsolved values of one position, so that one EXPECT_EQ compares them together.
// The defaulted == and the PrintTo below let gtest compare them and print a readable value when a
// check fails.
struct TStored {
  InformantRateType Rate;
  int Assessment;
  int Size;
  friend bool operator==(const TStored&, const TStored&) = default;
};

// Reads straight from the file rather than from the controller, so the checks see only what was
// really written back.
TStored Stored(const std::string& file, const std::vector<std::string>& moves) {
  const TPositionInformation p = ReadRecord(file, After(moves));
  return {p.BacksolvedInformantRate, p.NumericAssessment, p.TotalVariationsInTree};
}

void PrintTo(const TStored& s, std::ostream* os) {
  *os << "{rate " << int(s.Rate) << ", " << s.Assessment << ", " << s.Size << "}";
}

// A position never backsolved: no rate, no assessment, and a subtree of 1 that counts only the
// position itself.
const TStored kUntouched{kNoRate, kNoNumericAssessment, 1};

TEST(EbookBacksolving, StepsBackCarryTheLineUpWhenTheRealTimePreferenceIsOn) {
  using Step = void (TEbookController::*)();
  struct Case {
    const char* name;
    Step step;
    bool realTime;
    bool readOnly;
  };
  // The member pointer lets one loop body run both steps back. The last two cases each block the
  // backsolving in a different way.
  const Case cases[] = {
      {"back to start", &TEbookController::BackToStart, true, false},
      {"back to last branch", &TEbookController::BackToLastBranch, true, false},
      {"preference off", &TEbookController::BackToStart, false, false},
      {"read-only", &TEbookController::BackToStart, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ControllerRig rig(Backsolving(k.realTime));
    ASSERT_TRUE(rig.Open());
    BuildRatedTree(rig);
    // UpdateTheBook writes the pending edits first, so the read-only case still has the rated tree
    // on file and only the step back is held off.
    if (k.readOnly) {
      rig.c->UpdateTheBook();
      rig.c->SetReadOnly(true);
    }
    ((*rig.c).*k.step)();
    ASSERT_EQ(rig.c->NumberOfPliesPlayed(), 0);
    // Subtree sizes count positions. The leaf after 1...e5 is 1, so 1.e4 gets 1 + 1 = 2 and the
    // start gets 1 + 1 (1.d4) + 2 = 4.
    const bool solved = k.realTime && !k.readOnly;
    EXPECT_EQ(Stored(rig.file, {"e4"}), (solved ? TStored{kWhiteBetter, 35, 2} : kUntouched));
    EXPECT_EQ(Stored(rig.file, {}), (solved ? TStored{kWhiteBetter, 35, 4} : kUntouched));
    // The list shows what the positions below hold now, the start its own values.
    const auto& rows = rig.c->Rows();
    ASSERT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"d4", "e4"}));
    EXPECT_EQ(rows[1].BacksolvedRate, solved ? kWhiteBetter : kNoRate);
    EXPECT_EQ(rows[1].NumericAssessment, solved ? 35 : kNoNumericAssessment);
    EXPECT_EQ(rows[1].BacksolvedVariations, solved ? 2 : 1);
    EXPECT_EQ(rig.c->BacksolvedRate(), solved ? kWhiteBetter : kNoRate);
    EXPECT_EQ(rig.c->AssessmentText(), solved ? "+35" : "");
    if (k.readOnly) rig.c->SetReadOnly(false);
  }
}

// Only rates are on here. The rate still carries up to both positions, while the assessment stays
// unset and each size stays 1.
TEST(EbookBacksolving, TheStepChangesOnlyThePartsSwitchedOn) {
  TEbookWindowSettings settings = Backsolving(true);
  settings.WantsNumericAssessmentsBackSolved = false;
  settings.WantsAccumulationsBackSolved = false;
  ControllerRig rig(settings);
  ASSERT_TRUE(rig.Open());
  BuildRatedTree(rig);
  rig.c->BackToStart();
  EXPECT_EQ(Stored(rig.file, {"e4"}), (TStored{kWhiteBetter, kNoNumericAssessment, 1}));
  EXPECT_EQ(Stored(rig.file, {}), (TStored{kWhiteBetter, kNoNumericAssessment, 1}));
}

TEST(EbookBacksolving, BacksolveNowSolvesTheWholeTreeAndSaysWhatItDid) {
  ControllerRig rig(Backsolving(false));
  ASSERT_TRUE(rig.Open());
  BuildRatedTree(rig);
  // 1.d4 d5 2.Nf3 Nf6 3.Ng1 Ng8 comes back to the position after 1...d5.
  rig.c->JumpToStartingPosition();
  // The knights go out and back, so the sixth ply reaches the position after 1...d5 again. That is
  // one cycle, and the window stands there at 6 plies.
  Play(*rig.c, {"d4", "d5", "Nf3", "Nf6", "Ng1", "Ng8"});
  Play(*rig.c, {"c4"});
  rig.c->SetStaticInformantRate(kUnclear);
  rig.c->BackOnePly();  // the cycle's position, with an edit of its own
  rig.c->SetCertainty(2);
  // Nine positions are visited: the start, 1.d4, 1.e4, 1...e5, 1...d5, 2.Nf3, 2...Nf6, 3.Ng1 and
  // 2.c4. The position after 3...Ng8 is the one after 1...d5.
  rig.prompts.Expect("information",
                     "Backsolving is finished (rates, numeric assessments, subtree sizes).\r"
                     "Positions visited: 9\rPositions changed: 7\rCycles found: 1");
  rig.c->BacksolveNow();
  // Each progress window is logged as its caption and heading joined by ", ".
  EXPECT_EQ(rig.dialogs.progressShown,
            std::vector<std::string>{"Backsolving, Backsolving from the start"});
  EXPECT_GT(rig.dialogs.reports, 0);
  EXPECT_EQ(ReadRecord(rig.file, After({"d4", "d5"})).Certainty, 2);  // kept by the pass
  EXPECT_EQ(Stored(rig.file, {"e4"}), (TStored{kWhiteBetter, 35, 2}));
  EXPECT_EQ(Stored(rig.file, {}).Rate, kWhiteBetter);
  // The window shows the position as solved: White prefers the repetition
  // through 2.Nf3 to the unclear 2.c4.
  EXPECT_EQ(rig.c->BacksolvedRate(), kLoop);
  ASSERT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"Nf3", "c4"}));
  EXPECT_EQ(rig.c->Rows()[0].BacksolvedRate, kLoop);
  EXPECT_EQ(rig.c->Rows()[1].BacksolvedRate, kUnclear);
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 6);
  // After the pass the controller has no edits waiting to be written.
  EXPECT_FALSE(rig.c->BookNeedsUpdated());

  // Again: nothing left to change.
  rig.prompts.Expect("information",
                     "Backsolving is finished (rates, numeric assessments, subtree sizes).\r"
                     "Positions visited: 9\rPositions changed: 0\rCycles found: 1");
  // A second pass over the same tree visits the same 9 positions but finds nothing to change.
  rig.c->BacksolveNow();
}

TEST(EbookBacksolving, BacksolveNowRefusesOrSaysWhyNothingChanged) {
  struct Case {
    const char* name;
    std::function<void(ControllerRig&)> set;
    std::string kind;
    std::string said;
  };
  // Each case blocks the pass in another way. With stopAfterReports at 0, the work sees a stop
  // request from the very first report.
  const Case cases[] = {
      {"read-only", [](ControllerRig& r) { r.c->SetReadOnly(true); }, "message",
       kReadOnlyMessage},
      {"all parts off",
       [](ControllerRig& r) {
         TEbookWindowSettings s = r.c->Settings();
         s.WantsInformantRatesBackSolved = s.WantsNumericAssessmentsBackSolved =
             s.WantsAccumulationsBackSolved = false;
         r.c->ProgramPreferencesChanged(s);
       },
       "message",
       "Nothing is backsolved while the preferences WantsInformantRatesBackSolved, "
       "WantsNumericAssessmentsBackSolved and WantsAccumulationsBackSolved are all off.\r"
       "Switch on the values to carry up in the preferences file TavolinPrefs126.INI."},
      {"stopped", [](ControllerRig& r) { r.dialogs.stopAfterReports = 0; }, "information",
       "Backsolving was stopped. Nothing was changed."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ControllerRig rig(Backsolving(false));
    ASSERT_TRUE(rig.Open());
    BuildRatedTree(rig);
    rig.c->JumpToStartingPosition();
    k.set(rig);
    rig.prompts.Expect(k.kind, k.said);
    rig.c->BacksolveNow();
    // In every case both the start and 1.e4 stay untouched, so a refused or stopped pass writes
    // nothing. With realTime off, JumpToStartingPosition does not backsolve either.
    for (const auto& line : std::vector<std::vector<std::string>>{{}, {"e4"}})
      EXPECT_EQ(Stored(rig.file, line), kUntouched);
    rig.c->SetReadOnly(false);
  }
}

TEST(EbookBacksolving, BacksolveNowCanStartFromTheCurrentPosition) {
  TEbookWindowSettings settings = Backsolving(false);
  settings.StartSolvingFromCurrentPosition = true;
  ControllerRig rig(settings);
  ASSERT_TRUE(rig.Open());
  BuildRatedTree(rig);
  // The window now stands after 1.e4. The pass visits only that position and 1...e5, and changes
  // only 1.e4, so the start stays untouched.
  rig.c->BackOnePly();
  rig.prompts.Expect("information",
                     "Backsolving is finished (rates, numeric assessments, subtree sizes).\r"
                     "Positions visited: 2\rPositions changed: 1\rCycles found: 0");
  rig.c->BacksolveNow();
  EXPECT_EQ(rig.dialogs.progressShown,
            std::vector<std::string>{"Backsolving, Backsolving from the current position"});
  EXPECT_EQ(Stored(rig.file, {"e4"}), (TStored{kWhiteBetter, 35, 2}));
  EXPECT_EQ(Stored(rig.file, {}), kUntouched);
}

}  // namespace
}  // namespace tav::test
