/*
 * Builds the Qt side of training: modal dialogs that the training controller calls through
 * TQtTrainingDialogs, and TTrainingPanel, which shows the gauge, the speed label and the stop and
 * complete buttons and serves as the controller's view. The panel owns the controller along with
 * the clock, random source and calendar it is built with. Button clicks and the one-second timer
 * reach the controller only through Run, which turns thrown errors into messages. The controller
 * calls back through the private TTrainingView overrides: starting training hides the listed
 * widgets and shows the panel, stopping reverses that, and both emit trainingChanged. The
 * pre-training dialog edits a copy of the settings and moves each mode's values between that copy
 * and its controls as the mode box changes.
 */
#include "ebook_window/view/training_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "board/view/chess_diagram.h"
#include "core/errors.h"
#include "store/sqlite.h"

namespace tav {

namespace {

// Converts controller text and day strings for Qt widgets.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A message box with "Don't show this message again" and two buttons.
TEndOfLineAnswer AskWithCheckBox(QWidget* parent, const QString& title, const QString& text,
                                 const QString& yes, const QString& no) {
  // NoButton leaves exactly the two buttons added below. The box lives on the stack and owns the
  // check box, so the check box is still alive when it is read after exec returns.
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
  QPushButton* go = box.addButton(yes, QMessageBox::AcceptRole);
  box.addButton(no, QMessageBox::RejectRole);
  auto* dontShow = new QCheckBox("Don't show this message again", &box);
  box.setCheckBox(dontShow);
  box.exec();
  // The first value is true only when the yes button was clicked, and any other way of closing
  // counts as false. The second value is the check box state, whichever button was used.
  return {box.clickedButton() == go, dontShow->isChecked()};
}

// The pre-training dialog ("Training").
class TPreTrainingDialog : public QDialog {
 public:
  // The settings are copied, so edits stay inside the dialog until Chosen returns them. summary is
  // called only while Review Due is the shown mode.
  TPreTrainingDialog(QWidget* parent, const TTrainingSettings& settings,
                     std::function<TReviewDueSummary(const TTrainingSettings&)> summary)
      : QDialog(parent), fSettings(settings), fSummary(std::move(summary)) {
    setWindowTitle("Training");
    auto* layout = new QVBoxLayout(this);
    fMode = new QComboBox(this);
    // Each item's index is the mode number: it is written to Mode and used to index Modes, so this
    // order must match the mode codes.
    fMode->addItems({"Random", "Random with Coverage", "Sequential with Coverage", "Review Due"});
    layout->addWidget(fMode);
    fDue = new QLabel(this);
    layout->addWidget(fDue);
    auto* groups = new QHBoxLayout;
    // Group fills fComputerPlays. Each radio button's id is its position in the list, and that id
    // is stored directly as ComputerPlays or RewindTo, so the item order must match those codes.
    groups->addWidget(
        Group("Computer Plays", {"White", "Black", "Both Sides", "Do Not Play"}, fComputerPlays));
    groups->addWidget(Group("After Training Rewind To",
                            {"Starting Position", "Where Training Began", "Last Branch"},
                            fRewindTo));
    layout->addLayout(groups);
    auto* numbers = new QFormLayout;
    fInARow = new QSpinBox(this);
    fInARow->setRange(1, 1000);
    fFirstTime = new QSpinBox(this);
    fFirstTime->setRange(0, 1000);
    numbers->addRow("In a row to complete", fInARow);
    numbers->addRow("First time credit", fFirstTime);
    layout->addLayout(numbers);
    fComputerTop = Check(layout, "Computer Must Play Top Candidate");
    fUserTop = Check(layout, "User Must Play Top Candidate");
    fHide = Check(layout, "Hide Information");
    fNotInBook = Check(layout, "Show \"Not a Candidate\" Message");
    fNoMore = Check(layout, "Show \"No More Candidates\" Message");
    fComplete = Check(layout, "Show \"Training Complete\" Message");
    auto* limit = new QHBoxLayout;
    fLimited = new QCheckBox("Limit Training to Move Number", this);
    fLimit = new QSpinBox(this);
    // The range matches the clamp in Load, so an out-of-range stored limit is shown clamped and is
    // saved back clamped when the dialog is accepted.
    fLimit->setRange(3, 200);
    limit->addWidget(fLimited);
    limit->addWidget(fLimit);
    layout->addLayout(limit);
    fLimitMessage = Check(layout, "Show \"Reached Depth Limit\" Message");
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Start", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // This is set before the connect below, so the initial index change cannot call Store while
    // the controls are still unloaded.
    fMode->setCurrentIndex(fSettings.Mode);
    Load();
    // At this point the controls still hold the previous mode, fShown, so they are stored into
    // that mode before the new one is loaded. Reversing the order would write one mode's values
    // into another mode.
    connect(fMode, &QComboBox::currentIndexChanged, this, [this](int) {
      Store(fShown);
      Load();
    });
  }

