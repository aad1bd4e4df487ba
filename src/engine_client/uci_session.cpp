/*
 * Keeps the UCI conversation state and the analysis the windows show. AnalysePosition and
 * StopAnalyzing update the position under analysis and return the command lines to send.
 * HandleLine logs engine lines, tracks uciok, readyok and bestmove, and passes info lines with a
 * variation through ReadMoves, SetVariation and ApplyNumbers into fAnalysis. Each visible change
 * bumps fAnalysis.Version. fSearchesRunning counts searches not yet answered by bestmove, so
 * output of superseded searches is ignored.
 */
#include "engine_client/uci_session.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "core/fen.h"
#include "core/parser.h"
#include "core/utils.h"

namespace tav {
namespace {

// The prefix must be lower case, because only the text's characters are lowered; "UciOk" matches
// "uciok".
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                static_cast<unsigned char>(prefix[i])) {
      return false;
    }
  }
  return true;
}

// Narrows engine numbers to int by saturating; 5000000000 becomes INT_MAX.
int ToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

std::string FirstWord(const std::string& text) {
  return text.substr(0, text.find(' '));
}

}  // namespace

void TUciSession::Begin() {
  fUciInitialized = false;
  fUciReady = false;
  fAnalysis.Copyright = "???";
  ClearAnalysis();
}

// Clears the figures and lines but keeps the position, the Analyzing flag and the search count. A
// fVariationStartPly of -1 makes the next variation start without a secondary line.
void TUciSession::ResetValues() {
  TEngineAnalysis& a = fAnalysis;
  a.Score = kNoEngineScore;
  a.MovesUntilMate = kNoMovesUntilMate;
  a.LowerBound = a.UpperBound = false;
  a.Depth = a.SelDepth = 0;
  a.Nodes = a.NodesPerSecond = a.TimeMs = 0;
  a.HashFull = a.MultiPv = a.MultiPvLines = 0;
  a.PrincipalVariation.clear();
  a.SecondaryVariation.clear();
  a.BestLine.clear();
  a.HintMove.clear();
  a.OtherLines.clear();
  fVariationStartPly = -1;
  ++a.Version;
}

void TUciSession::ClearAnalysis() {
  ResetValues();
  fAnalysis.Analyzing = false;
  fAnalysis.EPD.clear();
  fSearchesRunning = 0;
}

std::vector<std::string> TUciSession::AnalysePosition(const std::string& epd, int pliesPlayed,
                                                      bool ignoreIfSame, bool& accepted) {
  ChessBoardType board;
  // Only the first 255 characters of the text are read as the position.
  accepted = MakeBoardFromEPD(epd.substr(0, 255), board);
  if (!accepted) {
    // Nothing of the previous position may stay on show against this one.
    ResetValues();
    fAnalysis.Analyzing = false;
    fAnalysis.EPD.clear();
    return {"stop"};
  }
  // The engine gets our own rendering of the position, never the caller's text.
  const std::string position = GetEPDString(board);
  // The rendered position is compared, so texts that render to the same string count as the same
  // position.
  if (ignoreIfSame && position == fAnalysis.EPD) return {};
  ResetValues();
  fBoard = board;
  fWhiteOnMove = board.WhiteOnMove;
  fNumberOfPliesPlayed = pliesPlayed;
  fAnalysis.EPD = position;
  fAnalysis.Analyzing = true;
  // Each accepted position adds a search; the bestmove that answers the stop sent first takes the
  // older one off again.
  ++fSearchesRunning;
  return {"stop", "position fen " + position + " 0 0", "go infinite"};
}

// Unlike ClearAnalysis, this keeps the figures and the search count. Clearing EPD means the same
// position sent again is not ignored.
std::vector<std::string> TUciSession::StopAnalyzing() {
  fAnalysis.Analyzing = false;
  fAnalysis.EPD.clear();
  ++fAnalysis.Version;
  return {"stop"};
}

