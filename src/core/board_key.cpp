#include "core/board_key.h"

#include <array>
#include <bit>
#include <cstdint>

#include "core/errors.h"

namespace tav {

namespace {

// The board is worked on a rank at a time: the two words of rank r as one
// 32-bit value, file a in bits 28..31 down to file h in bits 0..3.
std::uint32_t RankBits(const ChessBoardType& board, int rank) {
  return (std::uint32_t(board.Squares[2 * rank]) << 16) | board.Squares[2 * rank + 1];
}

void SetRankBits(ChessBoardType& board, int rank, std::uint32_t bits) {
  board.Squares[2 * rank] = std::uint16_t(bits >> 16);
  board.Squares[2 * rank + 1] = std::uint16_t(bits);
}

// SwapPieceColor on both nibbles of a byte.
constexpr std::array<std::uint8_t, 256> kSwappedPair = [] {
  std::array<std::uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    t[v] = std::uint8_t(((SwapPieceColor(PieceType(v >> 4)) & 15) << 4) |
                        (SwapPieceColor(PieceType(v & 15)) & 15));
  }
  return t;
}();

std::uint32_t SwapColors(std::uint32_t bits) {
  return std::uint32_t(kSwappedPair[bits >> 24]) << 24 |
         std::uint32_t(kSwappedPair[(bits >> 16) & 255]) << 16 |
         std::uint32_t(kSwappedPair[(bits >> 8) & 255]) << 8 | kSwappedPair[bits & 255];
}

// Files in reverse order: h..a.
std::uint32_t MirrorFiles(std::uint32_t bits) {
  bits = __builtin_bswap32(bits);
  return ((bits & 0x0F0F0F0Fu) << 4) | ((bits >> 4) & 0x0F0F0F0Fu);
}

// One bit (the lowest of its nibble) for every file that holds `piece`.
std::uint32_t FilesHolding(std::uint32_t bits, PieceType piece) {
  const std::uint32_t t = bits ^ (piece * 0x11111111u);
  return ~(t | (t >> 1) | (t >> 2) | (t >> 3)) & 0x11111111u;
}

}  // namespace

TNormalization GetNormalization(const ChessBoardType& board) {
  // Decided on the colour-reversed board when Black is to move: there the
  // opponent's rights are White's, the king to find is Black's and rank r
  // is the original rank 7 - r.
  TNormalization n;
  const bool reversed = !board.WhiteOnMove;
  n.ColorReversal = reversed;
  const bool opponentCastles = reversed
                                   ? board.WhiteCanCastleKingside || board.WhiteCanCastleQueenside
                                   : board.BlackCanCastleKingside || board.BlackCanCastleQueenside;
  if (opponentCastles) return n;
  // The first king in the order a1, b1, ..., h8 of the (reversed) board.
  const PieceType king = reversed ? kBlackKing : kWhiteKing;
  int kingRank = -1, kingFile = 0;
  for (int rank = 0; rank < 8 && kingRank < 0; ++rank) {
    const std::uint32_t files = FilesHolding(RankBits(board, reversed ? 7 - rank : rank), king);
    if (files != 0) {
      kingRank = rank;
      kingFile = (28 - (31 - std::countl_zero(files))) / 4;
    }
  }
  if (kingRank < 0) return n;
  if (kingFile <= 3) n.MirroredLeftToRight = true;
  if (kingRank >= 4) {
    // Pawns count on ranks 2..7 only; reversal maps that band onto itself.
    // A reversed code 13 reads as a black pawn, as SwapPieceColor makes it.
    bool pawns = false;
    for (int rank = 1; rank <= 6 && !pawns; ++rank) {
      const std::uint32_t bits = RankBits(board, rank);
      pawns = (FilesHolding(bits, kWhitePawn) | FilesHolding(bits, kBlackPawn) |
               (reversed ? FilesHolding(bits, 13) : 0)) != 0;
    }
    n.MirroredTopToBottom = !pawns;
  }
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
  // Both reversal and the top-bottom mirror turn the ranks over.
  const bool flipRanks = n.ColorReversal != n.MirroredTopToBottom;
  for (int rank = 0; rank < 8; ++rank) {
    std::uint32_t bits = RankBits(board, flipRanks ? 7 - rank : rank);
    if (n.ColorReversal) bits = SwapColors(bits);
    if (n.MirroredLeftToRight) bits = MirrorFiles(bits);
    SetRankBits(r, rank, bits);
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
  char* out = key.data();
  for (int rank = 0; rank < 8; ++rank, out += 8) {
    const std::uint32_t bits = RankBits(board, rank);
    out[0] = char(33 + (bits >> 28));
    out[1] = char(33 + ((bits >> 24) & 15));
    out[2] = char(33 + ((bits >> 20) & 15));
    out[3] = char(33 + ((bits >> 16) & 15));
    out[4] = char(33 + ((bits >> 12) & 15));
    out[5] = char(33 + ((bits >> 8) & 15));
    out[6] = char(33 + ((bits >> 4) & 15));
    out[7] = char(33 + (bits & 15));
  }
  key[64] = board.WhiteCanCastleKingside ? 'y' : 'n';
  key[65] = board.WhiteCanCastleQueenside ? 'y' : 'n';
  key[66] = board.BlackCanCastleKingside ? 'y' : 'n';
  key[67] = board.BlackCanCastleQueenside ? 'y' : 'n';
  key[68] = char(33 + board.EnPassantSquare);
  key[69] = board.WhiteOnMove ? 'y' : 'n';
  return key;
}

ChessBoardType MakeChessBoardFromString(std::string_view text) {
  const std::string_view key = text.substr(0, 70);
  TAV_ASSERT(key.size() == 70, "MakeChessBoardFromString() has a malformed key string.", "Utils");
  ChessBoardType board;
  // Key character i is square index i (rank * 8 + file): four to a word.
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = key[i];
    if (c < 33 || c > 45) {
      throw EDatabaseProblem(
          "MakeChessBoardFromString() found a bad piece value. The database is damaged.");
    }
    board.Squares[i >> 2] |= std::uint16_t((c - 33u) << (12 - 4 * (i & 3)));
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