  // The settings with the shown controls stored into the chosen mode.
  TTrainingSettings Chosen() {
    Store(std::uint8_t(fMode->currentIndex()));
    fSettings.Mode = std::uint8_t(fMode->currentIndex());
    return fSettings;
  }

 private:
  // Assigns the new button group through the reference parameter, so the caller's member is set by
  // this call.
  QGroupBox* Group(const QString& title, const QStringList& items, QButtonGroup*& group) {
    auto* box = new QGroupBox(title, this);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
      auto* radio = new QRadioButton(items[i], box);
      group->addButton(radio, i);
      layout->addWidget(radio);
    }
    return box;
  }
  QCheckBox* Check(QVBoxLayout* layout, const QString& text) {
    auto* box = new QCheckBox(text, this);
    layout->addWidget(box);
    return box;
  }
  // Non-coverage modes show 1 and 1 in the disabled spin boxes and an unchecked, disabled Training
  // Complete box. Their stored values stay untouched because Store skips those fields for such
  // modes. The move-limit controls come from fSettings as a whole, so they look the same in every
  // mode.
  void Load() {
    fShown = std::uint8_t(fMode->currentIndex());
    const TTrainingModeSettings& m = fSettings.Modes[fShown];
    const bool coverage = IsCoverageMode(fShown);
    // The stored values must be valid item positions, 0..3 for ComputerPlays and 0..2 for
    // RewindTo, because button() returns no button for any other id.
    fComputerPlays->button(m.ComputerPlays)->setChecked(true);
    fRewindTo->button(m.RewindTo)->setChecked(true);
    fInARow->setValue(coverage ? m.HowManyInARowToComplete : 1);
    fFirstTime->setValue(coverage ? m.FirstTimeCredit : 1);
    fInARow->setEnabled(coverage);
    fFirstTime->setEnabled(coverage);
    fComputerTop->setChecked(m.ComputerMustPlayTopCandidate);
    fUserTop->setChecked(m.HumanMustPlayTopCandidate);
    fHide->setChecked(m.HideInformation);
    fNotInBook->setChecked(m.ShowNotInTheBookMessage);
    fNoMore->setChecked(m.ShowNoMoreCandidatesMessage);
    fComplete->setChecked(coverage && m.ShowTrainingCompleteMessage);
    fComplete->setEnabled(coverage);
    fLimited->setChecked(fSettings.LimitedByMoves);
    fLimit->setValue(std::clamp(fSettings.LimitedNumberOfMoves, 3, 200));
    fLimitMessage->setChecked(fSettings.ShowLimitedReachedMessage);
    fDue->setVisible(fShown == kTrainingReviewDue);
    if (fShown == kTrainingReviewDue) {
      // The summary is asked for with a copy whose Mode is Review Due, since fSettings.Mode may
      // still hold the mode the dialog opened with.
      TTrainingSettings s = fSettings;
      s.Mode = fShown;
      const TReviewDueSummary due = fSummary(s);
      fDue->setText(QString("Due today: %1    Next due: %2")
                        .arg(due.DueToday)
                        .arg(due.NextDue ? Q(DayText(*due.NextDue)) : QString("none")));
    }
  }
  // Coverage-only values are written only for coverage modes, so the disabled placeholder values
  // never overwrite them. The move-limit settings are shared by all modes and are written on every
  // call.
  void Store(std::uint8_t mode) {
    TTrainingModeSettings& m = fSettings.Modes[mode];
    // Load always checks one button in each group, so checkedId here is a valid item position.
    m.ComputerPlays = std::uint8_t(fComputerPlays->checkedId());
    m.RewindTo = std::uint8_t(fRewindTo->checkedId());
    if (IsCoverageMode(mode)) {
      m.HowManyInARowToComplete = fInARow->value();
      m.FirstTimeCredit = fFirstTime->value();
      m.ShowTrainingCompleteMessage = fComplete->isChecked();
    }
    m.ComputerMustPlayTopCandidate = fComputerTop->isChecked();
    m.HumanMustPlayTopCandidate = fUserTop->isChecked();
    m.HideInformation = fHide->isChecked();
    m.ShowNotInTheBookMessage = fNotInBook->isChecked();
    m.ShowNoMoreCandidatesMessage = fNoMore->isChecked();
    fSettings.LimitedByMoves = fLimited->isChecked();
    fSettings.LimitedNumberOfMoves = fLimit->value();
    fSettings.ShowLimitedReachedMessage = fLimitMessage->isChecked();
  }

