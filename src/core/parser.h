#pragma once
// All chess rules of the program: reads move text, resolves it against the
// position, executes moves, lists legal moves, finds check, mate, stalemate,
// and writes notation with the user's piece letters.
//
// Playing a move given as text:
//   parser.SetNotation(text);
//   if (parser.NotationIsLegal()) { move = parser.GetChessMove(); parser.MakeMoveNotation(); }
// A move given by squares: NotationFor(move) (non-empty leaves it resolved),
// then MakeMoveNotation().
#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/movegen.h"
#include "core/notation.h"
#include "core/position.h"

namespace tav {

class TChessParser {
 public:
  // The initial position, letters K Q R B N, captures and checks indicated.
  TChessParser();

  // Copies the board. A position the rules cannot apply to (see
  // CheckPlayablePosition) throws EDatabaseProblem with the reason, e.g.
  // "TChessParser.FindKings() has a position with no white king.".
  void SetBoard(const ChessBoardType& board);
  const ChessBoardType& GetBoard() const { return itsPosition.GetBoard(); }
  const TChessPosition& Position() const { return itsPosition; }
  PieceType PieceOnSquare(int square) const { return itsPosition.PieceOnSquare(square); }
  bool WhiteOnMove() const { return itsPosition.WhiteOnMove(); }
  std::string GetEPDString() const { return itsPosition.GetEPDString(); }

  // Each letter is cut to its first character; an empty one keeps the
  // standard letter.
  void SetPieceLetters(const TPieceLetters& letters);
  // Argument order as the preferences give them.
  void SetPieceLetters(const std::string& king, const std::string& queen, const std::string& knight,
                       const std::string& bishop, const std::string& rook);
  const TPieceLetters& GetPieceLetters() const { return fLetters; }
  void SetIndicateChecks(bool b) { fIndicateChecks = b; }
  void SetIndicateCaptures(bool b) { fIndicateCaptures = b; }

  // Keeps the part before the first comma, cleaned (CleanNotation).
  void SetNotation(const std::string& text);
  const std::string& GetNotation() const { return itsNotation; }
  // Resolves the stored notation against the position; on success the move
  // is available from GetChessMove and may be executed.
  bool NotationIsLegal();
  // The resolved move (promotion piece in the mover's colour, diacritic 1).
  // EAssertionFailed without a successful resolution.
  ChessMoveType GetChessMove() const;
  bool MoveIsCapturing() const { return itsMoveIsCapturing; }
  bool MoveIsChecking() const;
  // Executes the resolved move; EAssertionFailed without one. Afterwards a new
  // resolution is needed for the next move.
  void MakeMoveNotation();
  // Squares besides origin and target that the last executed move changed
  // (castling rook squares, the pawn taken en passant); kNoSquare when none.
  SquareType RefreshSquare1() const { return fRefreshSquare1; }
  SquareType RefreshSquare2() const { return fRefreshSquare2; }

  // Notation of a move given by squares in the current position, "" when the
  // move is illegal. A promotion piece may be given in either colour's code.
  // A non-empty result leaves the move resolved, ready for MakeMoveNotation.
  std::string NotationFor(const ChessMoveType& move);
  // Notation of a coordinate move ("e2e4", "e7e8q"; the promotion letter is
  // one of q, r, b, n in either case whatever the piece letters are).
  std::string ShortAlgebraicNotationFor(const std::string& coordinates);

  // All legal moves as notation, in the order of the board scan: squares a1,
  // b1, ..., h8; per piece its directions in table order; pawn promotions
  // queen, rook, bishop, knight.
  void GetMoveList(int& count, NotationArrayType& moves);
  std::vector<std::string> MoveList();
  // The same moves, same order, as moves.
  std::vector<ChessMoveType> LegalMoves();

  bool SideOnMoveIsInCheck();
  bool IsCheckmate();
  bool IsStalemate();

  // Convenience: resolves and executes text or a move in one call; false
  // (position unchanged) when illegal.
  bool PlayMove(const std::string& text);
  bool PlayMove(const ChessMoveType& move);

 private:
  // Brings the fast board up to date with the board.
  void SyncBoard();
  // Brings the fast board and the legal move list up to date with the board.
  void Sync();
  // Fills the resolution fields for a legal move.
  void Resolve(const movegen::Move& m);
  std::string NotationOf(int i);
  bool ResolveText();

  TChessPosition itsPosition;
  ChessBoardType fSyncedBoard;  // the board fFast (and the legal moves when ready) belong to
  bool fSynced = false;
  bool fLegalReady = false;
  ChessMoveType itsChessMove{0, 0, 0, 1};
  std::string itsNotation = "Error";
  bool itsNotationIsOK = false;
  bool itsMoveIsCapturing = false;
  // Whether the resolved move gives check is worked out when first asked.
  mutable bool itsMoveIsChecking = false;
  mutable bool fCheckKnown = true;
  movegen::Board fResolvedFrom{};  // the position and move of the last resolution
  movegen::Move fResolved{};
  SquareType fRefreshSquare1 = kNoSquare;
  SquareType fRefreshSquare2 = kNoSquare;
  TPieceLetters fLetters;
  bool fIndicateCaptures = true;
  bool fIndicateChecks = true;
  movegen::Board fFast;                      // fSyncedBoard in the fast form
  movegen::Move fLegal[movegen::kMaxMoves];  // legal moves of fSyncedBoard, in list order
  int fLegalCount = 0;
};

// The board after a legal move (no legality check; the move must be legal).
ChessBoardType BoardAfterMove(const ChessBoardType& board, const ChessMoveType& move);
// The take-back record of a legal move played from `before`.
TUnMove MakeUnMove(const ChessBoardType& before, const ChessMoveType& move);
// Steps back: the position before the move, from the position after it.
ChessBoardType ApplyUnMove(const ChessBoardType& after, const TUnMove& unMove);

// Leaf count of the legal move tree of the given depth. The board must be
// playable (CheckPlayablePosition).
std::uint64_t Perft(const ChessBoardType& board, int depth);
struct PerftDivideEntry {
  ChessMoveType Move;
  std::uint64_t Count;
};
// Per legal move (in list order) the leaf count below it.
std::vector<PerftDivideEntry> PerftDivide(const ChessBoardType& board, int depth);

}  // namespace tav
