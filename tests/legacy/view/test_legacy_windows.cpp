// The windows of a conversion: the progress window through both steps, its
// Stop, and the summary, headless. With TAV_LEGACY_SNAPSHOT_DIR set,
// pictures of the windows are written there for a look by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "../legacy_test_support.h"
#include "core/utils.h"
#include "ebook_window/view/progress_dialog.h"
#include "legacy/view/legacy_windows.h"

namespace tav::legacy::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The window as drawn.
void Keep(QWidget& window, const QString& name) {
  // Pictures are taken only on request: with the variable unset or empty nothing is drawn or
  // written, so ordinary runs stay headless.
  const QByteArray dir = qgetenv("TAV_LEGACY_SNAPSHOT_DIR");
  if (dir.isEmpty()) return;
  // Pending events are handled first so the grab shows the window after its latest update.
  QApplication::processEvents();
  // Written as "<name>.png" in that folder, e.g. summary.png.
  window.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name + ".png"));
}

// What the progress window showed at a report.
struct Seen {
  std::string caption, heading, text;
  bool stopEnabled;
};

// Builds a rich ebook, writes an older set from it, and creates the ebook to convert into; every
// progress report is then recorded in seen.
class ConversionWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRichEbook(dir / "rich.4MD");
    // Needs rich.4MD from the line above, and the book must exist before any conversion.
    WriteSetFromEbook(dir / "rich.4MD", old, 2);
    ASSERT_TRUE(CreateEbookForConversion(book, converted.string()));
    // Runs at each progress report; the flags make the first report of each step, and only that
    // one, save a picture.
    TProgressDialog::ReportHook() = [this](TProgressDialog& d) {
      seen.push_back({d.windowTitle().toStdString(), d.Heading()->text().toStdString(),
                      d.Text()->text().toStdString(), d.StopButton()->isEnabled()});
      if (d.windowTitle() == "Adding Ebook" && !keptPositions) {
        keptPositions = true;
        Keep(d, "progress-positions");
      }
      if (d.windowTitle() == "Importing Board Names" && !keptNames) {
        keptNames = true;
        Keep(d, "progress-names");
      }
    };
  }
  // The hook outlives the fixture and captures this, so it is cleared for the tests after.
  void TearDown() override { TProgressDialog::ReportHook() = nullptr; }

  // Collapses repeats in a row: A, A, B gives A, B, while A, B, A stays A, B, A, so interleaved
  // steps would show.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const Seen& s : seen)
      if (captions.empty() || captions.back() != s.caption) captions.push_back(s.caption);
    return captions;
  }

  TempDir dir;
  // Declared after dir, whose path these initializers use; members are built in declaration order.
  fs::path old = dir / "old.2MD";
  fs::path converted = dir / "new.4MD";
  ScriptedPrompts prompts;
  // prompts is declared above, so it exists when the book takes it.
  TBook45 book{prompts};
  std::vector<Seen> seen;
  bool keptPositions = false, keptNames = false;
};

TEST_F(ConversionWindows, ThePositionStepAndTheNameStepShowInTurn) {
  const auto report = ConvertWithProgress(book, old.string(), prompts, nullptr);
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->PositionsStopped);
  EXPECT_EQ(report->PositionsWritten, report->PositionsInOldEbook);
  EXPECT_EQ(report->NamesWritten, 4);
  // The last report of each step always reaches the window.
  EXPECT_EQ(Captions(), (Lines{"Adding Ebook", "Importing Board Names"}));
  // Scans from the end for the last report with that caption, or gives an empty Seen so the checks
  // that follow fail.
  const auto last = [&](const std::string& caption) {
    for (auto s = seen.rbegin(); s != seen.rend(); ++s)
      if (s->caption == caption) return *s;
    return Seen{};
  };
  const Seen positions = last("Adding Ebook");
  EXPECT_EQ(positions.heading, "Adding Positions From: old.2MD");
  // rfind with position 0 is a starts-with test; only the prefix is compared because the speed
  // varies from run to run.
  EXPECT_EQ(
      positions.text.rfind(
          "Positions: " + ThousandsSeparated(report->PositionsRead) + "   Errors: 0   Speed: ", 0),
      0u)
      << positions.text;
  const Seen names = last("Importing Board Names");
  EXPECT_EQ(names.heading, "Adding named positions from the ebook old.2MD");
  EXPECT_NE(names.text.find("Processed: 4   Total: 4"), std::string::npos) << names.text;
  // The window is gone when the work has ended.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<TProgressDialog*>(w) && w->isVisible());
}