void TUciSession::HandleLine(const TEngineLine& line) {
  // An overlong line only leaves a note in the log; nothing of it is parsed.
  if (line.discardedBytes > 0) {
    fLog.WriteToLog(false, "Line of " + std::to_string(line.discardedBytes) +
                               " bytes discarded: longer than " +
                               std::to_string(kMaxEngineLineLength) + " bytes");
    return;
  }
  const std::string& text = line.text;
  const bool isInfo = StartsWithNoCase(text, "info ");
  TUciInfo info;
  if (isInfo) {
    info = ParseUciInfo(text);
    if (!info.hasPv) {
      // Progress reports are not even logged; only the search's running
      // figures (hash fill, speed, time) are taken from them.
      if (IsCurrentSearch()) ApplyStatus(info);
      return;
    }
  }
  fLog.WriteToLog(false, text);
  if (StartsWithNoCase(text, "id name") || StartsWithNoCase(text, "option")) return;
  if (StartsWithNoCase(text, "id author")) {
    // Skips the ten characters of "id author " and keeps at most 255 characters of the rest.
    fAnalysis.Copyright = CutToCharacters(text.size() > 10 ? text.substr(10) : "", 255);
    ++fAnalysis.Version;
  } else if (StartsWithNoCase(text, "uciok")) {
    fUciInitialized = true;
  } else if (StartsWithNoCase(text, "readyok")) {
    fUciReady = true;
  } else if (StartsWithNoCase(text, "bestmove")) {
    // Never goes below zero, so a bestmove with no search running changes nothing.
    if (fSearchesRunning > 0) --fSearchesRunning;
  } else if (isInfo) {
    HandleInfo(info);
  }
}

// e.g. after two positions sent quickly the count is 2, and lines are ignored until the first
// search's bestmove brings it back to 1.
bool TUciSession::IsCurrentSearch() const {
  // Lines of a search that a newer position has superseded wait for its bestmove.
  return fAnalysis.Analyzing && fSearchesRunning <= 1;
}

void TUciSession::ApplyStatus(const TUciInfo& info) {
  TEngineAnalysis& a = fAnalysis;
  if (info.timeMs.present) a.TimeMs = info.timeMs.value;
  if (info.nodesPerSecond.present) a.NodesPerSecond = info.nodesPerSecond.value;
  if (info.hashFull.present) a.HashFull = ToInt(info.hashFull.value);
  if (info.timeMs.present || info.nodesPerSecond.present || info.hashFull.present) ++a.Version;
}

void TUciSession::HandleInfo(const TUciInfo& info) {
  if (!IsCurrentSearch()) return;
  // A line without a valid multipv counts as 0 and is treated like multipv 1, the main line.
  const int multiPv = info.multiPv.valid ? ToInt(info.multiPv.value) : 0;
  if (multiPv > fAnalysis.MultiPvLines) {
    fAnalysis.MultiPvLines = multiPv;
    ++fAnalysis.Version;
  }
  if (multiPv > 1) {
    // Further lines are shown beside the best one; they change nothing of it.
    if (multiPv <= kMaxShownEngineLines) SetOtherLine(multiPv, info);
    return;
  }
  if (!info.pv.empty()) {
    std::vector<std::string> moves = ReadMoves(info.pv);
    // A line that does not start from this position is not ours: nothing of it is shown.
    if (moves.empty()) return;
    SetVariation(moves);
  }
  // Also reached when pv was given with no moves; then only the numbers change.
  ApplyNumbers(info);
  ++fAnalysis.Version;
}

std::vector<std::string> TUciSession::ReadMoves(const std::vector<std::string>& engineMoves) {
  std::vector<std::string> moves;
  // Moves are made on the parser one after another, so each one is read in the position left by
  // the previous ones.
  TChessParser parser;
  try {
    parser.SetBoard(fBoard);
    parser.SetPieceLetters(fLetters);
  } catch (const std::exception&) {
    return moves;
  }
  for (const std::string& word : engineMoves) {
    if (moves.size() >= static_cast<size_t>(kMaxPlies)) break;
    // Words that look like move numbers (containing a dot or starting with a digit) are skipped
    // and not counted as moves.
    if (word.find('.') != std::string::npos || (word[0] >= '1' && word[0] <= '9')) continue;
    std::string san;
    try {
      san = parser.ShortAlgebraicNotationFor(word);
      if (!san.empty()) {
        parser.SetNotation(san);
        if (parser.NotationIsLegal()) {
          parser.MakeMoveNotation();
        } else {
          san.clear();
        }
      }
    } catch (const std::exception&) {
      san.clear();
    }
    if (san.empty()) {
      fLog.WriteToLog(false, "ParsePrincipleVariation() Notation is illegal. >" + word + "<");
      // Conversion stops at the first move that cannot be read; the moves before it are kept.
      break;
    }
    moves.push_back(std::move(san));
  }
  return moves;
}

// Shifts the ply so its parity matches the side to move, with even plies for White; e.g. 20 plies
// played with Black to move gives 21.
int TUciSession::StartPly() const {
  int ply = fNumberOfPliesPlayed;
  if ((fWhiteOnMove && ply % 2 == 1) || (!fWhiteOnMove && ply % 2 == 0)) ++ply;
  return ply;
}

