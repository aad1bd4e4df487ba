/*
 * Builds move codes for the side to move into an array the caller supplies, and each generator
 * returns how many it wrote. The helpers append pawn, piece and promotion moves and return the
 * advanced write pointer, so generators chain them and count by pointer difference. The generated
 * moves are pseudo-legal. IsLegal makes and unmakes a move to test the mover's king, and
 * LegalFilter and GenerateLegal build on it. IsMovePlayable checks a stored code against the board
 * without generating anything.
 */
#include "movegen.h"

namespace corvane {

namespace {

// With a1 as bit 0, these masks drop file a or file h, so that a diagonal pawn shift cannot wrap
// onto the opposite edge of the next rank.
constexpr Bitboard kNotFileA = ~Bitboard(0x0101010101010101ULL);
constexpr Bitboard kNotFileH = ~Bitboard(0x8080808080808080ULL);
// A pawn on its starting rank lands on rank 3 (or 6) after a single step, and a double step
// continues from there. kLastRanks holds ranks 1 and 8.
constexpr Bitboard kRank3 = Bitboard(0xFF) << 16;
constexpr Bitboard kRank6 = Bitboard(0xFF) << 40;
constexpr Bitboard kLastRanks = Bitboard(0xFF) | Bitboard(0xFF) << 56;

// Writes four moves with promotion codes 4 down to 1, so the queen promotion comes first.
inline MoveCode* AddPromotions(MoveCode* list, int from, int to, int pawn, int captured) {
  for (int promo = 4; promo >= 1; --promo) *list++ = MakeMove(from, to, pawn, captured, promo);
  return list;
}

// Pawn moves onto the squares of targets that step forward (or capture) by
// delta; promotions where they reach the last rank.
inline MoveCode* AddPawnMoves(const Position& p, MoveCode* list, Bitboard targets, int delta,
                              int pawn, bool withPromotions) {
  while (targets) {
    // from is recovered from the destination. For a white double step to e4 (28) with delta 16,
    // from is 12 (e2). For black, delta is negative.
    const int to = PopLowest(targets), from = to - delta;
    // When withPromotions is false, a move onto the last rank is dropped rather than written as a
    // plain move.
    if (Bit(to) & kLastRanks) {
      if (withPromotions) list = AddPromotions(list, from, to, pawn, p.board[to]);
    } else {
      *list++ = MakeMove(from, to, pawn, p.board[to]);
    }
  }
  return list;
}

// Moves of every knight, bishop, rook, queen and king of the side to move
// onto target squares; targets of each piece in descending order.
inline MoveCode* AddPieceMoves(const Position& p, MoveCode* list, Bitboard targets, bool captures) {
  const int us = p.side;
  for (int type = kKnight; type <= kKing; ++type) {
    Bitboard pieces = type == kKing ? Bit(p.kingSquare[us]) : Pieces(p, type, us);
    const int piece = MakePiece(us, type);
    while (pieces) {
      const int from = PopLowest(pieces);
      Bitboard to = PieceAttacksFrom(p, type, from) & targets;
      while (to) {
        // Taking the highest square and clearing its bit hands out each piece's targets from h8
        // towards a1.
        const int sq = HighestSquare(to);
        to ^= Bit(sq);
        *list++ = MakeMove(from, sq, piece, captures ? p.board[sq] : 0);
      }
    }
  }
  return list;
}

// Castling needs the right, empty squares between king and rook, and the
// king's square and the square it passes not attacked; whether it lands in
// check is left to the legal filter.
bool CanCastle(const Position& p, MoveCode castle) {
  // Only the king's start square and the square it crosses are tested for attack. On the long side
  // b1 must be empty but may be attacked.
  const int rights = Castling(p);
  switch (castle) {
    case kWhiteShortCastle:
      return (rights & kCastleWK) && !(p.occupied & (Bit(F1) | Bit(G1))) &&
             !AttackedBy(p, E1, kBlack) && !AttackedBy(p, F1, kBlack);
    case kWhiteLongCastle:
      return (rights & kCastleWQ) && !(p.occupied & (Bit(B1) | Bit(C1) | Bit(D1))) &&
             !AttackedBy(p, E1, kBlack) && !AttackedBy(p, D1, kBlack);
    case kBlackShortCastle:
      return (rights & kCastleBK) && !(p.occupied & (Bit(F8) | Bit(G8))) &&
             !AttackedBy(p, E8, kWhite) && !AttackedBy(p, F8, kWhite);
    default:
      return (rights & kCastleBQ) && !(p.occupied & (Bit(B8) | Bit(C8) | Bit(D8))) &&
             !AttackedBy(p, E8, kWhite) && !AttackedBy(p, D8, kWhite);
  }
}

// Shifts a set one or two ranks forward from the side's view.
inline Bitboard Forward(Bitboard b, int us, int n) {
  // n is a bit shift, so 8 moves one rank: white shifts towards rank 8 and black towards rank 1.
  return us == kWhite ? b << n : b >> n;
}

}  // namespace

int GenerateCaptures(const Position& p, MoveCode* list) {
  MoveCode* const start = list;
  const int us = p.side, them = us ^ 1;
  const int pawn = MakePiece(us, kPawn);
  const Bitboard pawns = Pieces(p, kPawn, us);
  const Bitboard enemies = p.colour[them];
  const Bitboard empty = ~p.occupied;
  const int up = us == kWhite ? 8 : -8;
  // For white, b2 (9) plus 7 is a3 (16); for black, b7 (49) minus 9 is a6 (40). Pawns on file a
  // are masked off before this shift and pawns on file h before the other one.
  const int left = us == kWhite ? 7 : -9;   // towards file a
  const int right = us == kWhite ? 9 : -7;  // towards file h
  // Non-capturing promotions, then pawn captures (promoting on the last rank).
  list = AddPawnMoves(p, list, Forward(pawns, us, 8) & empty & kLastRanks, up, pawn, true);
  list = AddPawnMoves(
      p, list, (us == kWhite ? (pawns & kNotFileA) << 7 : (pawns & kNotFileA) >> 9) & enemies, left,
      pawn, true);
  list = AddPawnMoves(
      p, list, (us == kWhite ? (pawns & kNotFileH) << 9 : (pawns & kNotFileH) >> 7) & enemies,
      right, pawn, true);
  // A zero result means there is no en passant square; a1 can never be one.
  if (const int ep = EnPassant(p)) {
    // An enemy pawn on the en passant square would attack exactly the squares from which our pawns
    // capture onto it. So its attack table, indexed by ep, finds our capturers.
    Bitboard from = gPawnAttacks[them][ep] & pawns;
    // The captured pawn is named explicitly because the destination square itself is empty.
    const int victim = MakePiece(them, kPawn);
    while (from) *list++ = MakeMove(PopLowest(from), ep, pawn, victim);
  }
  list = AddPieceMoves(p, list, enemies, true);
  return int(list - start);
}

int GenerateQuiets(const Position& p, MoveCode* list) {
  MoveCode* const start = list;
  const int us = p.side;
  const int pawn = MakePiece(us, kPawn);
  const Bitboard pawns = Pieces(p, kPawn, us);
  const Bitboard empty = ~p.occupied;
  // Single pushes onto the last rank are excluded below, because GenerateCaptures already emits
  // them as promotions.
  const Bitboard single = Forward(pawns, us, 8) & empty;
  const int up = us == kWhite ? 8 : -8;
  list = AddPawnMoves(p, list, single & ~kLastRanks, up, pawn, false);
  // For example, e2 steps to e3, which is on rank 3, and then to e4 if that square is empty.
  const Bitboard doubles = Forward(single & (us == kWhite ? kRank3 : kRank6), us, 8) & empty;
  list = AddPawnMoves(p, list, doubles, 2 * up, pawn, false);
  list = AddPieceMoves(p, list, empty, false);

  if (us == kWhite) {
    if (CanCastle(p, kWhiteShortCastle)) *list++ = kWhiteShortCastle;
    if (CanCastle(p, kWhiteLongCastle)) *list++ = kWhiteLongCastle;
  } else {
    if (CanCastle(p, kBlackShortCastle)) *list++ = kBlackShortCastle;
    if (CanCastle(p, kBlackLongCastle)) *list++ = kBlackLongCastle;
  }
  return int(list - start);
}

int GenerateAll(const Position& p, MoveCode* list) {
  const int n = GenerateCaptures(p, list);
  return n + GenerateQuiets(p, list + n);
}

int GenerateEvasions(const Position& p, MoveCode* list) {
  MoveCode* const start = list;
  const int us = p.side, them = us ^ 1;
  const int ksq = p.kingSquare[us];
  const int king = MakePiece(us, kKing), pawn = MakePiece(us, kPawn);
  const Bitboard pawns = Pieces(p, kPawn, us);
  const Bitboard checkers = Attackers(p, ksq, them);
  // Clearing the lowest bit leaves zero only when there is exactly one checker. In double check,
  // only king moves are produced.
  const bool single = checkers && !(checkers & (checkers - 1));

  if (single) {
    const int checkSq = LowestSquare(checkers);
    const int victim = p.board[checkSq];
    // Captures of the checker by pawns, knights, bishops, rooks and queens.
    Bitboard capturers = Attackers(p, checkSq, us) & ~Bit(ksq);
    while (capturers) {
      const int from = PopLowest(capturers);
      // The capturer has already been popped, so continue simply moves on to the next one.
      if (IsPinned(p, from, ksq)) continue;
      const int piece = p.board[from];
      if (TypeOf(piece) == kPawn && (Bit(checkSq) & kLastRanks))
        list = AddPromotions(list, from, checkSq, piece, victim);
      else
        *list++ = MakeMove(from, checkSq, piece, victim);
    }
    // En passant, when the checker is the pawn that has just made a double step.
    const int ep = EnPassant(p);
    // Example: white to move with ep on e6 (44). The black pawn that double-stepped stands on e5
    // (36), which is ep - 8.
    if (ep && TypeOf(victim) == kPawn && checkSq == (us == kWhite ? ep - 8 : ep + 8)) {
      Bitboard from = gPawnAttacks[them][ep] & pawns;
      while (from) {
        const int sq = PopLowest(from);
        if (!IsPinned(p, sq, ksq)) *list++ = MakeMove(sq, ep, pawn, victim);
      }
    }
  }

  // King moves. The king may capture an adjacent checker, but must not step
  // back along the line of a checking slider: its own square shields that
  // square from the attack test.
  Bitboard targets = gKingAttacks[ksq] & ~p.colour[us];
  for (Bitboard c = checkers; c;) {
    const int checkSq = PopLowest(c);
    const int type = TypeOf(p.board[checkSq]);
    if (type == kBishop || type == kRook || type == kQueen) {
      // dir is the step from the checker towards the king, and behind is the next square past the
      // king. With a rook on a1 and the king on e1, behind is f1. The second test removes behind
      // only when it continues the same line.
      const int dir = gDirection[checkSq][ksq];
      const int behind = ksq + dir;
      if (behind >= 0 && behind < 64 && gDirection[ksq][behind] == dir) targets &= ~Bit(behind);
    }
  }
  while (targets) {
    const int to = PopLowest(targets);
    // The attack test runs with the king still on ksq, which is why the squares behind it on a
    // slider's line were removed above.
    if (!AttackedBy(p, to, them)) *list++ = MakeMove(ksq, to, king, p.board[to]);
  }

  // Blocks between the king and a single checking slider.
  if (single) {
    const int checkSq = LowestSquare(checkers);
    Bitboard between = gBetween[ksq][checkSq];
    if (between) {
      const int up = us == kWhite ? 8 : -8;
      Bitboard steps = Forward(pawns, us, 8) & between;
      while (steps) {
        const int to = PopLowest(steps), from = to - up;
        if (IsPinned(p, from, ksq)) continue;
        // A pawn that blocks on the last rank becomes four promotions that capture nothing.
        if (Bit(to) & kLastRanks)
          list = AddPromotions(list, from, to, pawn, 0);
        else
          *list++ = MakeMove(from, to, pawn);
      }
      // 0xFF00 is rank 2 and the other mask is rank 7. The first step must land on an empty square
      // before the second step can reach a square in between.
      const Bitboard firstStep =
          Forward(pawns & (us == kWhite ? Bitboard(0xFF00) : Bitboard(0xFF) << 48), us, 8) &
          ~p.occupied;
      Bitboard doubles = Forward(firstStep, us, 8) & between;
      while (doubles) {
        const int to = PopLowest(doubles), from = to - 2 * up;
        if (!IsPinned(p, from, ksq)) *list++ = MakeMove(from, to, pawn);
      }
      for (int type = kKnight; type <= kQueen; ++type) {
        Bitboard pieces = Pieces(p, type, us);
        const int piece = MakePiece(us, type);
        while (pieces) {
          const int from = PopLowest(pieces);
          Bitboard to = PieceAttacksFrom(p, type, from) & between;
          // A piece is skipped when it reaches no square in between or when it is pinned.
          if (!to || IsPinned(p, from, ksq)) continue;
          while (to) *list++ = MakeMove(from, PopLowest(to), piece);
        }
      }
    }
  }
  return int(list - start);
}

bool IsLegal(Position& p, MoveCode m) {
  MakeMove(p, m);
  // After MakeMove the side to move has switched, so side ^ 1 is the mover whose king must not be
  // attacked.
  const bool legal = !AttackedBy(p, p.kingSquare[p.side ^ 1], p.side);
  UnmakeMove(p, m);
  return legal;
}

int LegalFilter(Position& p, MoveCode* list, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (IsLegal(p, list[i])) list[kept++] = list[i];
  return kept;
}

int GenerateLegal(Position& p, MoveCode* list) {
  const int n = InCheck(p) ? GenerateEvasions(p, list) : GenerateAll(p, list);
  return LegalFilter(p, list, n);
}

bool HasLegalMove(Position& p) {
  MoveCode list[kMaxMoves];
  const int n = InCheck(p) ? GenerateEvasions(p, list) : GenerateAll(p, list);
  for (int i = 0; i < n; ++i)
    if (IsLegal(p, list[i])) return true;
  return false;
}

bool IsMovePlayable(const Position& p, MoveCode m) {
  const int from = MoveFrom(m), to = MoveTo(m), mover = MoveMover(m), captured = MoveCaptured(m);
  const int promo = MovePromotion(m);
  const int us = p.side;
  // Rejects the zero code, a null move, an empty mover, and a mover that no longer matches the
  // board or belongs to the other side.
  if (!m || from == to || !mover || p.board[from] != mover || ColourOf(mover) != us) return false;
  const int type = TypeOf(mover);
  if (promo > 4 || captured > BK) return false;
  if (type == kPawn) {
    // A pawn move must carry a promotion exactly when it reaches rank 1 or 8; any other piece must
    // carry none.
    if (((Bit(to) & kLastRanks) != 0) != (promo != 0)) return false;
  } else if (promo) {
    return false;
  }
  const int target = p.board[to];
  const int ep = EnPassant(p);
  // En passant is the one case where the captured field differs from the board: the destination is
  // empty but the field holds an enemy pawn.
  const bool enPassant = type == kPawn && ep && to == ep && captured == MakePiece(us ^ 1, kPawn);
  if (captured != target && !(enPassant && target == kEmpty)) return false;
  if (target && ColourOf(target) == us) return false;
  switch (type) {
    case kPawn: {
      const int up = us == kWhite ? 8 : -8;
      if (to == from + up) return target == kEmpty;
      if (to == from + 2 * up)
        return RankOf(from) == (us == kWhite ? 1 : 6) && !p.board[from + up] && !target;
      return (gPawnAttacks[us][from] & Bit(to)) && captured;
    }
    case kKnight:
      return gKnightAttacks[from] & Bit(to);
    case kBishop:
      return BishopAttacksFrom(p, from) & Bit(to);
    case kRook:
      return RookAttacksFrom(p, from) & Bit(to);
    case kQueen:
      return (BishopAttacksFrom(p, from) | RookAttacksFrom(p, from)) & Bit(to);
    default:
      // Castling codes are matched as whole values and checked with CanCastle. Any other king move
      // must be a step from the king's attack table.
      if (m == kWhiteShortCastle || m == kWhiteLongCastle || m == kBlackShortCastle ||
          m == kBlackLongCastle)
        return CanCastle(p, m);
      return gKingAttacks[from] & Bit(to);
  }
}

}  // namespace corvane