TEST_F(ConversionWindows, StopEndsThePositionStepAndTheNamesAreStillAdded) {
  // Stop is pressed as soon as the window is up, before the first position.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TProgressDialog*>(w); d && d->isVisible())
        d->StopButton()->click();
  });
  const auto report = ConvertWithProgress(book, old.string(), prompts, nullptr);
  ASSERT_TRUE(report.has_value());
  EXPECT_TRUE(report->PositionsStopped);
  // Exactly one position is expected to be read before the stop takes effect.
  EXPECT_EQ(report->PositionsRead, 1);
  EXPECT_FALSE(report->NamesStopped);
  EXPECT_EQ(report->NamesWritten, 4);
  // Stop is expected to be usable again in the names step.
  for (const Seen& s : seen)
    if (s.caption == "Importing Board Names") EXPECT_TRUE(s.stopEnabled);
  const Lines lines = report->SummaryLines(10);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Adding positions was stopped."), lines.end());
}

TEST_F(ConversionWindows, AnOlderEbookThatCannotBeOpenedIsSaidAndNothingIsWritten) {
  const std::int64_t before = book.NumberOfPositions();
  prompts.Expect("message",
                 "Database file does not exist.  Folder or file name may have illegal characters.");
  EXPECT_FALSE(ConvertWithProgress(book, (dir / "none.2MD").string(), prompts, nullptr));
  EXPECT_EQ(book.NumberOfPositions(), before);
  // Failing to open the old ebook ends things before any progress window reports.
  EXPECT_TRUE(seen.empty());
}

TEST(ConversionSummary, SaysWhatWasConvertedAndListsWhatWasLeftOut) {
  TLegacyConversionReport report;
  report.PositionsInOldEbook = 1234567;
  report.PositionsRead = 1234567;
  report.PositionsWritten = 1234317;
  report.DamagedRecords = 250;
  report.NamesInOldEbook = report.NamesWritten = 12;
  // 250 problems, more than the window lists, to bring out the closing "and N more" line.
  for (int i = 1; i <= 250; ++i)
    report.Problems.push_back("Position " + std::to_string(i) +
                              ": the candidate count runs past the record's end.");
  TLegacySummaryWindow window("/home/u/Old Books/Najdorf.2MD", "/home/u/Ebooks/Najdorf.4MD",
                              report);
  EXPECT_EQ(window.windowTitle(), "Ebook Converted");
  EXPECT_EQ(window.Heading(), "The older ebook Najdorf.2MD was converted into Najdorf.4MD.");
  const QStringList lines = window.Lines();
  // Three count lines, the listed problems and one line for the rest; with 250 problems, "50 more"
  // means 200 are listed.
  ASSERT_EQ(lines.size(), 3 + TLegacySummaryWindow::kProblemsListed + 1);
  // Counts are shown with comma thousands separators.
  EXPECT_EQ(lines[0], "Positions converted: 1,234,317 of 1,234,567");
  EXPECT_EQ(lines[1], "Damaged records skipped: 250");
  EXPECT_EQ(lines[2], "Position names added: 12 of 12");
  EXPECT_EQ(lines[3], "Position 1: the candidate count runs past the record's end.");
  EXPECT_EQ(lines.back(), "... and 50 more");
  window.show();
  Keep(window, "summary");
}

}  // namespace
}  // namespace tav::legacy::test
