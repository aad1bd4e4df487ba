#include "ebook_window/engine_panel_controller.h"

#include "core/fen.h"

namespace tav {

TEnginePanelController::TEnginePanelController(TEngineHost& host, TEnginePanelClient& client,
                                               TEnginePanelView& view, Prompts& prompts,
                                               Clipboard& clipboard,
                                               const TEngineDisplaySettings& settings)
    : fHost(host),
      fClient(client),
      fView(view),
      fPrompts(prompts),
      fClipboard(clipboard),
      fModel(settings) {}

TEnginePanelController::~TEnginePanelController() {
  try {
    WindowClosing();
  } catch (...) {
    // The engine must never hold on to a panel that is gone; nothing else matters here.
  }
}

TChessEngineController* TEnginePanelController::ConnectedEngine() const {
  TChessEngineController* engine = fHost.ChessEngine();
  return engine && engine->Connected() ? engine : nullptr;
}

void TEnginePanelController::GoIdle() {
  fRunning = false;
  fView.ShowEngineState(false);
}

void TEnginePanelController::StartChessEngineConversation() {
  if (fClosed) return;
  TChessEngineController* engine = fHost.ChessEngine();
  if (engine && !engine->Connected()) fHost.StartChessEngine();
  if (!engine || !engine->Connected()) {
    // The main window has said why the engine does not run.
    GoIdle();
    return;
  }
  fRunning = true;
  fView.ShowEngineState(true);
  // The window that used the engine so far pauses.
  engine->StartTalkingWithThisWindow(this);
  SendPositionToEngine();
  Refresh();
}

void TEnginePanelController::PauseChessEngineConversation() {
  StopChessEngineConversation();
  if (TChessEngineController* engine = fHost.ChessEngine()) engine->StopTalkingWithThisWindow(this);
}

void TEnginePanelController::StopChessEngineConversation() {
  // Only this window's own analysis is stopped.
  if (fRunning)
    if (TChessEngineController* engine = ConnectedEngine()) engine->StopAnalyzing();
  GoIdle();
}

void TEnginePanelController::SendPositionToEngine() {
  TChessEngineController* engine = ConnectedEngine();
  if (fRunning && engine) {
    engine->SendEPDPositionToEngine(GetEPDString(fClient.CurrentBoard()),
                                    fClient.NumberOfPliesPlayed(), true);
    return;
  }
  // An engine that ended on its own leaves the panel idle.
  if (fRunning) GoIdle();
  fView.ShowAnalysis(TEngineDisplay{});
}

void TEnginePanelController::WindowActivated() {
  if (fRunning) SendPositionToEngine();
}

void TEnginePanelController::WindowClosing() {
  if (fClosed) return;
  fClosed = true;
  // The view may be going too: only the engine is told.
  TChessEngineController* engine = fHost.ChessEngine();
  if (!engine) return;
  engine->StopTalkingWithThisWindow(this);
  if (!fRunning) return;
  fRunning = false;
  if (engine->Connected()) engine->StopAnalyzing();
  fHost.StopChessEngine();
}

void TEnginePanelController::Refresh() {
  if (!fRunning) return;
  TChessEngineController* engine = fHost.ChessEngine();
  if (engine) engine->DeliverMessages();
  if (!engine || !engine->Connected()) {
    GoIdle();
    fView.ShowAnalysis(TEngineDisplay{});
    return;
  }
  fView.ShowAnalysis(CurrentDisplay(engine->GetAnalysis()));
}

TEngineDisplay TEnginePanelController::CurrentDisplay(const TEngineAnalysis& analysis) const {
  return fModel.Display(analysis, fClient.CurrentBoard());
}

std::optional<TEngineAnalysis> TEnginePanelController::CurrentAnalysis() const {
  TChessEngineController* engine = ConnectedEngine();
  if (!engine) return std::nullopt;
  TEngineAnalysis analysis = engine->GetAnalysis();
  // A search of an earlier position (the new one not sent yet, or paused)
  // says nothing about this one.
  if (analysis.EPD.empty() || analysis.EPD != GetEPDString(fClient.CurrentBoard()))
    return std::nullopt;
  return analysis;
}

void TEnginePanelController::PlayBestMove() {
  const std::optional<TEngineAnalysis> analysis = CurrentAnalysis();
  if (!analysis || analysis->HintMove.empty()) {
    fPrompts.Beep();
    return;
  }
  fClient.PlayEngineMove(analysis->HintMove);
}

void TEnginePanelController::PlayBestLine() {
  const std::optional<TEngineAnalysis> analysis = CurrentAnalysis();
  if (!analysis || analysis->BestLine.empty()) {
    fPrompts.Beep();
    return;
  }
  // A word that cannot be played is refused by the window; the next is still tried.
  for (const std::string& word : SplitBestLine(analysis->BestLine)) fClient.PlayEngineMove(word);
}

void TEnginePanelController::CopyEngineAnalysis() {
  TChessEngineController* engine = ConnectedEngine();
  if (!fRunning || !engine) {
    fPrompts.Message(kNoEngineMessage);
    return;
  }
  fClipboard.SetText(fModel.CopyText(CurrentDisplay(engine->GetAnalysis())));
}

void TEnginePanelController::GrabEngineAnalysis() {
  if (!fClient.CanPasteEngineAnalysis()) return;
  TChessEngineController* engine = ConnectedEngine();
  // Another window's analysis is not about this position.
  if (!fRunning || !engine) {
    fPrompts.Message(kNoEngineMessage);
    return;
  }
  const TEngineDisplay display = CurrentDisplay(engine->GetAnalysis());
  std::optional<int> assessment;
  if (EngineScoreText(display.Score)) assessment = display.Score;
  fClient.PasteEngineAnalysis(fModel.PasteText(display), assessment);
}

}  // namespace tav
