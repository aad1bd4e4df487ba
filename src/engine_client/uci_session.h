#pragma once
// The UCI dialogue with one engine, without the process: what to send for a
// position, and what the engine's lines mean for the analysis shown. Not
// thread-safe; TChessEngineController guards it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/notation.h"
#include "engine_client/engine_log.h"
#include "engine_client/line_splitter.h"
#include "engine_client/uci_info.h"

namespace tav {

constexpr int kNoEngineScore = -32768;
constexpr int kWhiteMatesScore = 9999;
constexpr int kBlackMatesScore = -9999;
constexpr int kNoMovesUntilMate = 9999;
constexpr std::size_t kMaxVariationTextLength = 255;  // characters of the numbered line
constexpr std::size_t kMaxHintMoveLength = 10;
constexpr int kMaxShownEngineLines = 3;  // MultiPV lines kept: the best and two more

// A further line of a MultiPV search.
struct TEngineVariation {
  int Score = kNoEngineScore;  // as TEngineAnalysis::Score
  int MovesUntilMate = kNoMovesUntilMate;
  std::string Variation;  // numbered short algebraic notation
  friend bool operator==(const TEngineVariation&, const TEngineVariation&) = default;
};

// What a window shows of the analysis. Scores are from White's point of view.
struct TEngineAnalysis {
  bool Connected = false;
  bool Analyzing = false;      // a search was started and not stopped
  int Score = kNoEngineScore;  // centipawns; kWhiteMatesScore / kBlackMatesScore for mates
  int MovesUntilMate = kNoMovesUntilMate;
  bool LowerBound = false;  // the score is a bound, not exact
  bool UpperBound = false;
  int Depth = 0;
  int SelDepth = 0;
  std::int64_t Nodes = 0;
  std::int64_t NodesPerSecond = 0;
  std::int64_t TimeMs = 0;
  int HashFull = 0;      // per mille
  int MultiPv = 0;       // the multipv number of the line shown, 0 when the engine gave none
  int MultiPvLines = 0;  // the highest multipv number seen in this search
  std::string PrincipalVariation;  // numbered short algebraic notation: "12.Nf3 Nc6 13.Bb5"
  std::string SecondaryVariation;  // the line before the engine changed its first move
  std::string BestLine;            // the same moves without numbers: "Nf3 Nc6 Bb5"
  std::string HintMove;            // first move of BestLine
  // Lines 2 and 3 of a MultiPV search, in multipv order (an entry the
  // engine has not sent yet has an empty variation).
  std::vector<TEngineVariation> OtherLines;
  std::string EPD;                // position under analysis, "" when none
  std::string Copyright = "???";  // from "id author"
  std::string EngineNickname = "???";
  std::string EngineFileName;
  std::uint64_t Version = 0;  // changes whenever a value above changes
};

class TUciSession {
 public:
  explicit TUciSession(TEngineLog& log) : fLog(log) {}

  // Letters of the short algebraic notation written; the engine's own moves
  // are always read with q, r, b, n as promotion letters.
  void SetPieceLetters(const TPieceLetters& letters) { fLetters = letters; }

  // A new conversation: handshake flags, analysis values and the author reset.
  void Begin();
  bool UciInitialized() const { return fUciInitialized; }
  bool UciReady() const { return fUciReady; }

  // One line received from the engine (already logged by nobody): logs it
  // unless it is an info line without a variation, then acts on it.
  void HandleLine(const TEngineLine& line);

  // The commands that start the analysis of a position (FEN or EPD, at most
  // 255 characters read). None when ignoreIfSame is set and that position is
  // already being analysed. A text that is not a playable position stops the
  // analysis and returns only "stop" (false in accepted).
  std::vector<std::string> AnalysePosition(const std::string& epd, int pliesPlayed,
                                           bool ignoreIfSame, bool& accepted);
  // Pauses: the values stay for display; the same position may be sent again.
  std::vector<std::string> StopAnalyzing();
  // After a disconnection: no analysis, nothing outstanding.
  void ClearAnalysis();

  TEngineAnalysis& Analysis() { return fAnalysis; }
  const TEngineAnalysis& Analysis() const { return fAnalysis; }

 private:
  void ResetValues();
  bool IsCurrentSearch() const;
  void HandleInfo(const TUciInfo& info);
  void ApplyStatus(const TUciInfo& info);  // time, speed and hash fill
  // The engine's moves as short algebraic notation, read from the analysed
  // position and ending before the first move that is not legal there.
  std::vector<std::string> ReadMoves(const std::vector<std::string>& engineMoves);
  // The moves as the numbered line shown ("12.Nf3 Nc6 13.Bb5"), at most
  // kMaxVariationTextLength characters of whole moves.
  std::string NumberedLine(const std::vector<std::string>& moves, int startPly) const;
  int StartPly() const;
  void SetVariation(const std::vector<std::string>& moves);
  void SetOtherLine(int multiPv, const TUciInfo& info);
  void ApplyNumbers(const TUciInfo& info);
  // The score of the info line from White's side, or kNoEngineScore; with
  // the number of moves to mate.
  void ReadScore(const TUciInfo& info, int& score, int& movesUntilMate) const;

  TEngineLog& fLog;
  TPieceLetters fLetters;
  TEngineAnalysis fAnalysis;
  bool fUciInitialized = false;
  bool fUciReady = false;
  ChessBoardType fBoard{};
  bool fWhiteOnMove = true;
  int fNumberOfPliesPlayed = 0;
  int fVariationStartPly = -1;  // ply of the first move of the line shown, -1 none
  // "go" commands whose "bestmove" has not arrived; info lines count only
  // while the latest search is the one running.
  int fSearchesRunning = 0;
};

}  // namespace tav
