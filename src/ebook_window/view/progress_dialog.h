#pragma once
// The progress window of long work that runs on the user-interface thread
// (backsolving, converting older ebooks): a caption, a heading, a bar, the
// running text the work reports and a "Stop" button. The work sees it as its
// Progress; reports let pending window events run now and then, which is
// how the Stop button and repaints get through. While it is up, the rest of
// the program takes no input.
#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <string>

#include "core/interfaces.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tav {

class TProgressDialog : public QDialog, public Progress {
  Q_OBJECT

 public:
  explicit TProgressDialog(QWidget* parent = nullptr);

  // Shows the window, runs the work with it as Progress and hides it again
  // (also when the work throws).
  void Run(const std::function<void(Progress&)>& work);

  // Lets a further step of the same work run after Stop ended the one
  // before (the button reads "Stop" again).
  void ClearStopRequest();

  // The caption and the line above the bar; may change between steps.
  void SetCaption(const std::string& caption);
  void SetHeading(const std::string& heading);

  // Progress. A total of 0 or less shows a busy bar.
  void Report(std::int64_t done, std::int64_t total, const std::string& text) override;
  bool StopRequested() override;

  QLabel* Heading() const { return fHeading; }
  QLabel* Text() const { return fText; }
  QProgressBar* Bar() const { return fBar; }
  QPushButton* StopButton() const { return fStop; }

  // Called with the window after each report that updated it (tests and
  // screenshots look at it there).
  static std::function<void(TProgressDialog&)>& ReportHook();

 protected:
  // Closing the window asks for a stop, like the button.
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LetEventsRun();

  QLabel* fHeading;
  QProgressBar* fBar;
  QLabel* fText;
  QPushButton* fStop;
  QElapsedTimer fSinceEvents;
  bool fStopRequested = false;
};

}  // namespace tav
