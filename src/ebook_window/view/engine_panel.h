#pragma once
// TEnginePanel: what the engine thinks of a window's position, a view over
// TEnginePanelController. Left half: "Start Engine" / "Pause Engine", the
// play buttons, the nickname, the score with its glyph, depth, nodes, speed
// and the credit line; right half: the principal variation, the further
// lines of a MultiPV search and the previous variation, in figurines. Any
// window with a position carries it (TEnginePanelClient).
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/notation.h"
#include "ebook_window/engine_panel_controller.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;

namespace tav {

class TRateGlyphLabel;

class TEnginePanel : public QWidget, private TEnginePanelView {
  Q_OBJECT

 public:
  // Runs a command of the panel and shows what goes wrong (the window's own way).
  using TRunner = std::function<void(const std::function<void()>&)>;
  TEnginePanel(TEngineHost& host, TEnginePanelClient& client, Prompts& prompts,
               Clipboard& clipboard, TRunner run, QWidget* parent = nullptr);
  ~TEnginePanel() override;

  TEnginePanelController& Controller() { return *fController; }
  void SetSettings(const TEngineDisplaySettings& settings, const TPieceLetters& letters);
  // The splitter between the two halves (its sizes are the window's to keep).
  QSplitter* Splitter() const { return fSplitter; }

  // For tests.
  QPushButton* StartButton() const { return fStart; }
  QPushButton* PauseButton() const { return fPause; }
  QToolButton* PlayBestMoveButton() const { return fPlayMove; }
  QToolButton* PlayBestLineButton() const { return fPlayLine; }
  QLineEdit* NicknameBox() const { return fNickname; }
  QLabel* ScoreLabel() const { return fScore; }
  QLabel* MateLabel() const { return fMate; }
  TRateGlyphLabel* GlyphLabel() const { return fGlyph; }
  QLabel* DepthCaption() const { return fDepthCaption; }
  QLabel* DepthLabel() const { return fDepth; }
  QLabel* NodesLabel() const { return fNodes; }
  QLabel* SpeedLabel() const { return fSpeed; }
  QLabel* CreditLabel() const { return fCredit; }
  QPlainTextEdit* PrincipalBox() const { return fPrincipal; }
  QPlainTextEdit* OtherLinesBox() const { return fOtherLines; }
  QPlainTextEdit* PreviousBox() const { return fPrevious; }
  QTimer& RefreshTimer() { return fRefreshTimer; }

 private:
  // TEnginePanelView
  void ShowEngineState(bool running) override;
  void ShowAnalysis(const TEngineDisplay& display) override;

  QWidget* BuildControls();
  QWidget* BuildVariations();
  void SetVariation(QPlainTextEdit* box, const std::string& text);

  TRunner fRun;
  TPieceLetters fLetters;
  std::unique_ptr<TEnginePanelController> fController;
  QTimer fRefreshTimer;

  QSplitter* fSplitter = nullptr;
  QPushButton* fStart = nullptr;
  QPushButton* fPause = nullptr;
  QToolButton* fPlayMove = nullptr;
  QToolButton* fPlayLine = nullptr;
  QLineEdit* fNickname = nullptr;
  QLabel* fScore = nullptr;
  QLabel* fMate = nullptr;
  TRateGlyphLabel* fGlyph = nullptr;
  QLabel* fDepthCaption = nullptr;
  QLabel* fDepth = nullptr;
  QLabel* fNodes = nullptr;
  QLabel* fSpeed = nullptr;
  QLabel* fCredit = nullptr;
  QPlainTextEdit* fPrincipal = nullptr;
  QPlainTextEdit* fOtherLines = nullptr;
  QPlainTextEdit* fPrevious = nullptr;
};

}  // namespace tav
