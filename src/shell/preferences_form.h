#pragma once
// The "Preferences" dialog as a plain form: what its tabs show of the
// program preferences, the rules of its controls (piece letters, engine
// file, startup commands, the board's presets and speed slider), and what
// "OK" stores. The board settings act on the piece library at once (the
// dialog applies Diagram after each change) and return to Snapshot on
// Cancel. The Qt dialog (shell/view) only copies between form and controls.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/diagram_preferences.h"
#include "core/interfaces.h"
#include "shell/preferences.h"

namespace tav {

struct TPreferencesForm {
  // Longest engine file name or folder the dialog keeps.
  static constexpr std::size_t kEnginePathCharacters = 200;
  // Positions of the "Sliding Piece Speed" slider; the last one is "no
  // animation".
  static constexpr int kSpeedPositions = 12;

  // "General".
  std::string King, Queen, Rook, Bishop, Knight, White, Black;
  std::string Promotion;  // a piece letter
  int SortCandidatesBy = 0;
  int VariationBeginsWithMoveNumber = 1;
  // "Screen".
  bool IndicateCaptures = true;
  bool IndicateChecks = true;
  int PastMovesFontSize = 24;
  bool UseKeylineDescriptions = true;
  int CommentFontSize = 18;
  int CandidateFontSize = 35;
  // "ZovuVedadi": the game tree file, or "<none selected>" when there is none.
  std::string TreeFileName, TreeFolder;
  // "Engines".
  bool UCIEngine = true;  // else Winboard
  std::string WinboardFileName, WinboardFolder, UCIFileName, UCIFolder;
  std::string WinboardNickname, UCINickname;
  bool SendStartupCommands = true;
  std::string StartupCommands;  // the box: the chosen kind's commands, one a line
  std::array<std::string, 20> WinboardCommands, UCICommands;
  int ScoreForWins = 133, ScoreForClearAd = 67, ScoreForSlightAd = 34;
  bool AppendNodeCount = true;
  bool LogEngine = false;
  // "Diagram": the piece library's settings as they stand, and as they
  // were when the dialog opened.
  TDiagram2DPreferences Diagram, Snapshot;

  // Opening: every control from the preferences; library is the piece
  // library's settings now.
  static TPreferencesForm Load(const TProgramPreferencesRecord& p,
                               const TDiagram2DPreferences& library);

  // The engine type buttons: the box keeps the commands of the kind left
  // and shows those of the kind chosen.
  void SetEngineKind(bool uci);
  // "Select Engine File...": the chosen file becomes the UCI engine's, its
  // nickname the file name without ".EXE". A name or folder longer than
  // the dialog keeps is refused with a message (false), never cut.
  bool ChooseUCIEngine(const std::string& path, Prompts& prompts);
  static std::string NicknameOf(const std::string& fileName);

  // "Sliding Piece Speed": position p animates in (p + 1) * 300 ms, the
  // last position not at all. A larger time slides faster.
  static std::uint32_t SpeedTime(int position);
  static int SpeedPosition(std::uint32_t time);
  // The piece set box: items 0..4 are the kinds 1..5 (Krill, Merida,
  // Linares, Hastings, Zurich).
  int PieceSetItem() const;
  void SetPieceSetItem(int item);
  void BlueGenius();
  void BrownPersonal();
  void FactoryDefaults() { Diagram = TDiagram2DPreferences{}; }
  // A colour chosen for the light or dark squares switches textures off.
  void SetSquareColor(bool light, std::uint32_t argb);

  // "OK": everything into the preferences, in the dialog's order. Piece
  // letters that are blank or repeated are refused with a message and the
  // old ones stay; the other values are stored all the same.
  void Store(TProgramPreferencesRecord& p, Prompts& prompts) const;
};

inline constexpr const char* kPieceLettersBlank = "The piece letters cannot be blank";
inline constexpr const char* kPieceLettersNotUnique = "Piece letters must be unique.";
inline constexpr const char* kEnginePathTooLong =
    "The engine's file name and its folder can be at most 200 characters each. This one was "
    "not taken:\r";
inline constexpr const char* kNoTreeSelected = "<none selected>";

}  // namespace tav
