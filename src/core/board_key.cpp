#include "core/board_key.h"

#include "core/errors.h"

namespace tav {

namespace {

SquareType FindWhiteKing(const ChessBoardType& board) {
  for (int s = 0; s <= 77; ++s) {
    if (!IsOffBoard(s) && GetPiece(board, s) == kWhiteKing) return SquareType(s);
  }
  return kNoSquare;
}

bool HasPawns(const ChessBoardType& board) {
  for (int s = 10; s <= 67; ++s) {
    const PieceType p = GetPiece(board, s);
    if (p == kWhitePawn || p == kBlackPawn) return true;
  }
  return false;
}

// Ranks mirrored, colours swapped, rights exchanged; the side to move is kept.
ChessBoardType ReverseColors(const ChessBoardType& board) {
  ChessBoardType r = board;
  r.WhiteCanCastleKingside = board.BlackCanCastleKingside;
  r.WhiteCanCastleQueenside = board.BlackCanCastleQueenside;
  r.BlackCanCastleKingside = board.WhiteCanCastleKingside;
  r.BlackCanCastleQueenside = board.WhiteCanCastleQueenside;
  if (board.EnPassantSquare != 0) {
    r.EnPassantSquare =
        SquareType(70 - RankOf(board.EnPassantSquare) * 10 + FileOf(board.EnPassantSquare));
  }
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      SetPiece(r, (7 - rank) * 10 + file, SwapPieceColor(GetPiece(board, rank * 10 + file)));
    }
  }
  return r;
}

}  // namespace

TNormalization GetNormalization(const ChessBoardType& board) {
  TNormalization n;
  ChessBoardType copy = board;
  if (!board.WhiteOnMove) {
    n.ColorReversal = true;
    copy = ReverseColors(board);
  }
  if (copy.BlackCanCastleKingside || copy.BlackCanCastleQueenside) return n;
  const SquareType k = FindWhiteKing(copy);
  if (k == kNoSquare) return n;
  const bool upperHalfWithoutPawns = RankOf(k) >= 4 && !HasPawns(copy);
  if (FileOf(k) <= 3) n.MirroredLeftToRight = true;
  n.MirroredTopToBottom = upperHalfWithoutPawns;
  return n;
}

ChessBoardType ApplyNormalization(const ChessBoardType& board, const TNormalization& n) {
  if (!n.Any()) return board;
  ChessBoardType r = board;
  r.WhiteOnMove = true;
  if (n.ColorReversal) {
    r.WhiteCanCastleKingside = board.BlackCanCastleKingside;
    r.WhiteCanCastleQueenside = board.BlackCanCastleQueenside;
    r.BlackCanCastleKingside = board.WhiteCanCastleKingside;
    r.BlackCanCastleQueenside = board.WhiteCanCastleQueenside;
  }
  if (r.EnPassantSquare != 0) r.EnPassantSquare = MapSquare(r.EnPassantSquare, n);
  for (auto& w : r.Squares) w = 0;
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      const int s = rank * 10 + file;
      PieceType p = GetPiece(board, s);
      if (p == 0) continue;
      if (n.ColorReversal) p = SwapPieceColor(p);
      SetPiece(r, MapSquare(s, n), p);
    }
  }
  return r;
}

ChessBoardType NormalizedBoard(const ChessBoardType& board) {
  return ApplyNormalization(board, GetNormalization(board));
}

SquareType MapSquare(int square, bool colorReversal, bool mirroredLeftToRight,
                     bool mirroredTopToBottom) {
  if (square == kNoSquare || square == 255) return SquareType(square);
  if (IsOffBoard(square)) {
    throw EDatabaseProblem("MapSquare() found a bad square value " + std::to_string(square) +
                           ". The database is damaged.");
  }
  int rank = RankOf(square);
  int file = FileOf(square);
  if (colorReversal) rank = 7 - rank;
  if (mirroredLeftToRight) file = 7 - file;
  if (mirroredTopToBottom) rank = 7 - rank;
  return MakeSquare(rank, file);
}

std::string MakeStringFromChessBoard(const ChessBoardType& board) {
  std::string key(70, '!');
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      key[rank * 8 + file] = char(33 + GetPiece(board, rank * 10 + file));
    }
  }
  key[64] = board.WhiteCanCastleKingside ? 'y' : 'n';
  key[65] = board.WhiteCanCastleQueenside ? 'y' : 'n';
  key[66] = board.BlackCanCastleKingside ? 'y' : 'n';
  key[67] = board.BlackCanCastleQueenside ? 'y' : 'n';
  key[68] = char(33 + board.EnPassantSquare);
  key[69] = board.WhiteOnMove ? 'y' : 'n';
  return key;
}

ChessBoardType MakeChessBoardFromString(const std::string& text) {
  const std::string key = text.substr(0, 70);
  TAV_ASSERT(key.size() == 70, "MakeChessBoardFromString() has a malformed key string.", "Utils");
  ChessBoardType board;
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = key[i];
    if (c < 33 || c > 45) {
      throw EDatabaseProblem(
          "MakeChessBoardFromString() found a bad piece value. The database is damaged.");
    }
    SetPiece(board, (i / 8) * 10 + i % 8, PieceType(c - 33));
  }
  board.WhiteCanCastleKingside = key[64] == 'y';
  board.WhiteCanCastleQueenside = key[65] == 'y';
  board.BlackCanCastleKingside = key[66] == 'y';
  board.BlackCanCastleQueenside = key[67] == 'y';
  const int ep = static_cast<unsigned char>(key[68]) - 33;
  if (ep != 0 && (IsOffBoard(ep) || (RankOf(ep) != 3 && RankOf(ep) != 4))) {
    throw EDatabaseProblem(
        "MakeChessBoardFromString() found a bad en passant value. The database is damaged.");
  }
  board.EnPassantSquare = SquareType(ep);
  board.WhiteOnMove = key[69] == 'y';
  return board;
}

std::string BoardKey(const ChessBoardType& board) {
  return MakeStringFromChessBoard(NormalizedBoard(board));
}

}  // namespace tav