  TTrainingSettings fSettings;
  std::function<TReviewDueSummary(const TTrainingSettings&)> fSummary;
  // The mode whose values the controls currently hold. A mode switch stores the controls into this
  // mode.
  std::uint8_t fShown = 0;
  QComboBox* fMode;
  QLabel* fDue;
  QButtonGroup* fComputerPlays = nullptr;
  QButtonGroup* fRewindTo = nullptr;
  QSpinBox* fInARow;
  QSpinBox* fFirstTime;
  QCheckBox *fComputerTop, *fUserTop, *fHide, *fNotInBook, *fNoMore, *fComplete, *fLimited,
      *fLimitMessage;
  QSpinBox* fLimit;
};

}  // namespace

// ---- dialogs ----------------------------------------------------------------------------

std::optional<TTrainingSettings> TQtTrainingDialogs::PreTraining(
    const TTrainingSettings& settings,
    const std::function<TReviewDueSummary(const TTrainingSettings&)>& summary) {
  // The dialog is modal. Cancel or closing it gives nullopt; Start gives the settings with the
  // shown mode's controls stored into them.
  TPreTrainingDialog dialog(fParent, settings, summary);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Chosen();
}

TEndOfLineAnswer TQtTrainingDialogs::NoMoreCandidates() {
  return AskWithCheckBox(fParent, "Training", "There are no more candidate moves in this line.",
                         "Continue Training", "Stop Here");
}

TEndOfLineAnswer TQtTrainingDialogs::TrainingComplete(const std::string& text) {
  return AskWithCheckBox(fParent, "Training Complete", Q(text), "OK", "Cancel");
}

// Only the next and stop buttons map to their own choices. The Continue button, or any other way
// of closing the box, continues training.
TTrainingLoopChoice TQtTrainingDialogs::Repetition() {
  QMessageBox box(QMessageBox::Question, "Training Repetition", "You are repeating this position.",
                  QMessageBox::NoButton, fParent);
  QPushButton* next = box.addButton("Go To Next Variation", QMessageBox::AcceptRole);
  QPushButton* stop = box.addButton("Stop Training", QMessageBox::RejectRole);
  box.addButton("Continue Training", QMessageBox::ActionRole);
  box.exec();
  if (box.clickedButton() == next) return kTrainingLoopChoiceNextVariation;
  if (box.clickedButton() == stop) return kTrainingLoopChoiceStopTraining;
  return kTrainingLoopChoiceContinueTraining;
}

