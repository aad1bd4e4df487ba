/*
 * Generates legal moves on a 64-square array (index rank * 8 + file, a1 = 0; pieces 1..6 are white
 * and 7..12 black) and converts to and from the packed board record. Ray, knight and
 * castling-right tables are built at compile time. GenerateLegal first finds checks and pins from
 * the king, then lets each piece add only the moves that pass those masks. It tests king steps by
 * attack lookups and en passant by playing the capture on a copy. GenerateLegalTo works backwards
 * from one target square and tests each candidate with MakeMove and Attacked.
 */
#include "core/movegen.h"

#include <algorithm>

namespace tav::movegen {

namespace {

// Slider and king directions as (rank step, file step), in the order of the
// queen's table: +1, -1, +10, -10, +11, -11, +9, -9.
constexpr int kDirRank[8] = {0, 0, 1, -1, 1, -1, 1, -1};
// Directions 0..3 are orthogonal and 4..7 diagonal; FindChecksAndPins and Attacked choose rook or
// bishop by d < 4.
constexpr int kDirFile[8] = {1, -1, 0, 0, 1, -1, -1, 1};
// Knight table order: -21, +21, -12, +12, -19, +19, +8, -8.
constexpr int kKnightRank[8] = {-2, 2, -1, 1, -2, 2, 1, -1};
constexpr int kKnightFile[8] = {-1, 1, -2, 2, 1, -1, -2, 2};
// Bishop order +9, -9, +11, -11 and rook order +1, -1, +10, -10 as indices
// into the direction table above.
constexpr int kBishopDirs[4] = {6, 7, 4, 5};
constexpr int kRookDirs[4] = {0, 1, 2, 3};

constexpr std::uint8_t kPawn = 1, kKnight = 2, kBishop = 3, kRook = 4, kQueen = 5, kKing = 6;

struct Tables {
  // ray[s][d] lists the squares outward from s in direction d up to the edge; rayLen[s][d] gives
  // how many there are (0..7).
  std::uint8_t rayLen[64][8];
  std::uint8_t ray[64][8][7];
  std::uint8_t knightCount[64];
  std::uint8_t knight[64][8];
  std::uint8_t castleClearFrom[64];  // rights kept when a piece leaves the square
  std::uint8_t castleClearTo[64];    // rights kept when a piece arrives on the square
};

constexpr Tables BuildTables() {
  Tables t{};
  for (int s = 0; s < 64; ++s) {
    const int r = s >> 3, f = s & 7;
    for (int d = 0; d < 8; ++d) {
      int n = 0;
      for (int rr = r + kDirRank[d], ff = f + kDirFile[d]; rr >= 0 && rr < 8 && ff >= 0 && ff < 8;
           rr += kDirRank[d], ff += kDirFile[d]) {
        t.ray[s][d][n++] = std::uint8_t(rr * 8 + ff);
      }
      t.rayLen[s][d] = std::uint8_t(n);
    }
    int k = 0;
    for (int d = 0; d < 8; ++d) {
      const int rr = r + kKnightRank[d], ff = f + kKnightFile[d];
      if (rr >= 0 && rr < 8 && ff >= 0 && ff < 8) t.knight[s][k++] = std::uint8_t(rr * 8 + ff);
    }
    t.knightCount[s] = std::uint8_t(k);
    // The value 15 keeps all four rights; only the king and rook home squares clear any.
    t.castleClearFrom[s] = t.castleClearTo[s] = 15;
  }
  t.castleClearFrom[4] = std::uint8_t(~(kCastleWK | kCastleWQ) & 15);
  // The corners a1, h1, a8 and h8 clear their right both when a piece leaves (the rook moves) and
  // when one arrives (the rook is captured). The king squares e1 and e8 clear rights only on
  // leaving.
  t.castleClearFrom[0] = t.castleClearTo[0] = std::uint8_t(~kCastleWQ & 15);
  t.castleClearFrom[7] = t.castleClearTo[7] = std::uint8_t(~kCastleWK & 15);
  t.castleClearFrom[60] = std::uint8_t(~(kCastleBK | kCastleBQ) & 15);
  t.castleClearFrom[56] = t.castleClearTo[56] = std::uint8_t(~kCastleBQ & 15);
  t.castleClearFrom[63] = t.castleClearTo[63] = std::uint8_t(~kCastleBK & 15);
  return t;
}

constexpr Tables kT = BuildTables();

inline std::uint64_t Bit(int s) {
  return std::uint64_t(1) << s;
}
inline bool IsOwn(std::uint8_t p, bool white) {
  return white ? (p >= 1 && p <= 6) : p >= 7;
}
inline bool IsEnemy(std::uint8_t p, bool white) {
  return white ? p >= 7 : (p >= 1 && p <= 6);
}

// Squares from the king (exclusive) along direction d up to `to` (inclusive).
std::uint64_t Segment(int king, int d, int to) {
  // The result is the set of squares that end a check or keep a pinned piece on its line. For a
  // king on e1 and a rook on e8 it is e2..e8, rook square included.
  std::uint64_t m = 0;
  for (int i = 0; i < kT.rayLen[king][d]; ++i) {
    const int s = kT.ray[king][d][i];
    m |= Bit(s);
    if (s == to) break;
  }
  return m;
}

struct Generator {
  Generator(const Board& board, Move* moves) : b(board), out(moves) {}
  const Board& b;
  Move* out;
  int n = 0;
  // This mask is all ones when not in check, the checker's segment for a single check, and 0 in
  // double check. In double check only king moves remain, since those skip Allowed.
  std::uint64_t checkMask = ~std::uint64_t(0);
  std::uint64_t pinned = 0;
  std::uint64_t pinMask[64];  // meaningful only for pinned squares

