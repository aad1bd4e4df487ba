/*
 * Makes and takes back moves on a Position that keeps a square board and many values derived from
 * it. These are piece and colour bitboards, four occupancy maps (plain, rotated and two diagonal),
 * material and piece counters, king squares, and a stack of StateEntry holding key, pawn key,
 * castling, fifty count and en passant square. MakeMove pushes a new state and updates everything
 * incrementally. UnmakeMove pops the state and reverses only the board-side values. The rest of
 * the file gives attack tests, pins, static exchange, repetition checks, and a rebuild from a bare
 * board through DeriveFromBoard. IsConsistent compares the incremental values with such a rebuild.
 */
#include "position.h"

#include <algorithm>
#include <cstring>

#include "zobrist.h"

namespace corvane {

namespace {

// Indexed by piece type. CountPiece adds each piece's entries to pieceUnits and majors.
constexpr int kTypeUnits[8] = {0, 0, 3, 3, 5, 10, 0, 0};
constexpr int kTypeMajors[8] = {0, 0, 0, 0, 1, 2, 0, 0};

// Castling rights kept when a piece leaves or lands on a square.
struct CastleMasks {
  int keep[64]{};
  // Built at compile time. MakeMove ANDs keep[from] with keep[to], so moving from E1 clears both
  // white rights, and capturing a rook on H8 clears black's king-side right.
  constexpr CastleMasks() {
    for (int& k : keep) k = kCastleAll;
    keep[A1] = kCastleAll & ~kCastleWQ;
    keep[H1] = kCastleAll & ~kCastleWK;
    keep[E1] = kCastleAll & ~(kCastleWK | kCastleWQ);
    keep[A8] = kCastleAll & ~kCastleBQ;
    keep[H8] = kCastleAll & ~kCastleBK;
    keep[E8] = kCastleAll & ~(kCastleBK | kCastleBQ);
  }
};
constexpr CastleMasks kCastle;

// All four occupancy maps flip together; slider lookups read different maps, so they must stay in
// step.
inline void ToggleOccupancy(Position& p, int sq) {
  p.occupied ^= Bit(sq);
  p.occupiedR90 ^= Bit(MapR90(sq));
  p.occupiedA ^= Bit(kMapA[sq]);
  p.occupiedB ^= Bit(kMapB[sq]);
}

// Adds (sign +1) or removes (sign -1) a piece's counters.
inline void CountPiece(Position& p, int piece, int sign) {
  const int colour = ColourOf(piece), type = TypeOf(piece);
  p.material[colour] += sign * kTypeValue[type];
  p.pieceUnits[colour] += sign * kTypeUnits[type];
  p.majors[colour] += sign * kTypeMajors[type];
  if (type == kPawn) p.pawnCount[colour] += sign;
  if (type == kKnight) p.knights[colour] += sign;
  if (type == kBishop) p.bishops[colour] += sign;
}

// Toggles squares of a piece in its piece set (kings have none) and colour set.
inline void ToggleSets(Position& p, int piece, Bitboard squares) {
  p.colour[ColourOf(piece)] ^= squares;
  // Kings have no piece set; their square lives in kingSquare.
  if (TypeOf(piece) != kKing) p.pieces[PieceSetIndex(TypeOf(piece), ColourOf(piece))] ^= squares;
}

// Rook squares of the castling move whose king lands on kingTo.
inline void CastleRook(int kingTo, int* rookFrom, int* rookTo) {
  switch (kingTo) {
    case G1:
      *rookFrom = H1, *rookTo = F1;
      break;
    case C1:
      *rookFrom = A1, *rookTo = D1;
      break;
    case G8:
      *rookFrom = H8, *rookTo = F8;
      break;
    // Any kingTo other than G1, C1 or G8 takes the A8 to D8 rook.
    default:
      *rookFrom = A8, *rookTo = D8;
      break;
  }
}

inline bool IsCastlingMove(int mover, int from, int to) {
  return TypeOf(mover) == kKing && (from - to == 2 || to - from == 2);
}

inline int CapturedSquare(int to, int us) {
  // The pawn taken en passant stands 8 squares below the landing square for White and 8 above for
  // Black.
  return us == kWhite ? to - 8 : to + 8;
}

}  // namespace

void InitBoard() {
  // The static flag makes repeated calls do nothing.
  static bool done = false;
  if (done) return;
  InitBitboards();
  InitZobrist();
  done = true;
}

void MakeMove(Position& p, MoveCode m) {
  const int from = MoveFrom(m), to = MoveTo(m), captured = MoveCaptured(m);
  const int us = p.side, them = us ^ 1;
  int mover = MoveMover(m);
  // prev is bound before sp is incremented, so it refers to the state before the move. The new
  // entry st is filled only at the end.
  const StateEntry& prev = p.states[p.sp];
  StateEntry& st = p.states[++p.sp];
  Key key = prev.key, pawnKey = prev.pawnKey;
  int fifty = prev.fifty + 1;
  int castle = prev.castle & kCastle.keep[from] & kCastle.keep[to];

  if (captured) {
    fifty = 0;
    int capSq = to;
    // An en passant capture is a pawn capture landing on the previous en passant square. Its
    // victim stands elsewhere, so that square is cleared from the board and occupancy here. For an
    // ordinary capture the destination stays occupied and its occupancy is left alone.
    if (TypeOf(captured) == kPawn && to == prev.enPassant) {
      capSq = CapturedSquare(to, us);
      p.board[capSq] = kEmpty;
      ToggleOccupancy(p, capSq);
    }
    ToggleSets(p, captured, Bit(capSq));
    CountPiece(p, captured, -1);
    key ^= gPieceKeys[captured][capSq];
    if (TypeOf(captured) == kPawn) pawnKey ^= gPieceKeys[captured][capSq];
  }
  // The mover leaves its square; the destination is occupied in any case.
  p.occupied ^= Bit(from);
  p.occupiedR90 ^= Bit(MapR90(from));
  p.occupiedA ^= Bit(kMapA[from]);
  p.occupiedB ^= Bit(kMapB[from]);
  // OR rather than XOR, because after a capture the destination bit is already set.
  p.occupied |= Bit(to);
  p.occupiedR90 |= Bit(MapR90(to));
  p.occupiedA |= Bit(kMapA[to]);
  p.occupiedB |= Bit(kMapB[to]);

  // The old en passant key always leaves. A new one is added only when a capture onto the passed
  // square is possible.
  if (prev.enPassant) key ^= gEnPassantKeys[prev.enPassant];
  int enPassant = 0;

  if (MovePromotion(m)) {
    fifty = 0;
    // On promotion the pawn is removed at from and the new piece added at to. The pawn key loses
    // the pawn and gains nothing.
    ToggleSets(p, mover, Bit(from));
    CountPiece(p, mover, -1);
    key ^= gPieceKeys[mover][from];
    pawnKey ^= gPieceKeys[mover][from];
    mover = MakePiece(us, PromotionType(MovePromotion(m)));
    ToggleSets(p, mover, Bit(to));
    CountPiece(p, mover, +1);
    key ^= gPieceKeys[mover][to];
  } else {
    ToggleSets(p, mover, Bit(from) | Bit(to));
    key ^= gPieceKeys[mover][from] ^ gPieceKeys[mover][to];
    const int type = TypeOf(mover);
    if (type == kPawn) {
      fifty = 0;
      pawnKey ^= gPieceKeys[mover][from] ^ gPieceKeys[mover][to];
      // A double push is detected by from ^ to == 16. The passed square is the midpoint: 12 and 28
      // give 20. It is recorded only if an enemy pawn attacks it, so positions differ in key only
      // when the capture is really available.
      if ((from ^ to) == 16) {
        const int passed = (from + to) / 2;
        if (gPawnAttacks[us][passed] & p.pieces[PieceSetIndex(kPawn, them)]) {
          enPassant = passed;
          key ^= gEnPassantKeys[passed];
        }
      }
    } else if (type == kKing) {
      p.kingSquare[us] = to;
      // A king moving two files is castling. The rook's board squares, sets, occupancy and key are
      // updated here.
      if (from - to == 2 || to - from == 2) {
        int rookFrom, rookTo;
        CastleRook(to, &rookFrom, &rookTo);
        const int rook = p.board[rookFrom];
        p.board[rookFrom] = kEmpty;
        p.board[rookTo] = uint8_t(rook);
        ToggleSets(p, rook, Bit(rookFrom) | Bit(rookTo));
        ToggleOccupancy(p, rookFrom);
        ToggleOccupancy(p, rookTo);
        key ^= gPieceKeys[rook][rookFrom] ^ gPieceKeys[rook][rookTo];
      }
    }
  }
  p.board[to] = uint8_t(mover);
  p.board[from] = kEmpty;
  p.side = them;
  // The side key flips on every move.
  st.key = key ^ gSideKey;
  st.pawnKey = pawnKey;
  st.castle = castle;
  st.fifty = fifty;
  st.enPassant = enPassant;
}

// Popping sp brings back key, pawn key, castling, fifty and en passant, because the older entry
// was never changed. Only board, sets, counters, occupancy and kingSquare are reversed here.
void UnmakeMove(Position& p, MoveCode m) {
  const int from = MoveFrom(m), to = MoveTo(m), captured = MoveCaptured(m);
  // p.side is still the side to move after m, so the mover's colour is the other one.
  const int them = p.side, us = them ^ 1;
  const int mover = MoveMover(m);
  --p.sp;
  p.side = us;

  if (MovePromotion(m)) {
    // MoveMover gives the pawn, so the piece it became is read from the board.
    const int promoted = p.board[to];
    ToggleSets(p, promoted, Bit(to));
    CountPiece(p, promoted, -1);
    ToggleSets(p, mover, Bit(from));
    CountPiece(p, mover, +1);
  } else {
    ToggleSets(p, mover, Bit(from) | Bit(to));
    if (TypeOf(mover) == kKing) {
      p.kingSquare[us] = from;
      if (from - to == 2 || to - from == 2) {
        int rookFrom, rookTo;
        CastleRook(to, &rookFrom, &rookTo);
        const int rook = p.board[rookTo];
        p.board[rookTo] = kEmpty;
        p.board[rookFrom] = uint8_t(rook);
        ToggleSets(p, rook, Bit(rookFrom) | Bit(rookTo));
        ToggleOccupancy(p, rookFrom);
        ToggleOccupancy(p, rookTo);
      }
    }
  }
  // Make XORed the from bit off, so OR sets it back.
  p.board[from] = uint8_t(mover);
  p.occupied |= Bit(from);
  p.occupiedR90 |= Bit(MapR90(from));
  p.occupiedA |= Bit(kMapA[from]);
  p.occupiedB |= Bit(kMapB[from]);

  if (captured) {
    int capSq = to;
    // After the pop, states[sp] is the state before the move. Its enPassant tells whether this was
    // an en passant capture.
    if (TypeOf(captured) == kPawn && to == p.states[p.sp].enPassant) {
      capSq = CapturedSquare(to, us);
      p.board[to] = kEmpty;
      // Make had set the destination, so the toggle clears it. It had cleared capSq, so the toggle
      // sets it again.
      ToggleOccupancy(p, to);
      p.board[capSq] = uint8_t(captured);
      ToggleOccupancy(p, capSq);
    } else {
      p.board[to] = uint8_t(captured);
    }
    ToggleSets(p, captured, Bit(capSq));
    CountPiece(p, captured, +1);
  } else {
    // A plain move leaves the destination empty. After a capture it stays occupied by the restored
    // piece.
    p.board[to] = kEmpty;
    ToggleOccupancy(p, to);
  }
}

void MakeNullMove(Position& p) {
  const StateEntry& prev = p.states[p.sp];
  StateEntry& st = p.states[++p.sp];
  // The board is not touched, so UnmakeNullMove only pops and flips the side. The side key flips
  // and any en passant key is dropped, since the right expires.
  st.key = prev.key ^ gSideKey ^ (prev.enPassant ? gEnPassantKeys[prev.enPassant] : 0);
  st.pawnKey = prev.pawnKey;
  st.castle = prev.castle;
  st.fifty = prev.fifty + 1;
  st.enPassant = 0;
  p.side ^= 1;
}

void UnmakeNullMove(Position& p) {
  --p.sp;
  p.side ^= 1;
}

bool AttackedBy(const Position& p, int sq, int colour) {
  // Reverse lookup: the attack pattern from sq for each piece type is intersected with that
  // colour's pieces.
  if (gKingAttacks[sq] & Bit(p.kingSquare[colour])) return true;
  if (gKnightAttacks[sq] & p.pieces[PieceSetIndex(kKnight, colour)]) return true;
  // The squares from which a pawn of colour attacks sq are the squares a pawn of the other colour
  // on sq would attack.
  if (gPawnAttacks[colour ^ 1][sq] & p.pieces[PieceSetIndex(kPawn, colour)]) return true;
  const Bitboard queens = p.pieces[PieceSetIndex(kQueen, colour)];
  const Bitboard rooks = p.pieces[PieceSetIndex(kRook, colour)] | queens;
  // Slider lookups run only when such pieces exist.
  if (rooks && (RookAttacksFrom(p, sq) & rooks)) return true;
  const Bitboard bishops = p.pieces[PieceSetIndex(kBishop, colour)] | queens;
  return bishops && (BishopAttacksFrom(p, sq) & bishops);
}

Bitboard Attackers(const Position& p, int sq, int colour) {
  const Bitboard queens = p.pieces[PieceSetIndex(kQueen, colour)];
  Bitboard b = gKnightAttacks[sq] & p.pieces[PieceSetIndex(kKnight, colour)];
  b |= gPawnAttacks[colour ^ 1][sq] & p.pieces[PieceSetIndex(kPawn, colour)];
  b |= gKingAttacks[sq] & Bit(p.kingSquare[colour]);
  b |= RookAttacksFrom(p, sq) & (p.pieces[PieceSetIndex(kRook, colour)] | queens);
  b |= BishopAttacksFrom(p, sq) & (p.pieces[PieceSetIndex(kBishop, colour)] | queens);
  return b;
}

bool IsPinned(const Position& p, int sq, int kingSq) {
  // gDirection is 0 when the two squares share no line. The king blocks its end of the ray, so a
  // visible enemy slider must stand on the far side.
  const int dir = gDirection[kingSq][sq];
  if (dir == 0) return false;
  // sq must hold a piece; its colour decides whose sliders can pin.
  const int them = ColourOf(p.board[sq]) ^ 1;
  const Bitboard queens = p.pieces[PieceSetIndex(kQueen, them)];
  Bitboard line, sliders;
  if (dir == 1 || dir == -1) {
    line = RankAttacks(sq, p.occupied);
    sliders = p.pieces[PieceSetIndex(kRook, them)] | queens;
  } else if (dir == 8 || dir == -8) {
    line = FileAttacks(sq, p.occupiedR90);
    sliders = p.pieces[PieceSetIndex(kRook, them)] | queens;
  } else if (dir == 9 || dir == -9) {
    line = DiagAAttacks(sq, p.occupiedA);
    sliders = p.pieces[PieceSetIndex(kBishop, them)] | queens;
  } else {
    line = DiagBAttacks(sq, p.occupiedB);
    sliders = p.pieces[PieceSetIndex(kBishop, them)] | queens;
  }
  return (line & Bit(kingSq)) && (line & sliders);
}

namespace {

// A private copy of all four occupancy maps, so the exchange can lift pieces without touching p.
// Sliders behind a removed attacker then become visible.
struct Occupancy {
  Bitboard normal, r90, a, b;
  void Remove(int sq) {
    normal &= ~Bit(sq);
    r90 &= ~Bit(MapR90(sq));
    a &= ~Bit(kMapA[sq]);
    b &= ~Bit(kMapB[sq]);
  }
  void Add(int sq) {
    normal |= Bit(sq);
    r90 |= Bit(MapR90(sq));
    a |= Bit(kMapA[sq]);
    b |= Bit(kMapB[sq]);
  }
};

// The least valuable piece of colour attacking sq under the given occupancy;
// false when there is none. The king counts only when adjacent.
bool LeastValuableAttacker(const Position& p, int sq, int colour, const Occupancy& occ, int* from,
                           int* piece) {
  // Attackers are tried from pawn to king. Every set is masked by occ.normal, so pieces already
  // used drop out, and sliders are recomputed from occ so x-rays appear.
  Bitboard b = gPawnAttacks[colour ^ 1][sq] & p.pieces[PieceSetIndex(kPawn, colour)] & occ.normal;
  if (!b) b = gKnightAttacks[sq] & p.pieces[PieceSetIndex(kKnight, colour)] & occ.normal;
  if (!b) {
    const Bitboard diagonal = DiagAAttacks(sq, occ.a) | DiagBAttacks(sq, occ.b);
    const Bitboard straight = RankAttacks(sq, occ.normal) | FileAttacks(sq, occ.r90);
    b = diagonal & p.pieces[PieceSetIndex(kBishop, colour)] & occ.normal;
    if (!b) b = straight & p.pieces[PieceSetIndex(kRook, colour)] & occ.normal;
    if (!b) b = (diagonal | straight) & p.pieces[PieceSetIndex(kQueen, colour)] & occ.normal;
    if (!b) b = gKingAttacks[sq] & Bit(p.kingSquare[colour]) & occ.normal;
  }
  if (!b) return false;
  *from = LowestSquare(b);
  *piece = p.board[*from];
  return true;
}

// Gain for the side whose piece (mover, already removed from its square in
// occ) captures something worth `gain` on sq.
int Exchange(const Position& p, int sq, int gain, int mover, Occupancy occ) {
  int from, attacker;
  // If the opponent has no attacker left, the gain stands.
  if (!LeastValuableAttacker(p, sq, (ColourOf(mover)) ^ 1, occ, &from, &attacker)) return gain;
  // The opponent's reply is at least diff, since in the worst case they lose their attacker back.
  // If gain is already below that, the bound is returned without recursing. E.g. with mover worth
  // 900, attacker 100 and gain 100, diff is 800 and the result is -700.
  const int diff = ExchangeValue(mover) - ExchangeValue(attacker);
  if (gain < diff) return gain - diff;
  occ.Remove(from);
  const int reply = Exchange(p, sq, ExchangeValue(mover), attacker, occ);
  // A negative reply is clamped to 0 because the opponent can decline to recapture.
  return gain - (reply > 0 ? reply : 0);
}

}  // namespace

int StaticExchange(const Position& p, int from, int to) {
  const int target = p.board[to], mover = p.board[from];
  // Capturing a king returns kMateScore.
  if (TypeOf(target) == kKing) return kMateScore;
  int gain = ExchangeValue(target);
  // A pawn moving diagonally to an empty square is en passant; its gain is set to 100 in place of
  // the empty target's value.
  if (target == kEmpty && TypeOf(mover) == kPawn && FileOf(from) != FileOf(to)) gain = 100;
  Occupancy occ{p.occupied, p.occupiedR90, p.occupiedA, p.occupiedB};
  // The mover is lifted from from, so pieces behind it are revealed, and placed on to, where it
  // blocks.
  occ.Remove(from);
  occ.Add(to);
  return Exchange(p, to, gain, mover, occ);
}

void DropOldHistory(Position& p) {
  // Older states cannot affect the repetition checks, which scan back at most the fifty count.
  // Example: sp 300 with Fifty(p) 12 keeps 12, moving states 288 to 300 down to 0 to 12 and
  // setting sp to 12.
  int keep = std::min({Fifty(p), p.sp, kMaxGamePlies / 2});
  memmove(p.states, p.states + p.sp - keep, (keep + 1) * sizeof(StateEntry));
  p.sp = keep;
}

bool IsRepetitionInSearch(const Position& p) {
  const int fifty = p.states[p.sp].fifty;
  // A fifty count of 100 or more also counts as a draw here.
  if (fifty >= 100) return true;
  const Key key = p.states[p.sp].key;
  // The scan covers only states since the last capture or pawn move, within the stack. It steps by
  // 2 so the same side is to move, and one earlier match is enough.
  const int limit = fifty < p.sp ? fifty : p.sp;
  for (int back = 2; back <= limit; back += 2)
    if (p.states[p.sp - back].key == key) return true;
  return false;
}

bool IsRepetitionInGame(const Position& p) {
  const int fifty = p.states[p.sp].fifty;
  const Key key = p.states[p.sp].key;
  const int limit = fifty < p.sp ? fifty : p.sp;
  int count = 0;
  for (int back = 2; back <= limit; back += 2)
    if (p.states[p.sp - back].key == key) ++count;
  // True only when exactly three earlier states in the window match the current key.
  return count == 3;
}

Key ComputeKey(const Position& p) {
  Key key = 0;
  for (int sq = 0; sq < 64; ++sq)
    if (p.board[sq]) key ^= gPieceKeys[p.board[sq]][sq];
  if (EnPassant(p)) key ^= gEnPassantKeys[EnPassant(p)];
  // The side key is XORed in when White is to move.
  if (p.side == kWhite) key ^= gSideKey;
  return key;
}

Key ComputePawnKey(const Position& p) {
  Key key = 0;
  for (int sq = 0; sq < 64; ++sq)
    if (TypeOf(p.board[sq]) == kPawn) key ^= gPieceKeys[p.board[sq]][sq];
  return key;
}

namespace {

// Fills every derived value of p from its board.
void DeriveFromBoard(Position& p) {
  // Every derived value is zeroed first, since the loop below only adds.
  for (int c = 0; c < 2; ++c) {
    p.material[c] = p.bishops[c] = p.knights[c] = p.majors[c] = 0;
    p.pawnCount[c] = p.pieceUnits[c] = 0;
    p.colour[c] = 0;
    p.kingSquare[c] = 0;
  }
  for (Bitboard& b : p.pieces) b = 0;
  p.occupied = p.occupiedR90 = p.occupiedA = p.occupiedB = 0;
  for (int sq = 0; sq < 64; ++sq) {
    const int piece = p.board[sq];
    if (!piece) continue;
    ToggleOccupancy(p, sq);
    ToggleSets(p, piece, Bit(sq));
    CountPiece(p, piece, +1);
    if (TypeOf(piece) == kKing) p.kingSquare[ColourOf(piece)] = sq;
  }
}

}  // namespace

int UsableCastling(const Position& p, int castle) {
  const uint8_t* b = p.board;
  // A right is kept only while king and rook stand on their home squares.
  if (b[E1] != WK || b[H1] != WR) castle &= ~kCastleWK;
  if (b[E1] != WK || b[A1] != WR) castle &= ~kCastleWQ;
  if (b[E8] != BK || b[H8] != BR) castle &= ~kCastleBK;
  if (b[E8] != BK || b[A8] != BR) castle &= ~kCastleBQ;
  return castle & kCastleAll;
}

int UsableEnPassant(const Position& p, int side, int enPassant) {
  // 0 means no en passant square, as MakeMove stores it.
  if (enPassant <= 0 || enPassant > 63) return 0;
  const int them = side ^ 1;
  // The passed square must lie on the given rank. The enemy pawn must stand just past it, and both
  // it and the pawn's origin square must be empty.
  const int passedRank = side == kWhite ? 5 : 2;
  const int pawnSq = side == kWhite ? enPassant - 8 : enPassant + 8;
  const int originSq = side == kWhite ? enPassant + 8 : enPassant - 8;
  if (RankOf(enPassant) != passedRank) return 0;
  if (p.board[pawnSq] != MakePiece(them, kPawn) || p.board[enPassant] || p.board[originSq])
    return 0;
  Bitboard capturers = 0;
  for (int sq = 0; sq < 64; ++sq)
    if (p.board[sq] == MakePiece(side, kPawn)) capturers |= Bit(sq);
  // Kept only when a pawn of the side to move can capture onto it, matching MakeMove, so keys
  // agree.
  return (gPawnAttacks[them][enPassant] & capturers) ? enPassant : 0;
}

// History restarts: sp and the fifty count are reset to 0.
void RebuildPosition(Position& p, int side, int castle, int enPassant) {
  DeriveFromBoard(p);
  castle = UsableCastling(p, castle);
  enPassant = UsableEnPassant(p, side, enPassant);
  p.side = side;
  p.sp = 0;
  StateEntry& st = p.states[0];
  st.castle = castle;
  st.enPassant = enPassant;
  st.fifty = 0;
  // pad is zeroed so the whole entry holds defined values.
  st.pad = 0;
  st.key = ComputeKey(p);
  st.pawnKey = ComputePawnKey(p);
}

bool IsConsistent(const Position& p) {
  // One static Position is reused across calls and rebuilt from p's board.
  static Position fresh;
  for (int sq = 0; sq < 64; ++sq) fresh.board[sq] = p.board[sq];
  DeriveFromBoard(fresh);
  for (int c = 0; c < 2; ++c) {
    if (fresh.material[c] != p.material[c] || fresh.bishops[c] != p.bishops[c] ||
        fresh.knights[c] != p.knights[c] || fresh.majors[c] != p.majors[c] ||
        fresh.pawnCount[c] != p.pawnCount[c] || fresh.pieceUnits[c] != p.pieceUnits[c] ||
        fresh.colour[c] != p.colour[c] || fresh.kingSquare[c] != p.kingSquare[c])
      return false;
  }
  // Ten piece sets, since kings have none.
  for (int i = 0; i < 10; ++i)
    if (fresh.pieces[i] != p.pieces[i]) return false;
  return fresh.occupied == p.occupied && fresh.occupiedR90 == p.occupiedR90 &&
         fresh.occupiedA == p.occupiedA && fresh.occupiedB == p.occupiedB &&
         ComputeKey(p) == PositionKey(p) && ComputePawnKey(p) == PawnKey(p);
}

}  // namespace corvane
