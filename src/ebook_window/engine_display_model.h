#pragma once
// What the engine panel shows, computed from a snapshot of the engine's
// analysis and the position on the board: the score and its rate glyph,
// depth, nodes, the variations, and the texts that copying and pasting the
// analysis produce. Plain values only; the panel's view draws them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/codes.h"
#include "engine_client/uci_session.h"

namespace tav {

// The preferences the panel reads (engine score thresholds of the rate
// glyph, and whether a pasted analysis ends with the node count).
struct TEngineDisplaySettings {
  int SlightAdvantage = 34;  // InformantRateScoreForSlightAd
  int ClearAdvantage = 67;   // InformantRateScoreForClearAd
  int Wins = 133;            // InformantRateScoreForWins
  bool AppendNodeCount = true;
  friend bool operator==(const TEngineDisplaySettings&, const TEngineDisplaySettings&) = default;
};

// Everything the panel shows. The default value is the blank panel.
struct TEngineDisplay {
  // The position on the board is mate or stalemate: shown without the engine.
  bool Finished = false;
  // The score from White's side (kNoEngineScore: none), as copied and pasted.
  int Score = kNoEngineScore;
  // nullopt: the score label keeps the text it has.
  std::optional<std::string> ScoreText = "";
  std::string MateText;               // "#3" when White mates, "-#2" when Black does
  InformantRateType Glyph = kNoRate;  // kNoRate: no glyph
  std::string DepthText;              // "18", with the selective depth "18/24"
  std::string SpeedText;              // "1,234 kN/s"
  std::string NodesText;              // "999,999", "1M"
  std::int64_t Nodes = 0;
  std::string Nickname;
  std::string Credit;
  std::string PrincipalVariation;  // numbered line, "Checkmate" or "Stalemate"
  std::string PreviousVariation;
  // Lines 2 and 3 of a MultiPV search: score, mate and line ("-10  1...c5 2.Nf3").
  std::vector<std::string> OtherLines;
  friend bool operator==(const TEngineDisplay&, const TEngineDisplay&) = default;
};

// The decimal score with "+" before positive values; nullopt outside
// -9999..9999 (no score yet among them).
std::optional<std::string> EngineScoreText(int score);
// The rate glyph of a score by the three thresholds; kNoRate for no score.
InformantRateType EngineScoreRate(int score, const TEngineDisplaySettings& settings);
// Up to 1,000,000 the count with separators; above, whole millions and "M".
std::string EngineNodeCountText(std::int64_t nodes);
// The moves of a best line as they are played one by one: the line cut to
// 255 characters, then each word up to the next blank, at most 10 characters.
std::vector<std::string> SplitBestLine(const std::string& bestLine);

class EngineDisplayModel {
 public:
  explicit EngineDisplayModel(TEngineDisplaySettings settings = {}) : fSettings(settings) {}
  void SetSettings(const TEngineDisplaySettings& settings) { fSettings = settings; }
  const TEngineDisplaySettings& Settings() const { return fSettings; }

  // The panel for this analysis while `board` is on show. A finished game
  // is shown as such whatever the engine says; an analysis of another
  // position shows nothing of its values.
  TEngineDisplay Display(const TEngineAnalysis& analysis, const ChessBoardType& board) const;

  // "pv " + line + " " + score + " " + nickname, the score left out while
  // there is none.
  std::string CopyText(const TEngineDisplay& display) const;
  // The copy text, with " " and the node count when the settings ask for it.
  std::string PasteText(const TEngineDisplay& display) const;

 private:
  TEngineDisplaySettings fSettings;
};

}  // namespace tav
