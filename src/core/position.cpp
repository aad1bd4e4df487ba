#include "core/position.h"

#include "core/errors.h"
#include "core/fen.h"

namespace tav {

TChessPosition::TChessPosition() : fBoard(InitialBoard()), fNormalizedBoard(fBoard) {}

SquareType TChessPosition::SquareOfKingOnMove() const {
  for (int s = 0; s <= 77; ++s) {
    if (!IsOffBoard(s) && PieceOnSquare(s) == kWhiteKing) return SquareType(s);
  }
  throw EDatabaseProblem("TChessPosition.SquareOfKingOnMove() has a corrupt position.");
}

bool TChessPosition::NoPawns() const {
  for (int s = 10; s <= 67; ++s) {
    const PieceType p = PieceOnSquare(s);
    if (p == kWhitePawn || p == kBlackPawn) return false;
  }
  return true;
}

std::string TChessPosition::GetEPDString() const { return tav::GetEPDString(fBoard); }

bool TChessPosition::MakeBoardFromEPD(const std::string& text, ChessBoardType& board,
                                      std::string* reason) {
  ChessBoardType read;
  if (!tav::MakeBoardFromEPD(text, read, reason)) return false;
  fBoard = read;
  board = read;
  return true;
}

TNormalization TChessPosition::GetNormalization() const { return tav::GetNormalization(fBoard); }

const ChessBoardType& TChessPosition::GetNormalizedBoard() {
  const TNormalization n = GetNormalization();
  if (!n.Any()) return fBoard;
  fNormalizedBoard = ApplyNormalization(fBoard, n);
  return fNormalizedBoard;
}

}  // namespace tav
