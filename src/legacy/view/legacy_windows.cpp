/*
 * Converts an older ebook under a progress dialog and shows the result in a summary dialog.
 * ConvertWithProgress builds the conversion on the dialog and a steady clock and runs it inside
 * the dialog's Run. As each step starts, it retitles the dialog. The summary window puts the
 * report's lines into a read-only, unwrapped text box, and Heading and Lines read them back.
 */
#include "legacy/view/legacy_windows.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <filesystem>

#include "ebook_window/view/progress_dialog.h"

namespace tav::legacy {

namespace {

// Only the last part of the path goes into titles; the summary's tooltip holds the new file's full
// path.
std::string FileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

std::optional<TLegacyConversionReport> ConvertWithProgress(TBook45& book,
                                                           const std::string& oldFile,
                                                           Prompts& prompts, QWidget* parent) {
  TProgressDialog dialog(parent);
  SteadyClock clock;
  TLegacyConversion conversion(book, prompts, dialog, clock);
  bool opened = false;
  // The conversion runs inside dialog.Run and sets `opened` there. It reports through the dialog
  // it was built with, not through the Progress argument.
  dialog.Run([&](Progress&) {
    opened = conversion.Run(oldFile, [&](TLegacyStep step) {
      if (step == TLegacyStep::kPositions) {
        dialog.SetCaption("Adding Ebook");
        dialog.SetHeading("Adding Positions From: " + FileNameOf(oldFile));
      } else {
        // Stop ends one step: the names are still added after it.
        dialog.ClearStopRequest();
        dialog.SetCaption("Importing Board Names");
        dialog.SetHeading("Adding named positions from the ebook " + FileNameOf(oldFile));
      }
      // Each step starts with an empty report.
      dialog.Report(0, 0, "");
    });
  });
  // A report exists only when the older ebook could be opened.
  if (!opened) return std::nullopt;
  return conversion.Report();
}

TLegacySummaryWindow::TLegacySummaryWindow(const std::string& oldFile, const std::string& newFile,
                                           const TLegacyConversionReport& report, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Ebook Converted");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 14);
  layout->setSpacing(10);
  fHeading = QString::fromStdString("The older ebook " + FileNameOf(oldFile) +
                                    " was converted into " + FileNameOf(newFile) + ".");
  auto* heading = new QLabel(fHeading);
  heading->setWordWrap(true);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  heading->setToolTip(QString::fromStdString(newFile));
  layout->addWidget(heading);
  fLines = new QPlainTextEdit;
  fLines->setReadOnly(true);
  fLines->setLineWrapMode(QPlainTextEdit::NoWrap);
  // SummaryLines lists at most kProblemsListed of the records left out one by one.
  for (const std::string& line : report.SummaryLines(kProblemsListed))
    fLines->appendPlainText(QString::fromStdString(line));
  // Appending leaves the cursor at the end, so the view returns to the first line.
  fLines->moveCursor(QTextCursor::Start);
  // Stretch 1 gives the text box all the extra height.
  layout->addWidget(fLines, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(560, 320);
}

QString TLegacySummaryWindow::Heading() const {
  return fHeading;
}

QStringList TLegacySummaryWindow::Lines() const {
  // appendPlainText put each report line in its own block, so splitting at '\n' gives them back
  // one each.
  return fLines->toPlainText().split('\n');
}

TLegacySummaryWindow* ShowLegacySummary(const std::string& oldFile, const std::string& newFile,
                                        const TLegacyConversionReport& report, QWidget* parent) {
  auto* window = new TLegacySummaryWindow(oldFile, newFile, report, parent);
  // The window frees itself when closed, so the returned pointer is valid only until then. It is
  // shown without blocking, then raised and activated so that it comes in front.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace tav::legacy
