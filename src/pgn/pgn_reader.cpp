/*
 * Reads a PGN file game by game on a chess parser and reports each legal move, comment and glyph
 * to a PGNMoveListener. NextGame reads a header, and SetUpStartingBoard must succeed before
 * ReadMoves plays that game's move text. ReadMoves resets the per-game state, then dispatches
 * scanner tokens until a header, the end of the file or the main-line ply cap, and closes any
 * variations left open. Variations are kept as a stack of Levels: opening one saves the position
 * and last move and steps back to the position before that move, and closing one restores them.
 * The counts of moves, skipped tokens and unbalanced variations add up over the whole file.
 */
#include "pgn/pgn_reader.h"

#include <charconv>

#include "core/errors.h"
#include "core/fen.h"
#include "core/notation.h"

namespace tav::pgn {
namespace {

// The letters PGN files use, whatever letters the program shows.
const TPieceLetters kStandardLetters{};

// A move ends in a destination rank, the O of a castle or a promotion letter: "e4" and "e8Q" pass,
// while "Nf" and single characters fail.
bool EndsLikeMove(const std::string& cleaned) {
  if (cleaned.size() < 2) return false;
  const char last = cleaned.back();
  return (last >= '1' && last <= '8') || last == 'O' || last == 'B' || last == 'N' || last == 'Q' ||
         last == 'R';
}

}  // namespace

bool MayBeMoveToken(const std::string& token) {
  if (token.empty()) return false;
  const char first = token[0];
  // A leading 1..9 begins a move number such as "12."; "0" is let through below because "0-0" is a
  // castle.
  if (first >= '1' && first <= '9') return false;
  const bool beginsMove = (first >= 'a' && first <= 'h') || first == '0' || first == 'O' ||
                          first == 'o' || first == 'B' || first == 'K' || first == 'N' ||
                          first == 'Q' || first == 'R';
  if (!beginsMove) return false;
  // Trailing check, mate and annotation marks are left out of the length: for "Qxe8+!?" the last
  // kept index is 3, so 4 characters count and the token passes.
  std::size_t length = token.find_last_not_of("+#!?");
  return length != std::string::npos && length + 1 <= 7;
}

TPGNGameReader::TPGNGameReader(const std::filesystem::path& fileName, PGNReaderOptions options)
    : fOptions(options), fScanner(fileName, options.scanner) {
  fParser.SetPieceLetters(kStandardLetters);
}

bool TPGNGameReader::NextGame() {
  if (!fScanner.AdvanceToNextHeader()) return false;
  // Reset first, so that tags this game lacks do not keep the previous game's values.
  fHeader = PGNGameHeader{};
  fHeader.Assign(fScanner.ReadHeader());
  return true;
}

bool TPGNGameReader::SetUpStartingBoard(std::string* reason) {
  ChessBoardType board = InitialBoard();
  if (!fHeader.FEN.empty()) {
    std::string why;
    if (!MakeBoardFromEPD(fHeader.FEN, board, &why)) {
      if (reason) *reason = why;
      return false;
    }
  }
  // The parser can still refuse a board that the FEN produced; that also makes the game
  // unplayable, and fStartingBoard is set only on success.
  try {
    fParser.SetBoard(board);
  } catch (const EDatabaseProblem& e) {
    if (reason) *reason = e.what();
    return false;
  }
  fStartingBoard = board;
  return true;
}

void TPGNGameReader::ReadMoves(PGNMoveListener& listener) {
  // Nothing of the previous game carries over: a glyph or a "(" before the
  // first move refers to this game's first position.
  fLastBoard = fParser.GetBoard();
  fHasLastMove = false;
  fDepth = 0;
  fStack.clear();
  fMainLine.clear();
  for (;;) {
    // The cap is tested only at depth 0, so moves in variations never count toward it; once it is
    // reached, the rest of the game's text is left unread here.
    if (fDepth == 0 && static_cast<int>(fMainLine.size()) >= fOptions.maxPlies) break;
    PGNToken token = fScanner.Next();
    switch (token.kind) {
      case PGNTokenKind::kEnd:
      case PGNTokenKind::kHeader:
        break;
      case PGNTokenKind::kVariationStart:
        StartVariation();
        continue;
      case PGNTokenKind::kVariationEnd:
        EndVariation(listener);
        continue;
      case PGNTokenKind::kComment:
        listener.OnComment(fParser.GetBoard(), token.text);
        continue;
      case PGNTokenKind::kGlyph: {
        int nag = -1;
        const char* end = token.text.data() + token.text.size();
        // The glyph text must be a whole non-negative number; anything else is dropped without
        // being counted.
        auto [p, ec] = std::from_chars(token.text.data(), end, nag);
        if (ec != std::errc() || p != end || nag < 0) continue;
        // $0..$9 annotate the last move from the position before it, and are dropped when there is
        // no last move; higher glyphs annotate the current position.
        if (nag <= 9) {
          if (fHasLastMove) listener.OnMoveGlyph(fLastBoard, fLastMove, nag);
        } else {
          listener.OnPositionGlyph(fParser.GetBoard(), nag);
        }
        continue;
      }
      case PGNTokenKind::kSymbol:
        ProcessSymbol(token.text, listener);
        continue;
      case PGNTokenKind::kResult:
      case PGNTokenKind::kLineComment:
        continue;
    }
    break;
  }
  // A game that ends inside variations counts once as unbalanced, however many levels are open.
  if (fDepth > 0) ++fUnbalancedVariations;
  // Levels deeper than the limit played nothing and are simply dropped.
  if (fDepth > fOptions.maxVariationDepth) fDepth = fOptions.maxVariationDepth;
  while (fDepth > 0) EndVariation(listener);
}

void TPGNGameReader::ProcessSymbol(const std::string& symbol, PGNMoveListener& listener) {
  // Tokens inside too-deep variations are ignored and are not counted as skipped.
  if (fDepth > fOptions.maxVariationDepth) return;
  const char first = symbol[0];
  if (first >= '1' && first <= '9') return;  // a move number
  if (!MayBeMoveToken(symbol)) {
    ++fSkippedMoveTokens;
    return;
  }
  // The parser keeps the cleaned text before a comma; the test is on the
  // whole token.
  fParser.SetNotation(symbol);
  const bool endsLikeMove = symbol.find(',') == std::string::npos
                                ? EndsLikeMove(fParser.GetNotation())
                                : EndsLikeMove(CleanNotation(symbol, kStandardLetters));
  // A token failing either test is counted once and leaves the last move unchanged.
  if (!endsLikeMove || !fParser.NotationIsLegal()) {
    ++fSkippedMoveTokens;
    return;
  }
  const ChessMoveType move = fParser.GetChessMove();
  const ChessBoardType before = fParser.GetBoard();
  int ply = 0;
  // Only main-line moves join fMainLine and get a ply: the third main-line move is reported with
  // ply 3, and a variation move with 0.
  if (fDepth == 0) {
    fMainLine.push_back(move);
    ply = static_cast<int>(fMainLine.size());
  }
  listener.OnMove(before, move, fDepth, ply);
  fParser.MakeMoveNotation();
  // Kept so that a following glyph or "(" refers to the move just played.
  fLastBoard = before;
  fLastMove = move;
  fHasLastMove = true;
  ++fMovesRead;
}

void TPGNGameReader::StartVariation() {
  ++fDepth;
  // Past the limit only the depth grows: no level is saved and the board stays, so ProcessSymbol
  // ignores that variation's moves.
  if (fDepth > fOptions.maxVariationDepth) return;
  // A variation is an alternative to the last move played.
  fStack.push_back({fParser.GetBoard(), fLastBoard, fLastMove, fHasLastMove});
  // A variation replaces the last move, so play resumes from the position before it; after 1.e4
  // e5, "(" puts the parser on the position after 1.e4.
  fParser.SetBoard(fLastBoard);
}

void TPGNGameReader::EndVariation(PGNMoveListener& listener) {
  // Matches StartVariation's early return: no level was pushed at this depth.
  if (fDepth > fOptions.maxVariationDepth) {
    --fDepth;  // nothing was played at this depth
    return;
  }
  // The listener hears about the close even for a stray ")" at depth 0, which is then only
  // counted.
  listener.OnVariationEnd(fParser.GetBoard());
  if (fDepth == 0) {
    ++fUnbalancedVariations;
    return;
  }
  const Level& level = fStack.back();
  // Restores the moment the variation opened, so the last move is again the one the variation
  // replaced, and a glyph after ")" refers to it.
  fParser.SetBoard(level.board);
  fLastBoard = level.lastBoard;
  fLastMove = level.lastMove;
  fHasLastMove = level.hasLastMove;
  fStack.pop_back();
  --fDepth;
}

}  // namespace tav::pgn
