/*
 * Turns a snapshot of the engine's analysis and the board on show into the plain values of a
 * TEngineDisplay. Display first asks the rules parser whether the board is mate or stalemate,
 * which overrides anything the engine says; otherwise it fills in the engine's values only when
 * the analysis EPD matches the board's EPD. Free helpers format the score, pick the rate glyph,
 * shorten node counts and split a best line into playable words. CopyText and PasteText build
 * clipboard text from an already computed display, using the model's settings for the node count.
 */
#include "ebook_window/engine_display_model.h"

#include "core/fen.h"
#include "core/parser.h"
#include "core/utils.h"

namespace tav {

namespace {

constexpr std::size_t kMaxBestLineLength = 255;
constexpr std::size_t kMaxBestLineWordLength = 10;

enum class TGameEnd { kNone, kCheckmate, kStalemate };

TGameEnd GameEndOf(const ChessBoardType& board) {
  TChessParser parser;
  // Any exception from the parser yields kNone, so a board it cannot set up falls through to the
  // engine's values.
  try {
    parser.SetBoard(board);
    if (parser.IsCheckmate()) return TGameEnd::kCheckmate;
    if (parser.IsStalemate()) return TGameEnd::kStalemate;
  } catch (const std::exception&) {
    // A board the rules cannot read is left to the engine.
  }
  return TGameEnd::kNone;
}

std::string MateText(int score, int movesUntilMate) {
  // Only the two mate scores with a known move count give text; kWhiteMatesScore with 3 gives
  // "#3".
  if (movesUntilMate == kNoMovesUntilMate) return "";
  if (score == kWhiteMatesScore) return "#" + std::to_string(movesUntilMate);
  if (score == kBlackMatesScore) return "-#" + std::to_string(movesUntilMate);
  return "";
}

}  // namespace

std::optional<std::string> EngineScoreText(int score) {
  // Zero gets no sign: 25 gives "+25", -40 gives "-40", 0 gives "0".
  if (score < kBlackMatesScore || score >= 10000) return std::nullopt;
  return (score > 0 ? "+" : "") + std::to_string(score);
}

InformantRateType EngineScoreRate(int score, const TEngineDisplaySettings& s) {
  // No score is checked first so it never gets a glyph; then each side is checked from the
  // strongest threshold down. With the defaults, 150 gives kWhiteWins, 50 kWhiteAd, -70
  // kBlackBetter, 20 kEqual.
  if (score == kNoEngineScore) return kNoRate;
  if (score >= s.Wins) return kWhiteWins;
  if (score >= s.ClearAdvantage) return kWhiteBetter;
  if (score >= s.SlightAdvantage) return kWhiteAd;
  if (score <= -s.Wins) return kBlackWins;
  if (score <= -s.ClearAdvantage) return kBlackBetter;
  if (score <= -s.SlightAdvantage) return kBlackAd;
  return kEqual;
}

std::string EngineNodeCountText(std::int64_t nodes) {
  // Exactly 1,000,000 is printed in full; 2,500,000 gives "2M" since integer division drops the
  // rest.
  if (nodes <= 1000000) return ThousandsSeparated(nodes);
  return ThousandsSeparated(nodes / 1000000) + "M";
}

std::vector<std::string> SplitBestLine(const std::string& bestLine) {
  const std::string line = CutToCharacters(bestLine, kMaxBestLineLength);
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t blank = line.find(' ', start);
    if (blank == std::string::npos) blank = line.size();
    // Consecutive blanks produce empty words, which are skipped: "1.e4  e5" gives "1.e4" and "e5".
    if (blank > start)
      words.push_back(CutToCharacters(line.substr(start, blank - start), kMaxBestLineWordLength));
    start = blank + 1;
  }
  return words;
}

TEngineDisplay EngineDisplayModel::Display(const TEngineAnalysis& a,
                                           const ChessBoardType& board) const {
  TEngineDisplay d;
  d.Nickname = a.EngineNickname;
  d.Credit = a.Copyright;
  switch (GameEndOf(board)) {
    case TGameEnd::kStalemate:
      d.Finished = true;
      d.Score = 0;
      d.PrincipalVariation = "Stalemate";
      break;
    case TGameEnd::kCheckmate:
      d.Finished = true;
      // The side on move is the mated one, so White on move means Black mates.
      d.Score = board.WhiteOnMove ? kBlackMatesScore : kWhiteMatesScore;
      d.PrincipalVariation = "Checkmate";
      break;
    case TGameEnd::kNone:
      break;
  }
  if (d.Finished) {
    d.ScoreText = EngineScoreText(d.Score);
    // A stalemate score of 0 gets kEqual, a mate score the win glyph of the mating side; returning
    // here keeps every engine value out.
    d.Glyph = d.Score == 0 ? kEqual : d.Score > 0 ? kWhiteWins : kBlackWins;
    return d;
  }
  // The values of a search that is not about this board are not shown.
  if (a.EPD != GetEPDString(board)) return d;
  d.Score = a.Score;
  d.ScoreText = EngineScoreText(a.Score);
  d.MateText = MateText(a.Score, a.MovesUntilMate);
  d.Glyph = EngineScoreRate(a.Score, fSettings);
  d.DepthText = std::to_string(a.Depth);
  // Depth 18 with selective depth 24 gives "18/24".
  if (a.SelDepth > 0) d.DepthText += "/" + std::to_string(a.SelDepth);
  // Nodes per second are divided by 1000 and truncated: 1,234,567 gives "1,234 kN/s".
  if (a.NodesPerSecond > 0) d.SpeedText = ThousandsSeparated(a.NodesPerSecond / 1000) + " kN/s";
  d.Nodes = a.Nodes;
  d.NodesText = EngineNodeCountText(a.Nodes);
  d.PrincipalVariation = a.PrincipalVariation;
  d.PreviousVariation = a.SecondaryVariation;
  for (const TEngineVariation& line : a.OtherLines) {
    if (line.Variation.empty()) continue;
    // A mate text replaces the numeric score; a line with neither is shown without the two-blank
    // gap.
    std::string score = EngineScoreText(line.Score).value_or("");
    const std::string mate = MateText(line.Score, line.MovesUntilMate);
    if (!mate.empty()) score = mate;
    d.OtherLines.push_back(score + (score.empty() ? "" : "  ") + line.Variation);
  }
  return d;
}

std::string EngineDisplayModel::CopyText(const TEngineDisplay& d) const {
  std::string text = "pv " + d.PrincipalVariation;
  // The score and its blank are left out when EngineScoreText gives nullopt.
  if (const std::optional<std::string> score = EngineScoreText(d.Score)) text += " " + *score;
  return text + " " + d.Nickname;
}

std::string EngineDisplayModel::PasteText(const TEngineDisplay& d) const {
  std::string text = CopyText(d);
  if (fSettings.AppendNodeCount) text += " " + ThousandsSeparated(d.Nodes);
  return text;
}

}  // namespace tav