// Only Ok confirms the reset; Cancel or closing the box returns false.
bool TQtTrainingDialogs::ConfirmReset() {
  return QMessageBox::question(fParent, "Reset Training",
                               "Are you sure you want to reset training for this ebook?",
                               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// The value labels are created without a parent, but addRow reparents them into the dialog, so
// they are destroyed along with it.
void TQtTrainingDialogs::Results(const TTrainingResults& r) {
  QDialog dialog(fParent);
  dialog.setWindowTitle("Training Results");
  auto* form = new QFormLayout(&dialog);
  form->addRow("Played Correctly:", new QLabel(QString::number(r.PlayedCorrectly)));
  form->addRow("Errors:", new QLabel(QString::number(r.Errors)));
  form->addRow("Percentage:", new QLabel(QString::number(r.Percentage)));
  form->addRow("Moves per minute:", new QLabel(QString::number(r.MovesPerMinute)));
  form->addRow("Peak Speed:", new QLabel(QString::number(r.PeakSpeed)));
  form->addRow("Score:", new QLabel(QString::number(r.Score)));
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(ok, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  form->addRow(ok);
  dialog.exec();
}

// ---- the panel ----------------------------------------------------------------------------

TTrainingPanel::TTrainingPanel(QWidget* parent, TEbookController& ebook, Prompts& prompts,
                               TChessDiagram2D& diagram, std::vector<QWidget*> hideAlways,
                               std::vector<QWidget*> hideInformation,
                               const TTrainingSettings& settings,
                               std::function<void(const TTrainingSettings&)> saveSettings)
    : QWidget(parent),
      fEbook(ebook),
      fPrompts(prompts),
      fDiagram(diagram),
      fHideAlways(std::move(hideAlways)),
      fHideInformation(std::move(hideInformation)),
      fSaveSettings(std::move(saveSettings)),
      fDialogs(parent) {
  // fDialogs is given the panel's parent rather than the panel, because the panel stays hidden
  // whenever training is off.
  auto* layout = new QVBoxLayout(this);
  auto* gaugeRow = new QHBoxLayout;
  fGaugeLabel = new QLabel("Complete:", this);
  fGauge = new QProgressBar(this);
  // The range 0..100 matches the percent that GaugeChanged receives.
  fGauge->setRange(0, 100);
  gaugeRow->addWidget(fGaugeLabel);
  gaugeRow->addWidget(fGauge, 1);
  layout->addLayout(gaugeRow);
  fSpeed = new QLabel(this);
  layout->addWidget(fSpeed);
  auto* buttons = new QHBoxLayout;
  fStop = new QPushButton("Stop Training", this);
  fComplete = new QPushButton("Complete Training", this);
  buttons->addWidget(fStop);
  buttons->addWidget(fComplete);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->addStretch(1);
  // One tick per second. The timer starts and stops only when the controller calls
  // SetTrainingTimer.
  fTimer.setInterval(1000);
  // Every entry into the controller goes through Run, so an assertion or store error becomes a
  // message instead of escaping a Qt slot.
  connect(&fTimer, &QTimer::timeout, this, [this] { Run([this] { fController->TimerTick(); }); });
  connect(fStop, &QPushButton::clicked, this,
          [this] { Run([this] { fController->StopTraining(); }); });
  connect(fComplete, &QPushButton::clicked, this,
          [this] { Run([this] { fController->CompleteTraining(); }); });
  // TTrainingView is a private base, so the conversion to it has to happen inside the class.
  TTrainingView& view = *this;
  // fDialogs, fClock, fRandom and fCalendar are declared before fController, so they are built
  // before the controller and destroyed after it.
  fController = std::make_unique<TTrainingController>(fEbook, view, fDialogs, fPrompts, fClock,
                                                      fRandom, fCalendar, settings);
  // The panel stays hidden until the controller calls TrainingStarted.
  hide();
}

// fTimer is declared after fController, so the timer is destroyed first and cannot fire into a
// controller that is already gone.
TTrainingPanel::~TTrainingPanel() = default;

// The connected lambdas call through fController, so after the replacement they reach the new
// controller. The old controller is destroyed, and its current settings carry over to the new one.
void TTrainingPanel::UseForTests(TTrainingDialogs& dialogs, Clock& clock, Random& random,
                                 Calendar& calendar) {
  const TTrainingSettings settings = fController->Settings();
  TTrainingView& view = *this;
  fController = std::make_unique<TTrainingController>(fEbook, view, dialogs, fPrompts, clock,
                                                      random, calendar, settings);
}

// Assertion failures show their own message. Other standard exceptions show what(), unless
// sql::AlreadyShown reports the error as already shown, so one failure is not reported twice.
// Exceptions not derived from std::exception are not caught here.
void TTrainingPanel::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const EAssertionFailed& e) {
    fPrompts.Message(e.Message());
  } catch (const std::exception& e) {
    if (!sql::AlreadyShown(e)) fPrompts.Message(e.what());
  }
}

// The hideAlways widgets are hidden on every start, and the hideInformation widgets only when the
// mode hides information. The gauge and its label appear only when withGauge is true.
void TTrainingPanel::TrainingStarted(bool withGauge, bool hideInformation) {
  for (QWidget* w : fHideAlways) w->hide();
  for (QWidget* w : fHideInformation) w->setVisible(!hideInformation);
  fGauge->setVisible(withGauge);
  fGaugeLabel->setVisible(withGauge);
  show();
  emit trainingChanged(true);
}

// Both lists are shown again, whatever their visibility was before training started.
void TTrainingPanel::TrainingStopped() {
  hide();
  for (QWidget* w : fHideAlways) w->show();
  for (QWidget* w : fHideInformation) w->show();
  emit trainingChanged(false);
}

void TTrainingPanel::SetTrainingTimer(bool enabled) {
  if (enabled)
    fTimer.start();
  else
    fTimer.stop();
}

void TTrainingPanel::GaugeChanged(int percent) {
  fGauge->setValue(percent);
}

void TTrainingPanel::SpeedChanged(const std::string& text) {
  fSpeed->setText(Q(text));
}

// Does nothing when no save callback was given.
void TTrainingPanel::SaveTrainingSettings(const TTrainingSettings& settings) {
  if (fSaveSettings) fSaveSettings(settings);
}

// Reports a drag in progress on the board diagram, so the controller can tell whether the user is
// moving a piece.
bool TTrainingPanel::UserIsDragging() {
  return fDiagram.CurrentlyDraggingAPiece();
}

}  // namespace tav
