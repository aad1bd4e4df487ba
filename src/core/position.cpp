/*
 * Validates positions before the rules are applied to them and implements TChessPosition's board
 * queries. PrepareSetUpBoard first clears castling and en passant flags the board cannot support,
 * then hands the board to CheckPlayablePosition, which reports the first problem it finds through
 * Fail. Squares are numbered rank * 10 + file, so a1 is 0, e1 is 4, a8 is 70 and h8 is 77.
 * TChessPosition owns the board and a second board that GetNormalizedBoard fills on demand.
 */
#include "core/position.h"

#include "core/errors.h"
#include "core/fen.h"
#include "core/movegen.h"

namespace tav {

namespace {

// Stores the reason only when the caller asked for one and returns false, so each check can end
// with a single return Fail(...).
bool Fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

// The en passant square may only name a pawn that has just made a double step
// (its two squares behind empty) with an enemy pawn beside it.
bool EnPassantIsPossible(const ChessBoardType& b) {
  // The square holds the pawn that double-stepped, not the square it passed over; 0 means no en
  // passant square.
  const int s = b.EnPassantSquare;
  if (IsOffBoard(s) || s == 0) return false;
  const bool blackJustMoved = b.WhiteOnMove;
  const PieceType mover = blackJustMoved ? kBlackPawn : kWhitePawn;
  const PieceType enemy = blackJustMoved ? kWhitePawn : kBlackPawn;
  // Example with White to move after d7-d5: s is d5 (43), behind is +10, so d6 (53) and d7 (63)
  // must be empty and a white pawn must stand on c5 (42) or e5 (44).
  const int behind = blackJustMoved ? 10 : -10;
  if (RankOf(s) != (blackJustMoved ? 4 : 3) || GetPiece(b, s) != mover) return false;
  if (GetPiece(b, s + behind) != 0 || GetPiece(b, s + 2 * behind) != 0) return false;
  // The file guards keep the side look on the pawn's own rank.
  return (FileOf(s) < 7 && GetPiece(b, s + 1) == enemy) ||
         (FileOf(s) > 0 && GetPiece(b, s - 1) == enemy);
}

}  // namespace

bool PrepareSetUpBoard(ChessBoardType& b, std::string* reason) {
  const bool whiteKingHome = GetPiece(b, 4) == kWhiteKing;
  const bool blackKingHome = GetPiece(b, 74) == kBlackKing;
  // The &= operator can only clear a right, never grant one: White's kingside right survives only
  // with the king on e1 (4) and a rook on h1 (7).
  b.WhiteCanCastleKingside &= whiteKingHome && GetPiece(b, 7) == kWhiteRook;
  b.WhiteCanCastleQueenside &= whiteKingHome && GetPiece(b, 0) == kWhiteRook;
  b.BlackCanCastleKingside &= blackKingHome && GetPiece(b, 77) == kBlackRook;
  b.BlackCanCastleQueenside &= blackKingHome && GetPiece(b, 70) == kBlackRook;
  // The en passant square is dropped rather than rejected, so a bad one does not make the position
  // unplayable.
  if (b.EnPassantSquare != 0 && !EnPassantIsPossible(b)) b.EnPassantSquare = 0;
  return CheckPlayablePosition(b, reason);
}

bool CheckPlayablePosition(const ChessBoardType& b, std::string* reason) {
  int whiteKings = 0, blackKings = 0;
  bool pawnOnEdge = false;
  // Only the 64 real squares are read; the order of the checks below decides which reason is
  // reported when several problems exist.
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      const PieceType p = GetPiece(b, rank * 10 + file);
      whiteKings += p == kWhiteKing;
      blackKings += p == kBlackKing;
      if ((p == kWhitePawn || p == kBlackPawn) && (rank == 0 || rank == 7)) pawnOnEdge = true;
      // A bad piece value stops the scan at once, before the king counts are judged.
      if (p > 12) return Fail(reason, "The position has a bad piece value.");
    }
  }
  if (whiteKings == 0) return Fail(reason, "White has no king.");
  if (blackKings == 0) return Fail(reason, "Black has no king.");
  if (whiteKings > 1) return Fail(reason, "White has more than one king.");
  if (blackKings > 1) return Fail(reason, "Black has more than one king.");
  if (pawnOnEdge) return Fail(reason, "A pawn stands on the first or last rank.");
  // The check test runs on movegen's fast board built from the record; the king looked up is the
  // one of the side not to move.
  const movegen::Board fast = movegen::FromRecord(b);
  if (movegen::Attacked(fast, fast.king[b.WhiteOnMove ? 1 : 0], b.WhiteOnMove)) {
    return Fail(reason, "The side not to move is in check.");
  }
  return true;
}

// fBoard is declared before fNormalizedBoard, so it is already set up when it is copied here.
TChessPosition::TChessPosition() : fBoard(InitialBoard()), fNormalizedBoard(fBoard) {}

SquareType TChessPosition::SquareOfKingOnMove() const {
  // Scans 0 to 77, skipping off-board squares, and looks only for the white king, whichever side
  // is on move.
  for (int s = 0; s <= 77; ++s) {
    if (!IsOffBoard(s) && PieceOnSquare(s) == kWhiteKing) return SquareType(s);
  }
  throw EDatabaseProblem("TChessPosition.SquareOfKingOnMove() has a corrupt position.");
}

bool TChessPosition::NoPawns() const {
  // Squares 10 to 67 cover ranks 2 to 7; the edge ranks need no scan because CheckPlayablePosition
  // refuses pawns there.
  for (int s = 10; s <= 67; ++s) {
    const PieceType p = PieceOnSquare(s);
    if (p == kWhitePawn || p == kBlackPawn) return false;
  }
  return true;
}

std::string TChessPosition::GetEPDString() const {
  return tav::GetEPDString(fBoard);
}

bool TChessPosition::MakeBoardFromEPD(const std::string& text, ChessBoardType& board,
                                      std::string* reason) {
  // Parsing into a local board is what leaves fBoard untouched when reading fails.
  ChessBoardType read;
  if (!tav::MakeBoardFromEPD(text, read, reason)) return false;
  fBoard = read;
  board = read;
  return true;
}

TNormalization TChessPosition::GetNormalization() const {
  return tav::GetNormalization(fBoard);
}

const ChessBoardType& TChessPosition::GetNormalizedBoard() {
  const TNormalization n = GetNormalization();
  // Without a transformation no copy is made; the returned reference then follows later changes to
  // fBoard.
  if (!n.Any()) return fBoard;
  fNormalizedBoard = ApplyNormalization(fBoard, n);
  return fNormalizedBoard;
}

}  // namespace tav
