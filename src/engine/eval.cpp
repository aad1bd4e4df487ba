/*
 * Computes a static evaluation and returns it from the view of the side to move. Terms are summed
 * from White's view, with Black's terms subtracted, and the sign flips at the end when Black is to
 * move. Pawn-structure and king-shelter results come from hash caches keyed by pawns, phase,
 * engine colour and king squares. The endgame draw rules can return 0 early, and a lazy cut-off
 * against alpha and beta skips the piece, king-attack, passer and bishop terms. InitEvaluation
 * must run first, since every term reads the tables it fills. The lazy margin in EvalState grows
 * to the largest swing the late terms produced.
 */
#include "eval.h"

#include <cstdio>
#include <cstdlib>

#include "eval_tables.h"
#include "tt.h"
#include "zobrist.h"

namespace corvane {

using namespace tables;

// Indexed as [colour][phase 0-3][piece type][square]. ExpandPst fills it with one source table per
// phase, and Black's entries are White's with ranks reflected.
int gPst[2][4][7][64];

namespace {

enum KingTable { kKingsideTable, kQueensideTable, kCentreTable };
// King tables per colour for the three pawn layouts of KingTable; KingPlacement chooses among
// them.
int gKingEnd[2][3][64];
int gShelterBase[2][64];
int gOutpost[2][64];
// King squares outside a pawn's square: [pawn colour][0 pawn's side to
// move, 1 defender to move][pawn square].
Bitboard gOutsideSquare[2][2][64];

constexpr Bitboard kFilesAtoC = 0x0707070707070707ULL;
constexpr Bitboard kFilesAtoD = 0x0F0F0F0F0F0F0F0FULL;
constexpr Bitboard kFilesEtoH = 0xF0F0F0F0F0F0F0F0ULL;
constexpr Bitboard kFilesFtoH = 0xE0E0E0E0E0E0E0E0ULL;
constexpr Bitboard kDarkSquares = 0xAA55AA55AA55AA55ULL;

// Square seen from White's side: ranks reflected for Black.
constexpr int Relative(int colour, int sq) {
  // XOR with 56 flips the rank and keeps the file, so e2 (12) becomes e7 (52) for Black.
  return colour == kWhite ? sq : sq ^ 56;
}
constexpr int RelativeRank(int colour, int sq) {
  return RankOf(Relative(colour, sq));
}
// Index into a table written rank 8 first for White, mirrored for Black.
constexpr int TableIndex(int colour, int sq) {
  // The source tables list a8 first, so White's squares are rank-flipped too. White's a1 (0) reads
  // entry 56, while Black's a1 reads entry 0, which is Black's own eighth rank.
  return Relative(colour, sq) ^ 56;
}

void Expand(int (&out)[2][64], const int* table) {
  for (int c = 0; c < 2; ++c)
    for (int sq = 0; sq < 64; ++sq) out[c][sq] = table[TableIndex(c, sq)];
}

void ExpandPst(int type, const int* p0, const int* p1, const int* p2, const int* p3) {
  const int* phases[4] = {p0, p1, p2, p3};
  for (int c = 0; c < 2; ++c)
    for (int phase = 0; phase < 4; ++phase)
      for (int sq = 0; sq < 64; ++sq) gPst[c][phase][type][sq] = phases[phase][TableIndex(c, sq)];
}

// For each pawn not on its first or last rank, this marks the king squares that are too far from
// the queening square. moves is the number of pushes to promote, one fewer from the second rank
// because of the double step. With the pawn's side to move, a king is outside when its distance
// exceeds moves; with the defender to move, it needs distance over moves+1. Example: a White e5
// pawn needs 3 moves, so a king 4 squares from e8 is outside with White to move, and a king 5
// squares away with Black to move.
void BuildSquareRule() {
  for (int c = 0; c < 2; ++c) {
    for (int sq = 0; sq < 64; ++sq) {
      const int rank = RelativeRank(c, sq);
      if (rank == 0 || rank == 7) continue;
      const int moves = 7 - rank - (rank == 1 ? 1 : 0);
      const int queening = c == kWhite ? 56 + FileOf(sq) : FileOf(sq);
      for (int king = 0; king < 64; ++king) {
        const int distance = Distance(king, queening);
        if (moves < distance) gOutsideSquare[c][0][sq] |= Bit(king);
        if (moves < distance - 1) gOutsideSquare[c][1][sq] |= Bit(king);
      }
    }
  }
}

const char* const kPieceNames[7] = {"", "pawn", "knight", "bishop", "rook", "queen", "king"};

// Flips the file only, so b3 (17) maps to g3 (22).
inline int Mirror(int sq) {
  return sq ^ 7;
}  // a-file <-> h-file

inline Bitboard PawnsOf(const Position& p, int c) {
  return p.pieces[PieceSetIndex(kPawn, c)];
}

// Squares ahead of the pawn on its file (from its owner's view).
inline Bitboard Ahead(int c, int sq) {
  return gAheadMask[c][sq];
}

// Pawn score of one side and its passed pawns and weak files.
int PawnScore(const Position& p, int engineSide, int c, int phase, Bitboard* passed,
              uint8_t* weak) {
  // Returns c's pawn score, sets *passed to c's passed pawns and sets *weak to a bit per file
  // holding an isolated or backward pawn.
  const int them = c ^ 1;
  const Bitboard own = PawnsOf(p, c), enemy = PawnsOf(p, them);
  const Bitboard allPawns = own | enemy;
  const int up = c == kWhite ? 8 : -8;
  int score = 0;
  // This is charged only when c is the engine's side, which is why the pawn cache key carries the
  // engine's colour.
  if (engineSide == c && PopCount(own) == 8) score -= kEightPawns;

  // The first pass builds control: the squares c's pawns attack now, plus those they could attack
  // after a safe push. A push is safe when the stop square is empty and is attacked by no more
  // enemy pawns than there are own pawns beside the pawn. A safe push also earns kMobilePawn. From
  // the second rank, the double-step square adds its attacks when it is empty and not outnumbered.
  Bitboard control = 0;
  for (Bitboard b = own; b;) {
    const int sq = PopLowest(b);
    control |= gPawnAttacks[c][sq];
    const int stop = sq + up;
    if (stop < 0 || stop > 63 || (allPawns & Bit(stop))) continue;
    const int attackers = PopCount(gPawnAttacks[c][stop] & enemy);
    const int defenders = PopCount(gBesideMask[sq] & own);
    if (attackers > defenders) continue;
    score += kMobilePawn;
    control |= gPawnAttacks[c][stop];
    const int step2 = stop + up;
    if (RelativeRank(c, sq) == 1 && !(allPawns & Bit(step2))) {
      const int attackers2 = PopCount(gPawnAttacks[c][step2] & enemy);
      const int defenders2 = PopCount(gPawnAttacks[them][step2] & own);
      if (attackers2 <= defenders2) control |= gPawnAttacks[c][step2];
    }
  }

  int isolated = 0, doubled = 0;
  *passed = 0;
  *weak = 0;
  for (Bitboard b = own; b;) {
    const int sq = PopLowest(b);
    const int file = FileOf(sq), rank = RelativeRank(c, sq);
    score += gPst[c][phase][kPawn][sq];
    if (gBesideMask[sq] & own) score += kPawnDuo;
    const bool isIsolated = !(gAdjacentFilesMask[sq] & own);
    if (isIsolated) {
      ++isolated;
      *weak |= uint8_t(1 << file);
    }
    // Each pawn on a file holding another own pawn is charged, so a doubled pair costs
    // 2*kDoubledPawn and counts 2 in doubled.
    if ((gFileMask[file] & own) != Bit(sq)) {
      score -= kDoubledPawn;
      ++doubled;
    }
    // Requiring no own pawn ahead means only the front pawn of a doubled pair can be passed.
    if (!(gPassedMask[c][sq] & enemy) && !(Ahead(c, sq) & own)) {
      score += kPassed[phase][rank];
      *passed |= Bit(sq);
      if (gPawnAttacks[them][sq] & own) score += kProtectedPasser;
    }
    const bool enemyAhead = Ahead(c, sq) & enemy;
    if (isIsolated) {
      // An isolated pawn that has an enemy pawn ahead on its file pays half the file's penalty.
      score -= enemyAhead ? kIsolated[file] / 2 : kIsolated[file];
    } else if (!(control & Bit(sq)) && rank < 6 && !enemyAhead) {
      const int stop = sq + up;
      const int attackers = PopCount(gPawnAttacks[c][stop] & enemy);
      const int defenders = PopCount(gBesideMask[sq] & own);
      int majority = attackers - defenders;  // the enemy's, on the square it must pass
      bool backward = true;
      if ((attackers == 0 || majority < 0) && (control & Bit(stop))) {
        backward = false;
      } else if (rank == 1) {
        const int step2 = stop + up;
        if ((control & Bit(step2)) && !(allPawns & Bit(step2))) {
          const int attackers2 = PopCount(gPawnAttacks[c][step2] & enemy);
          const int defenders2 = PopCount(gPawnAttacks[them][step2] & own);
          majority = attackers2 - defenders2;
          if (attackers2 == 0 || majority < 0) backward = false;
        }
      }
      if (backward) {
        *weak |= uint8_t(1 << file);
        if (majority >= 0 && majority <= 2) score -= kBackward[majority];
      }
    }
  }
  if (phase == 3 && (*passed & kFilesAtoC) && (*passed & kFilesFtoH)) score += kPassersBothWings;
  // Each passer with another passer on an adjacent file within one rank earns the bonus at its own
  // rank once, so both members of a pair are paid.
  for (Bitboard b = *passed; b;) {
    const int sq = PopLowest(b);
    Bitboard neighbours = gAdjacentFilesMask[sq] & *passed;
    for (; neighbours;) {
      const int other = PopLowest(neighbours);
      const int dr = RankOf(other) - RankOf(sq);
      if (dr >= -1 && dr <= 1) {
        score += kConnectedPassers[RelativeRank(c, sq)];
        break;
      }
    }
  }
  // The isolated-pawn count is capped at 7 to index the table. More than two doubled pawns costs
  // one extra kDoubledPawn.
  score -= kIsolatedCount[isolated > 7 ? 7 : isolated];
  if (doubled > 2) score -= kDoubledPawn;
  return score;
}

const PawnEntry& PawnStructure(const Position& p, int engineSide, int phase, Key key,
                               HashTables& caches) {
  // Both sides are recomputed only when the slot's key differs. The score is stored as White minus
  // Black in an int16_t.
  PawnEntry& e = caches.PawnSlot(key);
  if (e.key != key) {
    Bitboard passed[2];
    uint8_t weak[2];
    const int white = PawnScore(p, engineSide, kWhite, phase, &passed[0], &weak[0]);
    const int black = PawnScore(p, engineSide, kBlack, phase, &passed[1], &weak[1]);
    e.key = key;
    e.passed[0] = passed[0];
    e.passed[1] = passed[1];
    e.weak[0] = weak[0];
    e.weak[1] = weak[1];
    e.score = int16_t(white - black);
  }
  return e;
}

// Danger points of the king of colour c.
int KingDanger(const Position& p, int c) {
  // Danger starts from the shelter base of the king's square. A d- or e-file king facing a wing
  // king adds, per d and e file, 1 when the own pawn stands on the third rank instead of the
  // second, 2 when it is on neither, and 2 when the enemy has no pawn there. Kings on opposite
  // wings add 1 per own-wing file lacking enemy pawns and 1 per file lacking own pawns.
  const int them = c ^ 1;
  const int ownKing = p.kingSquare[c], enemyKing = p.kingSquare[them];
  const int kingFile = FileOf(ownKing), enemyKingFile = FileOf(enemyKing);
  const Bitboard own = PawnsOf(p, c), enemy = PawnsOf(p, them);
  auto ownAt = [&](int file, int relRank) {
    return (own & Bit(Relative(c, relRank * 8 + file))) != 0;
  };
  int danger = gShelterBase[c][ownKing];
  if ((kingFile == 3 || kingFile == 4) && (enemyKingFile <= 2 || enemyKingFile >= 5)) {
    for (int file = 3; file <= 4; ++file) {
      if (!ownAt(file, 1)) danger += ownAt(file, 2) ? 1 : 2;
      if (!(enemy & gFileMask[file])) danger += 2;
    }
  }
  if ((kingFile <= 2 && enemyKingFile >= 5) || (kingFile >= 5 && enemyKingFile <= 2)) {
    const int first = kingFile <= 2 ? 0 : 5;
    for (int file = first; file < first + 3; ++file) {
      if (!(enemy & gFileMask[file])) ++danger;
      if (!(own & gFileMask[file])) ++danger;
    }
  }
  const int kingRank = RelativeRank(c, ownKing);
  // A wing king on its first two ranks adds kSteps points per wing file. For example, with the
  // king on g1 and g2 and g3 both empty of own pawns but a pawn on g4, it adds kSteps[6][1] = 3.
  // No g-file pawn at all adds 5.
  if (kingRank <= 1 && (kingFile <= 2 || kingFile >= 5)) {
    // Points for a missing pawn on the second rank, on the second and third
    // ranks, and on the whole file.
    static const int kSteps[8][3] = {{1, 2, 3}, {1, 3, 5}, {1, 2, 3}, {0, 0, 0},
                                     {0, 0, 0}, {1, 2, 3}, {1, 3, 5}, {1, 2, 3}};
    const int first = kingFile <= 2 ? 0 : 5;
    for (int file = first; file < first + 3; ++file) {
      if (!(own & gFileMask[file]))
        danger += kSteps[file][2];
      else if (!ownAt(file, 1) && !ownAt(file, 2))
        danger += kSteps[file][1];
      else if (!ownAt(file, 1))
        danger += kSteps[file][0];
    }
  }
  return danger;
}

const ShelterEntry& KingShelter(const Position& p, Key pawnTableKey, HashTables& caches) {
  // Both king squares are hashed into the pawn key, so a king move selects a different entry.
  // value is positive when Black's king is in more danger.
  const Key key =
      pawnTableKey ^ gPieceKeys[WK][p.kingSquare[kWhite]] ^ gPieceKeys[BK][p.kingSquare[kBlack]];
  ShelterEntry& e = caches.ShelterSlot(key);
  if (e.key != key) {
    const int whiteDanger = KingDanger(p, kWhite), blackDanger = KingDanger(p, kBlack);
    e.key = key;
    e.danger[0] = uint8_t(whiteDanger);
    e.danger[1] = uint8_t(blackDanger);
    e.value = int16_t((blackDanger - whiteDanger) * kShelterFactor);
  }
  return e;
}

// Most advanced pawn of colour c (from its own view).
int MostAdvanced(Bitboard pawns, int c) {
  // Returns the highest square for White and the lowest for Black.
  return c == kWhite ? HighestSquare(pawns) : LowestSquare(pawns);
}

// True when all of c's pawns stand on the a-file or all on the h-file and
// the defending king stands in front of the most advanced one, within a file.
bool RookPawnsHeld(const Position& p, int c, Bitboard fileMask) {
  // Returns false when c has no pawns or any pawn is off fileMask. Otherwise the enemy king must
  // stand on the lead pawn's rank or beyond, from c's view.
  const Bitboard pawns = PawnsOf(p, c);
  if (!pawns || (pawns & ~fileMask)) return false;
  const int lead = MostAdvanced(pawns, c);
  const int enemyKing = p.kingSquare[c ^ 1];
  const int fileOffset = FileOf(enemyKing) - FileOf(lead);
  return RelativeRank(c, enemyKing) >= RelativeRank(c, lead) && fileOffset >= -1 && fileOffset <= 1;
}

// Draw rules of phase 3; returns true for a dead draw, may zero *score.
bool DrawRules(const Position& p, int* score) {
  // Returning true makes Evaluate return 0, while zeroing *score lets later terms still add. With
  // no pawns on the board, equal piece units return true. A pawnless side ahead in material by 0
  // to 300, with equal majors and an opponent holding fewer than three pawns, zeroes the score.
  // Both sides at 300 material or less, where one has 3 units against fewer than three enemy
  // pawns, return true.
  const int whitePawns = p.pawnCount[kWhite], blackPawns = p.pawnCount[kBlack];
  const int whiteMaterial = p.material[kWhite], blackMaterial = p.material[kBlack];
  const int whiteUnits = p.pieceUnits[kWhite], blackUnits = p.pieceUnits[kBlack];
  if (whitePawns == 0) {
    if (blackPawns == 0 && whiteUnits == blackUnits) return true;
    if (blackPawns < 3 && p.majors[kWhite] == p.majors[kBlack] &&
        whiteMaterial - blackMaterial >= 0 && whiteMaterial - blackMaterial <= 300)
      *score = 0;
  }
  if (blackPawns == 0 && whitePawns < 3 && p.majors[kWhite] == p.majors[kBlack] &&
      blackMaterial - whiteMaterial >= 0 && blackMaterial - whiteMaterial <= 300)
    *score = 0;
  if (whiteMaterial <= 300 && blackMaterial <= 300 &&
      ((whiteUnits == 3 && blackPawns < 3) || (blackUnits == 3 && whitePawns < 3)))
    return true;
  // With equal piece units from 1 to 5, a lone pawn returns true when the enemy king stands ahead
  // of it on its file.
  if (whiteUnits == blackUnits && whiteUnits != 0 && whiteUnits < 6) {
    if (whitePawns == 1 && blackPawns == 0) {
      const int pawn = LowestSquare(PawnsOf(p, kWhite)), enemyKing = p.kingSquare[kBlack];
      if (FileOf(enemyKing) == FileOf(pawn) && RankOf(enemyKing) > RankOf(pawn)) return true;
    }
    if (blackPawns == 1 && whitePawns == 0) {
      const int pawn = LowestSquare(PawnsOf(p, kBlack)), enemyKing = p.kingSquare[kWhite];
      if (FileOf(enemyKing) == FileOf(pawn) && RankOf(enemyKing) < RankOf(pawn)) return true;
    }
  }
  // Rook pawns with the bishop that does not control the queening square.
  for (int c = 0; c < 2; ++c) {
    const int them = c ^ 1;
    // c qualifies only with 3 piece units, exactly one bishop and at least one pawn, against an
    // opponent at 300 material or less.
    if (p.material[them] > 300 || p.pieceUnits[c] != 3 || p.bishops[c] != 1 || !p.pawnCount[c])
      continue;
    const bool darkBishop = p.pieces[PieceSetIndex(kBishop, c)] & kDarkSquares;
    // The a-file queens on a light square for White and a dark one for Black.
    const bool wrongOnA = c == kWhite ? darkBishop : !darkBishop;
    if (RookPawnsHeld(p, c, gFileMask[0]) && wrongOnA) return true;
    if (RookPawnsHeld(p, c, gFileMask[7]) && !wrongOnA) return true;
  }
  return false;
}

// The queenside table is used when all pawns are on files a-d, the kingside table when all are on
// e-h, and the centre table otherwise or with no pawns. In a pawn ending, a king at least two
// files nearer the pawns than an enemy king on the far side earns kPawnEndingKing. For example,
// with pawns on the queenside, a White king on d and a Black king on g, 3 < 5 gives White the
// bonus.
int KingPlacement(const Position& p, int* score) {
  const Bitboard pawns = PawnsOf(p, kWhite) | PawnsOf(p, kBlack);
  const int whiteKing = p.kingSquare[kWhite], blackKing = p.kingSquare[kBlack];
  const int whiteFile = FileOf(whiteKing), blackFile = FileOf(blackKing);
  KingTable table = kCentreTable;
  if (pawns && !(pawns & kFilesEtoH))
    table = kQueensideTable;
  else if (pawns && !(pawns & kFilesAtoD))
    table = kKingsideTable;
  *score += gKingEnd[kWhite][table][whiteKing] - gKingEnd[kBlack][table][blackKing];
  if (p.pieceUnits[kWhite] || p.pieceUnits[kBlack] || !pawns) return table;
  if (table == kQueensideTable) {
    if (blackFile >= 4 && whiteFile < blackFile - 1) *score += kPawnEndingKing;
    if (whiteFile >= 4 && blackFile < whiteFile - 1) *score -= kPawnEndingKing;
  } else if (table == kKingsideTable) {
    if (blackFile <= 3 && whiteFile > blackFile + 1) *score += kPawnEndingKing;
    if (whiteFile <= 3 && blackFile > whiteFile + 1) *score -= kPawnEndingKing;
  }
  return table;
}

// Best race value of c's unstoppable passed pawns, 0 when none.
int RaceValue(const Position& p, int c, Bitboard passed) {
  // A passer is unstoppable when the enemy king is outside its square. It is also unstoppable when
  // its own king escorts it within a file: on the seventh rank for a sixth-rank pawn, or on the
  // seventh or eighth for a seventh-rank pawn. value is 970 - 100*moves, where moves is the pushes
  // left (5 from the second rank) plus one when the own king blocks the file ahead. A sixth-rank
  // pawn needs 2 moves and is worth 770.
  const int them = c ^ 1;
  const int ownKing = p.kingSquare[c], enemyKing = p.kingSquare[them];
  const int toMove = p.side == c ? 0 : 1;
  int best = 0;
  for (Bitboard b = passed; b;) {
    const int sq = PopLowest(b);
    const int rank = RelativeRank(c, sq);
    bool unstoppable = gOutsideSquare[c][toMove][sq] & Bit(enemyKing);
    if (!unstoppable) {
      const int kingRank = RelativeRank(c, ownKing);
      const int fileOffset = FileOf(ownKing) - FileOf(sq);
      if (fileOffset >= -1 && fileOffset <= 1 &&
          ((rank == 5 && kingRank == 6) || (rank == 6 && kingRank >= 6)))
        unstoppable = true;
    }
    if (!unstoppable) continue;
    int moves = rank == 1 ? 5 : 7 - rank;
    if (Ahead(c, sq) & Bit(ownKing)) ++moves;
    const int value = 970 - 100 * moves;
    if (value > best) best = value;
  }
  return best;
}

// When the mover's best racer is exactly one move slower, the result is 50 against the mover.
// Equal nonzero values give the mover 50. Otherwise the faster side gets half its value, so 770
// against none gives 385.
int PawnRace(const Position& p, const PawnEntry& e) {
  const int whiteRace = RaceValue(p, kWhite, e.passed[0]);
  const int blackRace = RaceValue(p, kBlack, e.passed[1]);
  if (p.side == kWhite) {
    if (whiteRace + 100 == blackRace) return -50;
    if (whiteRace && whiteRace == blackRace) return 50;
  } else {
    if (blackRace + 100 == whiteRace) return 50;
    if (whiteRace && whiteRace == blackRace) return -50;
  }
  if (whiteRace > blackRace) return whiteRace / 2;
  if (blackRace > whiteRace) return -(blackRace / 2);
  return 0;
}

// Rooks, knights, bishops and queens of colour c; returns the score from
// c's view and adds to c's tropism sum.
int PieceTerms(const Position& p, int c, int phase, const PawnEntry& e, int* tropism) {
  // seventh is the absolute rank index of c's seventh rank. Its bonuses need the enemy king on its
  // eighth rank or enemy pawns on that seventh rank.
  const int them = c ^ 1;
  const int enemyKing = p.kingSquare[them];
  const Bitboard ownPawns = PawnsOf(p, c), enemyPawns = PawnsOf(p, them);
  const Bitboard rooksQueens =
      p.pieces[PieceSetIndex(kRook, c)] | p.pieces[PieceSetIndex(kQueen, c)];
  const int seventh = c == kWhite ? 6 : 1;
  const bool kingOnEighth = RelativeRank(c, enemyKing) == 7;
  const bool seventhTarget = kingOnEighth || (enemyPawns & gRankMask[seventh]);
  int score = 0;

  for (Bitboard b = p.pieces[PieceSetIndex(kRook, c)]; b;) {
    const int sq = PopLowest(b);
    const int file = FileOf(sq);
    score += gPst[c][phase][kRook][sq];
    // Rank and file mobility are looked up by the occupancy patterns the position keeps.
    score += gRankMobility[sq][RankIndex(sq, p.occupied)] +
             gFileMobility[sq][FileIndex(sq, p.occupiedR90)];
    if (e.passed[c] & Ahead(c, sq)) score += kRookBehindPasser;
    // Tropism is added by file distance to the enemy king only when no own pawn stands ahead of
    // the rook.
    if (!(Ahead(c, sq) & ownPawns)) {
      const int fileDistance = std::abs(file - FileOf(enemyKing));
      *tropism += kRookTropism[fileDistance];
    }
    if (!((ownPawns | enemyPawns) & gFileMask[file])) {
      score += kRookOpenFile;
    } else if (!(ownPawns & gFileMask[file])) {
      score += kRookHalfOpenFile;
      if (e.weak[them] & (1 << file)) score += kRookWeakPawn;
    }
    if (RankOf(sq) == seventh && seventhTarget) {
      score += kRookSeventh;
      // A rook or queen of c seen along the seventh adds the doubling bonus.
      if (RankAttacks(sq, p.occupied) & rooksQueens) score += kDoubledSeventh;
      // b7-g7 from c's view.
      if (phase == 3 && kingOnEighth &&
          !(p.colour[them] & gRankMask[seventh] & 0x7E7E7E7E7E7E7E7EULL))
        score += kRookCuttingKing;
    }
  }

  for (Bitboard b = p.pieces[PieceSetIndex(kKnight, c)]; b;) {
    const int sq = PopLowest(b);
    score += gPst[c][phase][kKnight][sq];
    *tropism += kKnightTropism[Distance(sq, enemyKing)];
    // An outpost square counts only when no enemy pawn on an adjacent file ahead can ever attack
    // it. The bonus is the table value times kKnightOutpost, repeated for each of up to two
    // defending pawns, so it applies up to three times.
    const int outpost = gOutpost[c][sq];
    if (outpost && !(gPassedMask[c][sq] & gAdjacentFilesMask[sq] & enemyPawns)) {
      score += kKnightOutpost * outpost;
      const int defenders = PopCount(gPawnAttacks[them][sq] & ownPawns);
      if (defenders >= 1) score += kKnightOutpost * outpost;
      if (defenders >= 2) score += kKnightOutpost * outpost;
    }
  }

  for (Bitboard b = p.pieces[PieceSetIndex(kBishop, c)]; b;) {
    const int sq = PopLowest(b);
    score += gPst[c][phase][kBishop][sq];
    *tropism += kBishopTropism[Distance(sq, enemyKing)];
    // The diagonal mobility values are doubled.
    score += 2 * (gDiagAMobility[sq][DiagAIndex(sq, p.occupiedA)] +
                  gDiagBMobility[sq][DiagBIndex(sq, p.occupiedB)]);
    const int outpost = gOutpost[c][sq];
    // The bonus is paid once, plus once more when at least one own pawn defends the bishop.
    if (outpost && !(gPassedMask[c][sq] & gAdjacentFilesMask[sq] & enemyPawns)) {
      score += kBishopOutpost * outpost;
      if (gPawnAttacks[them][sq] & ownPawns) score += kBishopOutpost * outpost;
    }
    // Caught on a7/b8 or h7/g8 (from c's view) behind the b6-c7 or g6-f7 pawns.
    const int rel = Relative(c, sq);
    auto enemyPawnAt = [&](int whiteSquare) {
      return (enemyPawns & Bit(Relative(c, whiteSquare))) != 0;
    };
    if (((rel == A7 || rel == B8) && enemyPawnAt(B6) && enemyPawnAt(C7)) ||
        ((rel == H7 || rel == G8) && enemyPawnAt(G6) && enemyPawnAt(F7)))
      score -= kTrappedBishop;
  }

  for (Bitboard b = p.pieces[PieceSetIndex(kQueen, c)]; b;) {
    const int sq = PopLowest(b);
    score += gPst[c][phase][kQueen][sq];
    *tropism += kQueenTropism[Distance(sq, enemyKing)];
    // A queen on the seventh that sees an own rook or queen along it earns twice the doubling
    // bonus.
    if (RankOf(sq) == seventh && seventhTarget && (RankAttacks(sq, p.occupied) & rooksQueens))
      score += 2 * kDoubledSeventh;
  }
  return score;
}

// Trapped rook, fianchetto and intruder terms of colour c (phases 0-2).
int KingSideTerms(const Position& p, int c) {
  // at() reads squares named from White's view, so one set of square names serves both colours. A
  // king on f1 or g1, or b1 or c1, with its own rook penned in the corner costs kTrappedRook. A
  // missing g2 or b2 pawn with the own bishop on the long diagonal earns kFianchetto on that wing.
  // With an enemy queen present, an enemy pawn or bishop on f3 or c3 before a back-rank king whose
  // g2 or b2 pawn has gone costs kIntruder.
  const int them = c ^ 1;
  auto at = [&](int whiteSquare) { return p.board[Relative(c, whiteSquare)]; };
  const int rook = MakePiece(c, kRook), pawn = MakePiece(c, kPawn), bishop = MakePiece(c, kBishop);
  const int enemyPawn = MakePiece(them, kPawn), enemyBishop = MakePiece(them, kBishop);
  const int king = Relative(c, p.kingSquare[c]);  // from White's view
  int score = 0;
  if ((king == G1 && (at(H1) == rook || at(H2) == rook)) ||
      (king == F1 && (at(G1) == rook || at(H1) == rook || at(H2) == rook)) ||
      (king == B1 && (at(A1) == rook || at(A2) == rook)) ||
      (king == C1 && (at(A1) == rook || at(A2) == rook || at(B1) == rook)))
    score -= kTrappedRook;
  const int kingFile = FileOf(king);
  if (p.bishops[c]) {
    if (kingFile >= 5 && at(G2) != pawn &&
        (at(F3) == bishop || at(G2) == bishop || at(H3) == bishop))
      score += kFianchetto;
    else if (kingFile <= 2 && at(B2) != pawn &&
             (at(A3) == bishop || at(B2) == bishop || at(C3) == bishop))
      score += kFianchetto;
  }
  if (RankOf(king) == 0 && p.pieces[PieceSetIndex(kQueen, them)]) {
    if (kingFile >= 5 && at(G2) != pawn && (at(F3) == enemyPawn || at(F3) == enemyBishop))
      score -= kIntruder;
    if (kingFile <= 2 && at(B2) != pawn && (at(C3) == enemyPawn || at(C3) == enemyBishop))
      score -= kIntruder;
  }
  return score;
}

// Phase-3 passed-pawn terms of colour c, from c's view.
int EndgamePasserTerms(const Position& p, int c, const PawnEntry& e) {
  // kFreePasser needs the enemy king outside the square and every square ahead on the file empty.
  // kEscortedPasser needs a sixth- or seventh-rank passer with the own king on an adjacent file at
  // that rank or beyond.
  const int them = c ^ 1;
  const int ownKing = p.kingSquare[c], enemyKing = p.kingSquare[them];
  const int toMove = p.side == c ? 0 : 1;
  const Bitboard ownRooks = p.pieces[PieceSetIndex(kRook, c)];
  int score = 0;
  for (Bitboard b = e.passed[c]; b;) {
    const int sq = PopLowest(b);
    const int rank = RelativeRank(c, sq);
    if ((gOutsideSquare[c][toMove][sq] & Bit(enemyKing)) && !(Ahead(c, sq) & p.occupied))
      score += kFreePasser[rank];
    const int fileOffset = FileOf(ownKing) - FileOf(sq);
    if ((rank == 5 || rank == 6) && RelativeRank(c, ownKing) >= rank &&
        (fileOffset == 1 || fileOffset == -1))
      score += kEscortedPasser[rank];
    if (gBehindMask[c][sq] & ownRooks) score += kRookBehindPasser;
  }
  return score;
}

}  // namespace

int Phase(const Position& p) {
  // Returns 3 when both sides hold 22 piece units or fewer together. Otherwise it returns 0 when
  // both have over 2700 material, 1 when both have over 2100, and 2 otherwise; 2800 against 2400
  // gives 1.
  if (p.pieceUnits[kWhite] + p.pieceUnits[kBlack] <= 22) return 3;
  if (p.material[kWhite] > 2100 && p.material[kBlack] > 2100)
    return p.material[kWhite] > 2700 && p.material[kBlack] > 2700 ? 0 : 1;
  return 2;
}

int Evaluate(const Position& p, EvalState& state, HashTables& caches, int alpha, int beta) {
  const int phase = Phase(p);
  int score = p.material[kWhite] - p.material[kBlack];

  if (phase == 3) {
    // The draw rules may return 0 here or zero the material score before the king-placement terms
    // are added.
    if (DrawRules(p, &score)) return 0;
    KingPlacement(p, &score);
  }

  // With no pawns, the cache is not consulted and this static entry is read instead.
  static const PawnEntry kNoPawns{};
  const PawnEntry* pawns = &kNoPawns;
  // The phase and engine-colour keys are mixed in because PawnScore depends on both.
  Key pawnTableKey =
      PawnKey(p) ^ gPhaseKeys[phase] ^ (state.engineSide == kBlack ? gEngineBlackKey : 0);
  const bool anyPawn = p.pawnCount[kWhite] + p.pawnCount[kBlack] > 0;
  if (anyPawn) {
    pawns = &PawnStructure(p, state.engineSide, phase, pawnTableKey, caches);
    score += pawns->score;
  }

  const ShelterEntry* shelter = nullptr;
  const int units = p.pieceUnits[kWhite] + p.pieceUnits[kBlack];
  if (phase < 3) {
    score += gPst[kWhite][phase][kKing][p.kingSquare[kWhite]] -
             gPst[kBlack][phase][kKing][p.kingSquare[kBlack]];
    shelter = &KingShelter(p, pawnTableKey, caches);
    // The shelter value is scaled by units/64, so 40 units and a value of 32 add 20.
    score += units * shelter->value / 64;
  }

  // In pure pawn endings, a side with pawns facing none returns 0 when its rook pawns are held by
  // the enemy king.
  if (phase == 3 && units == 0 && anyPawn) {
    if (pawns->passed[0]) score += kPasserPresent;
    if (pawns->passed[1]) score -= kPasserPresent;
    for (int c = 0; c < 2; ++c) {
      if (!p.pawnCount[c] || p.pawnCount[c ^ 1]) continue;
      if (RookPawnsHeld(p, c, gFileMask[0]) || RookPawnsHeld(p, c, gFileMask[7])) return 0;
    }
    score += PawnRace(p, *pawns);
  }

  const int minors[2] = {p.bishops[0] + p.knights[0], p.bishops[1] + p.knights[1]};
  // A minor-piece majority needs one extra minor when major counts are equal and two otherwise.
  const int lead = p.majors[kWhite] == p.majors[kBlack] ? 1 : 2;
  if (minors[0] - minors[1] >= lead) score += kMinorMajority;
  if (minors[1] - minors[0] >= lead) score -= kMinorMajority;

  // Lazy exit: the terms below never moved a score by more than the margin.
  const int lazyScore = p.side == kWhite ? score : -score;
  // The bound itself is returned, not the score. lazyPart keeps the pre-cut score so the swing of
  // the later terms can be measured.
  if (lazyScore - state.lazyMargin >= beta) return beta;
  if (lazyScore + state.lazyMargin <= alpha) return alpha;
  const int lazyPart = score;

  int tropism[2] = {0, 0};
  score += PieceTerms(p, kWhite, phase, *pawns, &tropism[0]);
  score -= PieceTerms(p, kBlack, phase, *pawns, &tropism[1]);

  if (phase < 3) {
    // A side's danger doubles while the attacker has a queen. Tropism is capped at 63 to index
    // kAttackScale, and the product is scaled by units/64.
    int whiteDanger = shelter->danger[0], blackDanger = shelter->danger[1];
    if (p.pieces[PieceSetIndex(kQueen, kWhite)]) blackDanger *= 2;
    if (p.pieces[PieceSetIndex(kQueen, kBlack)]) whiteDanger *= 2;
    const int whiteAttack = kAttackScale[tropism[0] > 63 ? 63 : tropism[0]];
    const int blackAttack = kAttackScale[tropism[1] > 63 ? 63 : tropism[1]];
    score += whiteAttack * units * blackDanger / 64 - blackAttack * units * whiteDanger / 64;
    score += KingSideTerms(p, kWhite) - KingSideTerms(p, kBlack);
  }

  for (int c = 0; c < 2; ++c)
    if (p.bishops[c] == 2) score += c == kWhite ? kBishopPair : -kBishopPair;

  for (int c = 0; c < 2; ++c) {
    const int them = c ^ 1;
    const int sign = c == kWhite ? 1 : -1;
    for (Bitboard b = pawns->passed[c]; b;) {
      const int sq = PopLowest(b);
      const int front = c == kWhite ? sq + 8 : sq - 8;
      // A passer is charged when any enemy piece stands on its stop square.
      if (p.colour[them] & Bit(front)) score -= sign * kBlockedPasser[RelativeRank(c, sq)];
    }
  }

  if (phase == 3 && anyPawn) {
    score += EndgamePasserTerms(p, kWhite, *pawns) - EndgamePasserTerms(p, kBlack, *pawns);
    for (int c = 0; c < 2; ++c) {
      if (p.bishops[c] != 1) continue;
      // One bishop costs kBadBishop for each own pawn on squares of its colour.
      const bool dark = p.pieces[PieceSetIndex(kBishop, c)] & kDarkSquares;
      const Bitboard sameColour = PawnsOf(p, c) & (dark ? kDarkSquares : ~kDarkSquares);
      score -= (c == kWhite ? 1 : -1) * kBadBishop * PopCount(sameColour);
    }
    if (p.bishops[0] == 1 && p.bishops[1] == 1) {
      const bool whiteDark = p.pieces[PieceSetIndex(kBishop, kWhite)] & kDarkSquares;
      const bool blackDark = p.pieces[PieceSetIndex(kBishop, kBlack)] & kDarkSquares;
      // With one bishop each on opposite colours and 3 units per side, the whole score is halved,
      // material included. With 8 units each, the side ahead in material loses
      // kOppositeBishopsRook.
      if (whiteDark != blackDark) {
        if (p.pieceUnits[kWhite] == 3 && p.pieceUnits[kBlack] == 3) {
          score /= 2;
        } else if (p.pieceUnits[kWhite] == 8 && p.pieceUnits[kBlack] == 8) {
          if (p.material[kWhite] > p.material[kBlack]) score -= kOppositeBishopsRook;
          if (p.material[kBlack] > p.material[kWhite]) score += kOppositeBishopsRook;
        }
      }
    }
  }

  // The margin only grows, to the largest swing seen, which makes later lazy exits rarer.
  const int swing = std::abs(score - lazyPart);
  if (swing > state.lazyMargin) state.lazyMargin = swing;
  return p.side == kWhite ? score : -score;
}

// Compares each piece-square entry on files a-d with its file mirror, for every colour and phase.
// In phase 0 it also checks the king tables, which do not vary by phase: the centre table must be
// symmetric and the queenside table must mirror the kingside one. Each mismatch adds a line with
// colour, piece, phase and both squares.
std::string EvaluationSymmetryReport() {
  std::string report;
  char line[96];
  static const char* const kColours[2] = {"White", "Black"};
  for (int phase = 0; phase < 4; ++phase) {
    for (int sq = 0; sq < 64; ++sq) {
      if (FileOf(sq) >= 4) continue;
      const int mirrored = Mirror(sq);
      for (int c = 0; c < 2; ++c) {
        for (int type = kPawn; type <= kKing; ++type) {
          if (gPst[c][phase][type][sq] != gPst[c][phase][type][mirrored]) {
            std::snprintf(line, sizeof line, "%s %s phase=%d, %d %d\n", kColours[c],
                          kPieceNames[type], phase, mirrored, sq);
            report += line;
          }
        }
        if (phase == 0 &&
            (gKingEnd[c][kCentreTable][sq] != gKingEnd[c][kCentreTable][mirrored] ||
             gKingEnd[c][kQueensideTable][sq] != gKingEnd[c][kKingsideTable][mirrored] ||
             gKingEnd[c][kQueensideTable][mirrored] != gKingEnd[c][kKingsideTable][sq])) {
          std::snprintf(line, sizeof line, "%s king, %d %d\n", kColours[c], mirrored, sq);
          report += line;
        }
      }
    }
  }
  return report;
}

void InitEvaluation() {
  static bool done = false;
  // The body runs once, and later calls return at once.
  if (done) return;
  InitBoard();
  ExpandPst(kPawn, kPawn01, kPawn01, kPawn2, kPawn3);
  ExpandPst(kKnight, kKnight012, kKnight012, kKnight012, kKnight3);
  ExpandPst(kBishop, kBishop012, kBishop012, kBishop012, kBishop3);
  ExpandPst(kRook, kRook012, kRook012, kRook012, kRook3);
  ExpandPst(kQueen, kQueen0, kQueen1, kQueen2, kQueen3);
  ExpandPst(kKing, kKing01, kKing01, kKing2, kKing3);
  int queenside[64];
  // The queenside king table is the kingside one with files mirrored (i^7). Like every other
  // table, it is then expanded per colour.
  for (int i = 0; i < 64; ++i) queenside[i] = kKingKingside[i ^ 7];
  int expanded[2][64];
  Expand(expanded, kKingKingside);
  for (int c = 0; c < 2; ++c)
    for (int sq = 0; sq < 64; ++sq) gKingEnd[c][kKingsideTable][sq] = expanded[c][sq];
  Expand(expanded, queenside);
  for (int c = 0; c < 2; ++c)
    for (int sq = 0; sq < 64; ++sq) gKingEnd[c][kQueensideTable][sq] = expanded[c][sq];
  Expand(expanded, kKingCentre);
  for (int c = 0; c < 2; ++c)
    for (int sq = 0; sq < 64; ++sq) gKingEnd[c][kCentreTable][sq] = expanded[c][sq];
  Expand(gShelterBase, kShelterBase);
  Expand(gOutpost, kOutpost);
  BuildSquareRule();
  done = true;
  const std::string report = EvaluationSymmetryReport();
  // The symmetry report is printed on standard output only when it finds mismatches.
  if (!report.empty()) {
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace corvane