  void Add(int from, int to, std::uint8_t promo = 0) {
    if (n < kMaxMoves) out[n++] = Move{std::uint8_t(from), std::uint8_t(to), promo};
  }
  bool Allowed(int from, int to) const {
    return (checkMask & Bit(to)) && (!(pinned & Bit(from)) || (pinMask[from] & Bit(to)));
  }
  // En passant captures move two pawns off one rank; test them by playing them.
  bool EnPassantIsLegal(int from, int to) const {
    // Covers what the masks miss: both pawns leaving a rank shared with the king and an enemy
    // slider, and capturing a checking pawn whose square is not the target.
    Board c = b;
    MakeMove(c, Move{std::uint8_t(from), std::uint8_t(to), 0});
    return !Attacked(c, c.king[b.white ? 0 : 1], !b.white);
  }
};

void FindChecksAndPins(Generator& g) {
  const Board& b = g.b;
  const bool white = b.white;
  const int king = b.king[white ? 0 : 1];
  // This offset turns a piece kind into the enemy's piece: for White, 6 turns kRook (4) into 10,
  // the black rook.
  const std::uint8_t enemy = white ? 6 : 0;
  int checkers = 0;
  std::uint64_t mask = 0;
  for (int d = 0; d < 8; ++d) {
    const std::uint8_t slider = d < 4 ? kRook : kBishop;
    int ownBlocker = -1;
    // Walks outward from the king. A first own piece becomes a pin candidate, and a second one
    // ends the ray. The first enemy piece also ends it, and checks or pins only if it slides along
    // this direction.
    for (int i = 0; i < kT.rayLen[king][d]; ++i) {
      const int s = kT.ray[king][d][i];
      const std::uint8_t p = b.sq[s];
      if (p == 0) continue;
      const bool attacker = p == enemy + slider || p == enemy + kQueen;
      if (IsOwn(p, white)) {
        if (ownBlocker >= 0) break;
        ownBlocker = s;
        continue;
      }
      if (attacker) {
        if (ownBlocker >= 0) {
          g.pinned |= Bit(ownBlocker);
          g.pinMask[ownBlocker] = Segment(king, d, s);
        } else {
          ++checkers;
          mask = Segment(king, d, s);
        }
      }
      break;
    }
  }
  for (int i = 0; i < kT.knightCount[king]; ++i) {
    const int s = kT.knight[king][i];
    if (b.sq[s] == enemy + kKnight) {
      ++checkers;
      mask = Bit(s);
    }
  }
  const int r = king >> 3, f = king & 7;
  // A checking pawn stands one rank ahead of the king from the mover's side, because enemy pawns
  // capture toward it.
  const int pawnRank = white ? r + 1 : r - 1;
  if (pawnRank >= 0 && pawnRank < 8) {
    for (int df = -1; df <= 1; df += 2) {
      if (f + df < 0 || f + df > 7) continue;
      const int s = pawnRank * 8 + f + df;
      if (b.sq[s] == enemy + kPawn) {
        ++checkers;
        mask = Bit(s);
      }
    }
  }
  // With several checkers, mask holds only the last one, so it is used only when there is exactly
  // one.
  if (checkers == 1) g.checkMask = mask;
  if (checkers >= 2) g.checkMask = 0;
}

void PawnMoves(Generator& g, int from) {
  const Board& b = g.b;
  const bool white = b.white;
  const int r = from >> 3, f = from & 7;
  if (r == (white ? 7 : 0)) return;  // nowhere to go (never in a playable position)
  const int forward = white ? 8 : -8;
  // Targets in table order: white +9, +10, +11, +20; black -9, -10, -11, -20.
  const int capFirst = white ? (f > 0 ? from + 7 : -1) : (f < 7 ? from - 7 : -1);
  const int capSecond = white ? (f < 7 ? from + 9 : -1) : (f > 0 ? from - 9 : -1);
  // b.ep is the capturable pawn itself; the target is the square the mover's pawn reaches behind
  // it.
  const int epTarget = b.ep < 0 ? -1 : b.ep + forward;
  auto captureOk = [&](int to) {
    if (to < 0) return false;
    if (IsEnemy(b.sq[to], white)) return g.Allowed(from, to);
    // An en passant target is empty, so it is never an enemy piece; it goes through the full
    // legality test instead of Allowed.
    return to == epTarget && b.sq[to] == 0 && g.EnPassantIsLegal(from, to);
  };
  const int push = from + forward;
  const bool pushOk = b.sq[push] == 0 && g.Allowed(from, push);
  const bool promotes = r == (white ? 6 : 1);
  if (promotes) {
    const bool okFirst = captureOk(capFirst), okSecond = captureOk(capSecond);
    const std::uint8_t base = white ? 0 : 6;
    // Each promotion target yields a queen, rook, bishop and knight, with promo = colour base +
    // kind, so a black queen is 11.
    for (std::uint8_t kind : {kQueen, kRook, kBishop, kKnight}) {
      const std::uint8_t promo = std::uint8_t(base + kind);
      if (okFirst) g.Add(from, capFirst, promo);
      if (pushOk) g.Add(from, push, promo);
      if (okSecond) g.Add(from, capSecond, promo);
    }
    return;
  }
  if (captureOk(capFirst)) g.Add(from, capFirst);
  if (pushOk) g.Add(from, push);
  if (captureOk(capSecond)) g.Add(from, capSecond);
  // A double step needs both squares empty, and its landing square must also pass the check and
  // pin masks.
  if (r == (white ? 1 : 6) && b.sq[push] == 0) {
    const int twice = push + forward;
    if (b.sq[twice] == 0 && g.Allowed(from, twice)) g.Add(from, twice);
  }
}

void SliderMoves(Generator& g, int from, const int* dirs, int count) {
  const Board& b = g.b;
  for (int k = 0; k < count; ++k) {
    const int d = dirs[k];
    for (int i = 0; i < kT.rayLen[from][d]; ++i) {
      const int to = kT.ray[from][d][i];
      const std::uint8_t p = b.sq[to];
      // An own piece blocks the ray without giving a move; an enemy piece gives a capture and then
      // ends the ray.
      if (IsOwn(p, b.white)) break;
      if (g.Allowed(from, to)) g.Add(from, to);
      if (p != 0) break;
    }
  }
}

bool CanCastle(const Board& b, const Board& kingless, bool kingside) {
  const bool white = b.white;
  const int home = white ? 4 : 60;
  const std::uint8_t right =
      white ? (kingside ? kCastleWK : kCastleWQ) : (kingside ? kCastleBK : kCastleBQ);
  if (!(b.castle & right)) return false;
  const std::uint8_t rook = white ? kRook : kRook + 6;
  const std::uint8_t king = white ? kKing : kKing + 6;
  // The king and rook must still stand on their home squares, not just have the right bit set.
  // Queenside also needs the b-file square empty, though that square may be attacked.
  if (b.sq[home] != king || b.sq[kingside ? home + 3 : home - 4] != rook) return false;
  if (kingside) {
    if (b.sq[home + 1] || b.sq[home + 2]) return false;
  } else if (b.sq[home - 1] || b.sq[home - 2] || b.sq[home - 3]) {
    return false;
  }
  const int step = kingside ? 1 : -1;
  // Tests the home square and the two squares the king crosses and lands on.
  for (int i = 0; i <= 2; ++i) {
    if (Attacked(kingless, home + i * step, !white)) return false;
  }
  return true;
}

void KingMoves(Generator& g, int from) {
  const Board& b = g.b;
  Board kingless = b;  // a king cannot hide behind itself from a slider
  kingless.sq[from] = 0;
  for (int d = 0; d < 8; ++d) {
    if (kT.rayLen[from][d] > 0) {
      const int to = kT.ray[from][d][0];
      if (!IsOwn(b.sq[to], b.white) && !Attacked(kingless, to, !b.white)) g.Add(from, to);
    }
    // Castling is the king's second step along +1 (kingside) or -1 (queenside).
    if (d == 0 && g.checkMask == ~std::uint64_t(0) && CanCastle(b, kingless, true)) {
      g.Add(from, from + 2);
    }
    if (d == 1 && g.checkMask == ~std::uint64_t(0) && CanCastle(b, kingless, false)) {
      g.Add(from, from - 2);
    }
  }
}

}  // namespace

Board FromRecord(const ChessBoardType& record) {
  Board b{};
  // Each 16-bit word packs four squares with the lowest index in the top nibble, so word 0 holds
  // a1..d1.
  for (int w = 0; w < 16; ++w) {
    const unsigned word = record.Squares[w];
    b.sq[4 * w] = std::uint8_t(word >> 12);
    b.sq[4 * w + 1] = std::uint8_t((word >> 8) & 15);
    b.sq[4 * w + 2] = std::uint8_t((word >> 4) & 15);
    b.sq[4 * w + 3] = std::uint8_t(word & 15);
  }
  // The last king of each colour in square order, as a full scan finds it.
  b.king[0] = b.king[1] = -1;
  for (int n = 63; n >= 0 && (b.king[0] < 0 || b.king[1] < 0); --n) {
    if (b.sq[n] == kWhiteKing && b.king[0] < 0) b.king[0] = std::int8_t(n);
    if (b.sq[n] == kBlackKing && b.king[1] < 0) b.king[1] = std::int8_t(n);
  }
  b.white = record.WhiteOnMove;
  b.castle = std::uint8_t((record.WhiteCanCastleKingside ? kCastleWK : 0) |
                          (record.WhiteCanCastleQueenside ? kCastleWQ : 0) |
                          (record.BlackCanCastleKingside ? kCastleBK : 0) |
                          (record.BlackCanCastleQueenside ? kCastleBQ : 0));
  // Only a pawn of the side that just moved, on its fourth rank, can be taken
  // en passant; any other value is ignored.
  b.ep = -1;
  const int ep = record.EnPassantSquare;
  if (ep != 0 && !IsOffBoard(ep)) {
    const int index = IndexOf(ep);
    const std::uint8_t pawn = b.white ? kBlackPawn : kWhitePawn;
    if ((index >> 3) == (b.white ? 4 : 3) && b.sq[index] == pawn) b.ep = std::int8_t(index);
  }
  return b;
}

ChessBoardType ToRecord(const Board& b) {
  ChessBoardType r;
  for (int w = 0; w < 16; ++w) {
    r.Squares[w] = std::uint16_t((b.sq[4 * w] << 12) | (b.sq[4 * w + 1] << 8) |
                                 (b.sq[4 * w + 2] << 4) | b.sq[4 * w + 3]);
  }
  r.WhiteOnMove = b.white;
  r.WhiteCanCastleKingside = b.castle & kCastleWK;
  r.WhiteCanCastleQueenside = b.castle & kCastleWQ;
  r.BlackCanCastleKingside = b.castle & kCastleBK;
  r.BlackCanCastleQueenside = b.castle & kCastleBQ;
  // An ep of -1 means no capturable pawn and is written as square 0, which FromRecord also reads
  // as none.
  r.EnPassantSquare = b.ep < 0 ? 0 : SquareType(SquareOfIndex(b.ep));
  return r;
}

bool Attacked(const Board& b, int s, bool byWhite) {
  const std::uint8_t base = byWhite ? 0 : 6;
  const int r = s >> 3, f = s & 7;
  // Pawns: a white pawn attacks upward, so it stands a rank below.
  const int pawnRank = byWhite ? r - 1 : r + 1;
  if (pawnRank >= 0 && pawnRank < 8) {
    // The f > 0 and f < 7 tests keep the diagonal neighbours on the board; index arithmetic alone
    // would wrap around to the other edge.
    if (f > 0 && b.sq[pawnRank * 8 + f - 1] == base + kPawn) return true;
    if (f < 7 && b.sq[pawnRank * 8 + f + 1] == base + kPawn) return true;
  }
  for (int i = 0; i < kT.knightCount[s]; ++i) {
    if (b.sq[kT.knight[s][i]] == base + kKnight) return true;
  }
  for (int d = 0; d < 8; ++d) {
    const int len = kT.rayLen[s][d];
    if (len == 0) continue;
    const std::uint8_t slider = d < 4 ? kRook : kBishop;
    const std::uint8_t* ray = kT.ray[s][d];
    if (b.sq[ray[0]] == base + kKing) return true;
    for (int i = 0; i < len; ++i) {
      const std::uint8_t p = b.sq[ray[i]];
      if (p == 0) continue;
      // Only the first occupied square matters, because any other piece shields the rest of the
      // ray.
      if (p == base + slider || p == base + kQueen) return true;
      break;
    }
  }
  return false;
}

bool InCheck(const Board& b) {
  // Relies on the stored king index, which FromRecord and MakeMove keep current.
  return Attacked(b, b.king[b.white ? 0 : 1], !b.white);
}

int GenerateLegal(const Board& b, Move* out) {
  Generator g(b, out);
  FindChecksAndPins(g);
  const std::uint8_t base = b.white ? 0 : 6;
  for (int from = 0; from < 64; ++from) {
    const std::uint8_t p = b.sq[from];
    if (!IsOwn(p, b.white)) continue;
    switch (p - base) {
      case kPawn:
        PawnMoves(g, from);
        break;
      case kKnight:
        // A pinned knight can never stay on its pin line, and in double check only the king may
        // move.
        if (g.checkMask == 0 || (g.pinned & Bit(from))) break;  // a pinned knight never moves
        for (int i = 0; i < kT.knightCount[from]; ++i) {
          const int to = kT.knight[from][i];
          if (!IsOwn(b.sq[to], b.white) && (g.checkMask & Bit(to))) g.Add(from, to);
        }
        break;
      case kBishop:
        SliderMoves(g, from, kBishopDirs, 4);
        break;
      case kRook:
        SliderMoves(g, from, kRookDirs, 4);
        break;
      case kQueen: {
        static constexpr int kAll[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        SliderMoves(g, from, kAll, 8);
        break;
      }
      case kKing:
        KingMoves(g, from);
        break;
    }
  }
  // Moves are ordered by origin square, then by each piece's table order. The caller's buffer
  // needs kMaxMoves slots.
  return g.n;
}

int GenerateLegalTo(const Board& b, int to, std::uint8_t piece, Move* out) {
  const bool white = b.white;
  if (to < 0 || to > 63 || IsOwn(b.sq[to], white) || !IsOwn(piece, white)) return 0;
  // Squares from which such a piece reaches `to` by the rules of its kind.
  int origins[10];
  int count = 0;
  const auto consider = [&](int from) {
    // Only squares that actually hold `piece` count, and at most 10 are kept.
    if (count < 10 && b.sq[from] == piece) origins[count++] = from;
  };
  const std::uint8_t kind = piece - (white ? 0 : 6);
  switch (kind) {
    case kPawn: {
      const int forward = white ? 8 : -8;
      const int from = to - forward;
      if (from < 0 || from > 63) break;
      if (b.sq[to] == 0) {
        consider(from);
        const int twice = from - forward;
        // A double step can reach only the fourth rank from the mover's side, and the square in
        // between must be empty.
        if ((to >> 3) == (white ? 3 : 4) && b.sq[from] == 0) consider(twice);
      }
      const bool enPassant = b.ep >= 0 && to == b.ep + forward && b.sq[to] == 0;
      if (IsEnemy(b.sq[to], white) || enPassant) {
        if ((to & 7) > 0) consider(from - 1);
        if ((to & 7) < 7) consider(from + 1);
      }
      break;
    }
    case kKnight:
      for (int i = 0; i < kT.knightCount[to]; ++i) consider(kT.knight[to][i]);
      break;
    case kKing:
      for (int d = 0; d < 8; ++d) {
        // Only one-step neighbours count, so castling never comes out of this function.
        if (kT.rayLen[to][d] > 0) consider(kT.ray[to][d][0]);
      }
      break;
    case kBishop:
    case kRook:
    case kQueen:
      for (int d = 0; d < 8; ++d) {
        if ((d < 4 && kind == kBishop) || (d >= 4 && kind == kRook)) continue;
        for (int i = 0; i < kT.rayLen[to][d]; ++i) {
          const int s = kT.ray[to][d][i];
          // The first piece met on each ray is the only one that could slide to `to`.
          if (b.sq[s] == 0) continue;
          consider(s);
          break;
        }
      }
      break;
    default:
      break;
  }
  std::sort(origins, origins + count);
  // A move is legal when it leaves the mover's king unattacked.
  int n = 0;
  for (int k = 0; k < count; ++k) {
    const int from = origins[k];
    Board after = b;
    MakeMove(after, Move{std::uint8_t(from), std::uint8_t(to), 0});
    if (Attacked(after, after.king[white ? 0 : 1], !white)) continue;
    // A pawn reaching the last rank gives four moves from the same origin: queen, rook, bishop and
    // knight.
    if (kind == kPawn && (to >> 3) == (white ? 7 : 0)) {
      const std::uint8_t base = white ? 0 : 6;
      for (std::uint8_t promo : {kQueen, kRook, kBishop, kKnight}) {
        out[n++] = Move{std::uint8_t(from), std::uint8_t(to), std::uint8_t(base + promo)};
      }
    } else {
      out[n++] = Move{std::uint8_t(from), std::uint8_t(to), 0};
    }
  }
  return n;
}

void MakeMove(Board& b, const Move& m, int* changed1, int* changed2) {
  const int from = m.from, to = m.to;
  const std::uint8_t p = b.sq[from];
  const bool white = b.white;
  const std::uint8_t base = white ? 0 : 6;
  int c1 = -1, c2 = -1;
  // A king moving two files is castling, and the rook jumps to the square the king crossed.
  if (p == base + kKing && (to - from == 2 || from - to == 2)) {
    const bool kingside = to > from;
    const int rookFrom = kingside ? from + 3 : from - 4;
    const int rookTo = kingside ? from + 1 : from - 1;
    b.sq[to] = p;
    b.sq[from] = 0;
    b.sq[rookTo] = b.sq[rookFrom];
    b.sq[rookFrom] = 0;
    b.castle &= white ? std::uint8_t(kCastleBK | kCastleBQ) : std::uint8_t(kCastleWK | kCastleWQ);
    b.ep = -1;
    b.king[white ? 0 : 1] = std::int8_t(to);
    b.white = !white;
    c1 = kingside ? rookTo : rookFrom;
    // changed1 gets the lower rook square and changed2 the higher: White's kingside castling gives
    // f1 and h1.
    c2 = kingside ? rookFrom : rookTo;
  } else {
    // Rights are cut by both ends of the move, so a rook that leaves its corner, or is captured
    // there, loses that side's right.
    b.castle &= kT.castleClearFrom[from];
    b.castle &= kT.castleClearTo[to];
    const bool pawn = p == base + kPawn;
    // An en passant capture lands on the empty square behind b.ep and removes the pawn on b.ep;
    // changed1 reports that square.
    if (pawn && b.ep >= 0 && to == b.ep + (white ? 8 : -8) && b.sq[to] == 0) {
      b.sq[b.ep] = 0;
      c1 = b.ep;
    }
    b.ep = -1;
    if (pawn && (to - from == 16 || from - to == 16)) {
      const std::uint8_t enemyPawn = white ? kPawn + 6 : kPawn;
      const int f = to & 7;
      // ep is set only when an enemy pawn stands beside the arrival square, so it marks a possible
      // capture, not one proven legal.
      if ((f < 7 && b.sq[to + 1] == enemyPawn) || (f > 0 && b.sq[to - 1] == enemyPawn)) {
        b.ep = std::int8_t(to);
      }
    }
    std::uint8_t arriving = p;
    // promo is ignored unless a pawn reaches the last rank; a pawn that arrives there with promo 0
    // stays a pawn.
    if (pawn && m.promo != 0 && (to >> 3) == (white ? 7 : 0)) arriving = m.promo;
    b.sq[to] = arriving;
    b.sq[from] = 0;
    if (p == base + kKing) b.king[white ? 0 : 1] = std::int8_t(to);
    b.white = !white;
  }
  if (changed1) *changed1 = c1;
  if (changed2) *changed2 = c2;
}

std::uint64_t Perft(const Board& b, int depth) {
  if (depth <= 0) return 1;
  Move moves[kMaxMoves];
  const int n = GenerateLegal(b, moves);
  // At depth 1 the move count is the leaf count, so no moves are played.
  if (depth == 1) return std::uint64_t(n);
  std::uint64_t total = 0;
  for (int i = 0; i < n; ++i) {
    Board c = b;
    MakeMove(c, moves[i]);
    total += Perft(c, depth - 1);
  }
  return total;
}

}  // namespace tav::movegen
