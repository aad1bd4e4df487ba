#pragma once
// The engine panel of a window, without the window: starting and pausing
// the conversation with the program's one engine, sending the window's
// position, the refresh of the display, playing the engine's move or line,
// and copying or pasting its analysis. The window it serves is reached
// through TEnginePanelClient, so any window with a position can carry it.
#include <optional>
#include <string>

#include "core/board.h"
#include "core/interfaces.h"
#include "ebook_window/engine_display_model.h"
#include "engine_client/engine_controller.h"

namespace tav {

// What the panel needs of the program: its one engine, started on request.
class TEngineHost {
 public:
  virtual ~TEngineHost() = default;
  // The engine client; null while the program has none.
  virtual TChessEngineController* ChessEngine() = 0;
  // Starts the engine the preferences name unless it runs already; false
  // (the user has been told) when it does not run.
  virtual bool StartChessEngine() = 0;
  // Ends the engine process (nothing when it does not run).
  virtual void StopChessEngine() = 0;
};

// The window the panel serves.
class TEnginePanelClient {
 public:
  virtual ~TEnginePanelClient() = default;
  virtual ChessBoardType CurrentBoard() const = 0;
  virtual int NumberOfPliesPlayed() const = 0;
  // Plays a move as if typed into the window's "Move" box. False when it was
  // not played (the window has beeped or said why).
  virtual bool PlayEngineMove(const std::string& notation) = 0;
  // Whether analysis may be pasted; false after telling the user why.
  virtual bool CanPasteEngineAnalysis() = 0;
  // Puts the line at the start of the comment and, when given, the score
  // into the numeric assessment: an edit of the current position.
  virtual void PasteEngineAnalysis(const std::string& line, std::optional<int> assessment) = 0;
};

// What the controller tells the panel on the screen.
class TEnginePanelView {
 public:
  virtual ~TEnginePanelView() = default;
  // Running: "Pause Engine", the play buttons, the nickname box and the
  // refresh timer; idle: "Start Engine" alone.
  virtual void ShowEngineState(bool running) = 0;
  virtual void ShowAnalysis(const TEngineDisplay& display) = 0;
};

class TEnginePanelController : public TEngineConversationOwner {
 public:
  TEnginePanelController(TEngineHost& host, TEnginePanelClient& client, TEnginePanelView& view,
                         Prompts& prompts, Clipboard& clipboard,
                         const TEngineDisplaySettings& settings = {});
  // Lets go of the engine (see WindowClosing).
  ~TEnginePanelController() override;
  TEnginePanelController(const TEnginePanelController&) = delete;
  TEnginePanelController& operator=(const TEnginePanelController&) = delete;

  void SetSettings(const TEngineDisplaySettings& settings) { fModel.SetSettings(settings); }
  // This window uses the engine.
  bool Running() const { return fRunning; }

  // "Start Engine": starts the engine when needed, takes it over from the
  // window that used it, and sends the position.
  void StartChessEngineConversation();
  // "Pause Engine".
  void PauseChessEngineConversation();
  // Another window takes the engine over (also the way Pause ends).
  void StopChessEngineConversation() override;
  // The window's position has settled (the delayed refresh) or the window
  // was activated: the engine gets it, or the panel is blanked.
  void SendPositionToEngine();
  void WindowActivated();
  // The window closes: the analysis stops, and an engine this window was
  // using is ended, since no window uses it any more.
  void WindowClosing();

  // The refresh timer: the analysis on show, and the engine's messages.
  void Refresh();
  // The two play buttons: only moves of an analysis of the current position.
  void PlayBestMove();
  void PlayBestLine();
  // Edit menu.
  void CopyEngineAnalysis();
  void GrabEngineAnalysis();

 private:
  // The engine when it is connected, else null.
  TChessEngineController* ConnectedEngine() const;
  void GoIdle();
  // The panel as it is now, from a fresh snapshot.
  TEngineDisplay CurrentDisplay(const TEngineAnalysis& analysis) const;
  // The analysis, when it belongs to the position on the board.
  std::optional<TEngineAnalysis> CurrentAnalysis() const;

  TEngineHost& fHost;
  TEnginePanelClient& fClient;
  TEnginePanelView& fView;
  Prompts& fPrompts;
  Clipboard& fClipboard;
  EngineDisplayModel fModel;
  bool fRunning = false;  // fUsingChessEngine
  bool fClosed = false;
};

// Said by copy and paste without an engine.
inline constexpr const char* kNoEngineMessage = "No engine is running.";

}  // namespace tav
