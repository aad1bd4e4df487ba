/*
 * Runs long work on the interface thread inside a modal dialog that serves as the work's Progress.
 * Run shows the dialog, lets events run once, calls the work and hides the dialog through a scope
 * guard even if the work throws. Report and StopRequested let pending events run at most every
 * kEventsEveryMs, timed by fSinceEvents, and that is when clicks on Stop arrive. Stop only sets
 * fStopRequested, which the work reads; closing the window or pressing Escape clicks Stop instead
 * of hiding the dialog.
 */
#include "ebook_window/view/progress_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tav {

namespace {

// Pending events run at most this often while the work reports.
constexpr int kEventsEveryMs = 40;

}  // namespace

TProgressDialog::TProgressDialog(QWidget* parent) : QDialog(parent) {
  setWindowModality(Qt::ApplicationModal);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setMinimumWidth(440);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 14);
  layout->setSpacing(10);
  fHeading = new QLabel;
  fHeading->setWordWrap(true);
  QFont bold = fHeading->font();
  bold.setBold(true);
  fHeading->setFont(bold);
  layout->addWidget(fHeading);
  fBar = new QProgressBar;
  // A range of 0 to 0 makes a busy bar until a report brings a positive total.
  fBar->setRange(0, 0);
  fBar->setTextVisible(true);
  layout->addWidget(fBar);
  fText = new QLabel;
  fText->setWordWrap(true);
  fText->setTextInteractionFlags(Qt::NoTextInteraction);
  layout->addWidget(fText);
  fStop = new QPushButton("Stop");
  // Enter does not press Stop by accident.
  fStop->setAutoDefault(false);
  connect(fStop, &QPushButton::clicked, this, [this] {
    // The flag is only read; the work has to ask StopRequested and end on its own.
    fStopRequested = true;
    fStop->setEnabled(false);
    fStop->setText("Stopping...");
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(fStop);
  layout->addLayout(buttons);
}

std::function<void(TProgressDialog&)>& TProgressDialog::ReportHook() {
  // One hook shared by every dialog, empty until a caller sets it.
  static std::function<void(TProgressDialog&)> hook;
  return hook;
}

void TProgressDialog::Run(const std::function<void(Progress&)>& work) {
  ClearStopRequest();
  show();
  raise();
  // Invalidating and then letting events run restarts the timer, and the dialog is painted before
  // the work starts.
  fSinceEvents.invalidate();
  LetEventsRun();
  // The guard's destructor hides the dialog when the work returns or throws.
  struct THide {
    TProgressDialog* dialog;
    ~THide() { dialog->hide(); }
  } hide{this};
  work(*this);
}

void TProgressDialog::ClearStopRequest() {
  fStopRequested = false;
  fStop->setEnabled(true);
  fStop->setText("Stop");
}

void TProgressDialog::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

void TProgressDialog::SetHeading(const std::string& heading) {
  fHeading->setText(QString::fromStdString(heading));
}

void TProgressDialog::Report(std::int64_t done, std::int64_t total, const std::string& text) {
  // The final report always gets through the throttle; e.g. done 200 of total 200.
  const bool last = total > 0 && done >= total;
  if (fSinceEvents.isValid() && fSinceEvents.elapsed() < kEventsEveryMs && !last) return;
  if (total > 0) {
    // The bar counts in thousandths, so that any total fits its int range.
    fBar->setRange(0, 1000);
    // E.g. done 37 of total 200 gives 185; the clamp keeps done above total or below 0 within the
    // bar.
    fBar->setValue(int(std::clamp<std::int64_t>(done * 1000 / total, 0, 1000)));
  } else {
    fBar->setRange(0, 0);
  }
  fText->setText(QString::fromStdString(text));
  if (ReportHook()) ReportHook()(*this);
  LetEventsRun();
}

bool TProgressDialog::StopRequested() {
  // Work that only asks for a stop still lets events run, so the Stop click gets through.
  if (!fSinceEvents.isValid() || fSinceEvents.elapsed() >= kEventsEveryMs) LetEventsRun();
  return fStopRequested;
}

void TProgressDialog::LetEventsRun() {
  QApplication::processEvents();
  fSinceEvents.start();
}

void TProgressDialog::closeEvent(QCloseEvent* event) {
  // The window goes when the work has ended; until then closing is Stop.
  if (isVisible()) fStop->click();
  // The close is always refused; only Run's guard hides the window.
  event->ignore();
}

void TProgressDialog::keyPressEvent(QKeyEvent* event) {
  // Escape would reject (hide) the dialog while the work still runs.
  if (event->key() == Qt::Key_Escape) {
    fStop->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tav