std::string TUciSession::NumberedLine(const std::vector<std::string>& moves, int ply) const {
  // e.g. ply 21 with Black to move gives "11...Nf6", and the next move, at ply 22, gets "12." in
  // front.
  std::string numbered = std::to_string(ply / 2 + 1) + (fWhiteOnMove ? "." : "...") + moves[0];
  for (size_t i = 1; i < moves.size(); ++i) {
    ++ply;
    std::string next = " ";
    if (ply % 2 == 0) next += std::to_string(ply / 2 + 1) + ".";
    next += moves[i];
    // The text ends after the last whole move that fits.
    if (CharacterCount(numbered) + CharacterCount(next) > kMaxVariationTextLength) break;
    numbered += next;
  }
  return numbered;
}

void TUciSession::SetVariation(const std::vector<std::string>& moves) {
  TEngineAnalysis& a = fAnalysis;
  const int startPly = StartPly();
  const std::string numbered = NumberedLine(moves, startPly);
  std::string best = moves[0];
  for (size_t i = 1; i < moves.size(); ++i) best += " " + moves[i];

  // The previous line goes to the secondary variation when the engine changes
  // its first move; a line numbered differently is not comparable.
  if (a.PrincipalVariation.empty() || fVariationStartPly != startPly) {
    a.SecondaryVariation.clear();
  } else if (FirstWord(a.BestLine) != moves[0]) {
    // The replaced line keeps its score and node count in brackets, as in "[35/120000]".
    a.SecondaryVariation =
        a.PrincipalVariation + " [" + std::to_string(a.Score) + "/" + std::to_string(a.Nodes) + "]";
  }
  fVariationStartPly = startPly;
  a.PrincipalVariation = numbered;
  a.BestLine = best;
  a.HintMove = CutToCharacters(moves[0], kMaxHintMoveLength);
}

void TUciSession::SetOtherLine(int multiPv, const TUciInfo& info) {
  std::vector<TEngineVariation>& lines = fAnalysis.OtherLines;
  // OtherLines holds multipv 2 at index 0; missing lower lines are filled with empty entries.
  if (lines.size() < static_cast<size_t>(multiPv - 1)) lines.resize(multiPv - 1);
  TEngineVariation& line = lines[multiPv - 2];
  if (!info.pv.empty()) {
    const std::vector<std::string> moves = ReadMoves(info.pv);
    // An unreadable variation leaves the stored line and its score as they were.
    if (moves.empty()) return;
    line.Variation = NumberedLine(moves, StartPly());
  }
  ReadScore(info, line.Score, line.MovesUntilMate);
  ++fAnalysis.Version;
}

// Scores arrive from the side to move and are stored from White's view; with both cp and mate on
// one line, cp is read last and wins. e.g. mate -3 with Black to move: (false) == false, so White
// mates, in 3 moves.
void TUciSession::ReadScore(const TUciInfo& info, int& score, int& movesUntilMate) const {
  if (info.mate.present) {
    if (info.mate.valid) {
      const bool whiteMates = (info.mate.value > 0) == fWhiteOnMove;
      score = whiteMates ? kWhiteMatesScore : kBlackMatesScore;
      // Clamped at -INT_MAX rather than INT_MIN so that the negation below stays in range.
      movesUntilMate = ToInt(std::clamp<std::int64_t>(info.mate.value, -INT_MAX, INT_MAX));
      if (movesUntilMate < 0) movesUntilMate = -movesUntilMate;
    } else {
      score = kNoEngineScore;
      movesUntilMate = kNoMovesUntilMate;
    }
  }
  if (info.cp.present) {
    if (info.cp.valid) {
      // Kept clear of the mate and no-score markers.
      int cp = ToInt(
          std::clamp<std::int64_t>(info.cp.value, kBlackMatesScore + 1, kWhiteMatesScore - 1));
      // e.g. cp 50 with Black to move is stored as -50.
      score = fWhiteOnMove ? cp : -cp;
      movesUntilMate = kNoMovesUntilMate;
    } else {
      score = kNoEngineScore;
    }
  }
}

void TUciSession::ApplyNumbers(const TUciInfo& info) {
  TEngineAnalysis& a = fAnalysis;
  if (info.nodes.present) a.Nodes = info.nodes.value;
  if (info.depth.present) a.Depth = ToInt(info.depth.value);
  if (info.selDepth.present) a.SelDepth = ToInt(info.selDepth.value);
  ApplyStatus(info);
  if (info.multiPv.present) a.MultiPv = ToInt(info.multiPv.value);
  ReadScore(info, a.Score, a.MovesUntilMate);
  // The bound flags change only together with a score, so a line without a score keeps the last
  // bounds.
  if (info.cp.present || info.mate.present) {
    a.LowerBound = info.lowerBound;
    a.UpperBound = info.upperBound;
  }
}

}  // namespace tav
