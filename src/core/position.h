#pragma once
// One position: square access, flags, FEN and the normalised copy used for
// board keys. Chess rules live in TChessParser (core/parser.h).
#include <string>

#include "core/board.h"
#include "core/board_key.h"

namespace tav {

// Drops castling rights whose king is not on e1/e8 or whose rook is not in
// its corner, and an en passant square that does not hold a pawn of the side
// that just moved on its fourth rank with empty squares behind it and an
// enemy pawn beside it. Then checks the position with CheckPlayablePosition.
// Used for positions read from FEN and set up by hand.
bool PrepareSetUpBoard(ChessBoardType& board, std::string* reason = nullptr);

// True when the rules can be applied to the position: exactly one king per
// side, no pawn on the first or last rank, and the side not to move not in
// check. Otherwise false with a one-line reason such as "White has no king.".
bool CheckPlayablePosition(const ChessBoardType& board, std::string* reason = nullptr);

class TChessPosition {
 public:
  // The initial position.
  TChessPosition();

  const ChessBoardType& GetBoard() const { return fBoard; }
  void SetBoard(const ChessBoardType& board) { fBoard = board; }

  PieceType PieceOnSquare(int square) const { return GetPiece(fBoard, square); }
  void PutPieceOnSquare(PieceType piece, int square) { SetPiece(fBoard, square, piece); }
  bool SomethingOn(int square) const { return PieceOnSquare(square) != 0; }

  bool WhiteOnMove() const { return fBoard.WhiteOnMove; }
  void SetWhiteOnMove(bool b) { fBoard.WhiteOnMove = b; }
  bool WhiteCanCastleKingside() const { return fBoard.WhiteCanCastleKingside; }
  bool WhiteCanCastleQueenside() const { return fBoard.WhiteCanCastleQueenside; }
  bool BlackCanCastleKingside() const { return fBoard.BlackCanCastleKingside; }
  bool BlackCanCastleQueenside() const { return fBoard.BlackCanCastleQueenside; }
  void SetWhiteCanCastleKingside(bool b) { fBoard.WhiteCanCastleKingside = b; }
  void SetWhiteCanCastleQueenside(bool b) { fBoard.WhiteCanCastleQueenside = b; }
  void SetBlackCanCastleKingside(bool b) { fBoard.BlackCanCastleKingside = b; }
  void SetBlackCanCastleQueenside(bool b) { fBoard.BlackCanCastleQueenside = b; }
  SquareType EnPassantSquare() const { return fBoard.EnPassantSquare; }
  void SetEnPassantSquareTo(SquareType square) { fBoard.EnPassantSquare = square; }

  // First white king scanning a1, b1, ... upward; throws EDatabaseProblem
  // "TChessPosition.SquareOfKingOnMove() has a corrupt position." when none.
  SquareType SquareOfKingOnMove() const;
  // No pawn of either colour on ranks 2..7.
  bool NoPawns() const;

  std::string GetEPDString() const;
  // Reads FEN (core/fen.h). On success the position holds the board, which is
  // also returned; on failure the position is unchanged.
  bool MakeBoardFromEPD(const std::string& text, ChessBoardType& board,
                        std::string* reason = nullptr);

  TNormalization GetNormalization() const;
  // The normalised copy (kept in fNormalizedBoard until the next call), or
  // fBoard itself when no transformation applies.
  const ChessBoardType& GetNormalizedBoard();

 private:
  ChessBoardType fBoard;
  ChessBoardType fNormalizedBoard;
};

}  // namespace tav
