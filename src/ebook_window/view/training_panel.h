#pragma once
// The training controls of the ebook window ("Stop Training", "Complete
// Training", the "Complete:" gauge and the "Speed:" label), the training
// timer, and the Qt dialogs of training; a view over TTrainingController.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ebook_window/training_controller.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tav {

class TChessDiagram2D;

// The dialogs of training as Qt windows.
class TQtTrainingDialogs : public TTrainingDialogs {
 public:
  explicit TQtTrainingDialogs(QWidget* parent) : fParent(parent) {}
  std::optional<TTrainingSettings> PreTraining(
      const TTrainingSettings& settings,
      const std::function<TReviewDueSummary(const TTrainingSettings&)>& summary) override;
  TEndOfLineAnswer NoMoreCandidates() override;
  TEndOfLineAnswer TrainingComplete(const std::string& text) override;
  TTrainingLoopChoice Repetition() override;
  bool ConfirmReset() override;
  void Results(const TTrainingResults& results) override;

 private:
  QWidget* fParent;
};

class TTrainingPanel : public QWidget, private TTrainingView {
  Q_OBJECT

 public:
  // hideAlways: hidden while training runs (the candidate list);
  // hideInformation: hidden too when the mode hides information.
  TTrainingPanel(QWidget* parent, TEbookController& ebook, Prompts& prompts,
                 TChessDiagram2D& diagram, std::vector<QWidget*> hideAlways,
                 std::vector<QWidget*> hideInformation, const TTrainingSettings& settings,
                 std::function<void(const TTrainingSettings&)> saveSettings);
  ~TTrainingPanel() override;

  TTrainingController& Controller() { return *fController; }
  // Tests: scripted dialogs, a fake clock and a seeded random source.
  void UseForTests(TTrainingDialogs& dialogs, Clock& clock, Random& random, Calendar& calendar);
  // Runs the command; store errors and assertions are shown.
  void Run(const std::function<void()>& action);
  QTimer& Timer() { return fTimer; }
  QPushButton* StopButton() const { return fStop; }
  QPushButton* CompleteButton() const { return fComplete; }
  QProgressBar* Gauge() const { return fGauge; }
  QLabel* GaugeLabel() const { return fGaugeLabel; }
  QLabel* SpeedLabel() const { return fSpeed; }

 signals:
  // Training started or stopped (menu states follow).
  void trainingChanged(bool training);

 private:
  void TrainingStarted(bool withGauge, bool hideInformation) override;
  void TrainingStopped() override;
  void SetTrainingTimer(bool enabled) override;
  void GaugeChanged(int percent) override;
  void SpeedChanged(const std::string& text) override;
  void SaveTrainingSettings(const TTrainingSettings& settings) override;
  bool UserIsDragging() override;

  TEbookController& fEbook;
  Prompts& fPrompts;
  TChessDiagram2D& fDiagram;
  std::vector<QWidget*> fHideAlways;
  std::vector<QWidget*> fHideInformation;
  std::function<void(const TTrainingSettings&)> fSaveSettings;
  TQtTrainingDialogs fDialogs;
  SteadyClock fClock;
  TTrainingRandom fRandom;
  SystemCalendar fCalendar;
  std::unique_ptr<TTrainingController> fController;
  QTimer fTimer;
  QPushButton* fStop = nullptr;
  QPushButton* fComplete = nullptr;
  QLabel* fGaugeLabel = nullptr;
  QProgressBar* fGauge = nullptr;
  QLabel* fSpeed = nullptr;
};

}  // namespace tav
