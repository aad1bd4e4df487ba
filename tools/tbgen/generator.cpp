#include "generator.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "bitboard.h"
#include "position.h"
#include "tbfile.h"

namespace corvane {

namespace {

// Scores while solving, from the side to move's view: 32767 - n for a win
// in n plies, -(32767 - n) for a loss in n plies, 0 for a draw.
constexpr int kMate = 32767;
constexpr int16_t kUnknown = INT16_MIN;
constexpr int16_t kBroken = kTbNotAvailable;
constexpr int16_t kNoConversion = INT16_MIN;

int ParentScore(int child) {
  return child > 0 ? -child + 1 : (child < 0 ? -child - 1 : 0);
}
int WinScore(int plies) {
  return kMate - plies;
}
int LossScore(int plies) {
  return -(kMate - plies);
}
int Plies(int score) {
  return score > 0 ? kMate - score : kMate + score;
}
// Stored values count moves (see tbfile.h).
int16_t ScoreToValue(int score) {
  if (score > 0) return int16_t(kMate - (Plies(score) + 1) / 2);
  if (score < 0) return int16_t(-kMate + Plies(score) / 2);
  return 0;
}
int ValueToScore(int16_t v) {
  if (v > 0) return WinScore(2 * (kMate - v) - 1);
  if (v < 0) return LossScore(2 * (v + kMate));
  return 0;
}

int Forward(int colour) {
  return colour == kWhite ? 8 : -8;
}

// Up to five pieces on the board and the side to move.
struct Placement {
  int count = 0;
  int8_t colour[kTbMaxPieces];
  int8_t type[kTbMaxPieces];
  int square[kTbMaxPieces];
  int side = kWhite;

  Bitboard Occupied() const {
    Bitboard b = 0;
    for (int i = 0; i < count; ++i) b |= Bit(square[i]);
    return b;
  }
  int At(int sq) const {
    for (int i = 0; i < count; ++i)
      if (square[i] == sq) return i;
    return -1;
  }
  int King(int c) const {
    for (int i = 0; i < count; ++i)
      if (colour[i] == c && type[i] == kKing) return square[i];
    return -1;
  }
  void Remove(int i) {
    for (int k = i; k + 1 < count; ++k) {
      colour[k] = colour[k + 1];
      type[k] = type[k + 1];
      square[k] = square[k + 1];
    }
    --count;
  }
};

Bitboard SliderTargets(int type, int from, Bitboard occupied) {
  static const int kLines[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                   {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  Bitboard targets = 0;
  const int first = type == kBishop ? 4 : 0, last = type == kRook ? 4 : 8;
  for (int d = first; d < last; ++d) {
    int f = FileOf(from) + kLines[d][0], r = RankOf(from) + kLines[d][1];
    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += kLines[d][0], r += kLines[d][1]) {
      targets |= Bit(r * 8 + f);
      if (occupied & Bit(r * 8 + f)) break;
    }
  }
  return targets;
}

// Squares a piece other than a pawn reaches from a square.
Bitboard PieceTargets(int type, int from, Bitboard occupied) {
  if (type == kKnight) return gKnightAttacks[from];
  if (type == kKing) return gKingAttacks[from];
  return SliderTargets(type, from, occupied);
}

bool Attacks(int type, int colour, int from, int to, Bitboard occupied) {
  switch (type) {
    case kPawn:
      return gPawnAttacks[colour][from] & Bit(to);
    case kKnight:
      return gKnightAttacks[from] & Bit(to);
    case kKing:
      return gKingAttacks[from] & Bit(to);
    default: {
      const int d = gDirection[from][to];
      if (!d) return false;
      const bool diagonal = d == 7 || d == -7 || d == 9 || d == -9;
      if ((type == kBishop && !diagonal) || (type == kRook && diagonal)) return false;
      return !(gBetween[from][to] & occupied);
    }
  }
}

bool Attacked(const Placement& p, int sq, int by) {
  const Bitboard occupied = p.Occupied();
  for (int i = 0; i < p.count; ++i)
    if (p.colour[i] == by && Attacks(p.type[i], by, p.square[i], sq, occupied)) return true;
  return false;
}

bool InCheck(const Placement& p, int colour) {
  return Attacked(p, p.King(colour), colour ^ 1);
}

// An enemy pawn of `capturer` could take en passant on the square a pawn
// just passed over.
bool EnPassantPossible(const Placement& p, int passed, int capturer) {
  for (int i = 0; i < p.count; ++i)
    if (p.colour[i] == capturer && p.type[i] == kPawn &&
        (gPawnAttacks[capturer][p.square[i]] & Bit(passed)))
      return true;
  return false;
}

// Calls f(child, conversion, passedSquare) for each legal move of the side
// to move: conversion for captures and promotions, passedSquare (else -1)
// for a double step that allows an en-passant capture.
template <class F>
void ForEachMove(const Placement& p, F&& f) {
  const int us = p.side, them = us ^ 1;
  const Bitboard occupied = p.Occupied();
  Bitboard own = 0, enemy = 0;
  for (int k = 0; k < p.count; ++k) (p.colour[k] == us ? own : enemy) |= Bit(p.square[k]);
  auto emit = [&](int i, int to, int promotion, int passed) {
    Placement child = p;
    child.square[i] = to;
    if (promotion) child.type[i] = int8_t(promotion);
    const int victim = p.At(to);
    if (victim >= 0) child.Remove(victim);
    child.side = them;
    if (InCheck(child, us)) return;
    f(child, victim >= 0 || promotion != 0, passed);
  };
  for (int i = 0; i < p.count; ++i) {
    if (p.colour[i] != us) continue;
    const int from = p.square[i];
    if (p.type[i] != kPawn) {
      for (Bitboard t = PieceTargets(p.type[i], from, occupied) & ~own; t;)
        emit(i, PopLowest(t), 0, -1);
      continue;
    }
    const int step = Forward(us);
    const int lastRank = us == kWhite ? 7 : 0;
    auto pawnTo = [&](int to) {
      if (RankOf(to) == lastRank)
        for (int promotion = kQueen; promotion >= kKnight; --promotion) emit(i, to, promotion, -1);
      else
        emit(i, to, 0, -1);
    };
    for (Bitboard t = gPawnAttacks[us][from] & enemy; t;) pawnTo(PopLowest(t));
    const int one = from + step;
    if (occupied & Bit(one)) continue;
    pawnTo(one);
    const int two = one + step;
    if (RankOf(from) == (us == kWhite ? 1 : 6) && !(occupied & Bit(two)))
      emit(i, two, 0, EnPassantPossible(p, one, them) ? one : -1);
  }
}

// Calls f(parent) for each position from which a move that is neither a
// capture nor a promotion leads here (parents may be impossible). A double
// step that allows an en-passant capture leads to the en-passant node, not
// here, and is left out.
template <class F>
void ForEachUnmove(const Placement& p, F&& f) {
  const int mover = p.side ^ 1;
  const Bitboard occupied = p.Occupied();
  for (int i = 0; i < p.count; ++i) {
    if (p.colour[i] != mover) continue;
    const int from = p.square[i];
    Placement parent = p;
    parent.side = mover;
    if (p.type[i] != kPawn) {
      for (Bitboard t = PieceTargets(p.type[i], from, occupied) & ~occupied; t;) {
        parent.square[i] = PopLowest(t);
        f(parent);
      }
      continue;
    }
    const int step = Forward(mover);
    const int one = from - step;
    const int startRank = mover == kWhite ? 1 : 6;
    if ((occupied & Bit(one)) || RankOf(from) == startRank) continue;
    parent.square[i] = one;
    f(parent);
    const int two = one - step;
    if (RankOf(two) == startRank && !(occupied & Bit(two)) && !EnPassantPossible(p, one, p.side)) {
      parent.square[i] = two;
      f(parent);
    }
  }
}

// Solves one class for both sides to move.
class Solver {
 public:
  using Lookup = std::function<int(const Placement&)>;  // score of a position of another class

  Solver(const TbClass& c, Lookup lookup) : fClass(c), fSize(c.size), fLookup(std::move(lookup)) {}

  void Run() {
    const uint64_t nodes = 2 * fSize;
    fScore.assign(nodes, kUnknown);
    fDegree.assign(nodes, 0);
    fConversion.assign(nodes, kNoConversion);
    for (uint64_t node = 0; node < nodes; ++node) Initialise(node);
    AddEnPassantNodes();
    Retrograde();
  }

  // The stored values of a side to move; also the longest mate in moves.
  std::vector<int16_t> Values(int side, int* longest) const {
    std::vector<int16_t> values(fSize);
    for (uint64_t i = 0; i < fSize; ++i) {
      const int score = fScore[side * fSize + i];
      values[i] = score == kBroken ? kTbNotAvailable : ScoreToValue(score == kUnknown ? 0 : score);
      if (values[i] != kTbNotAvailable && values[i] > 0)
        *longest = std::max(*longest, kMate - values[i]);
    }
    return values;
  }

 private:
  Placement Decode(uint64_t node) const {
    Placement p;
    if (node >= 2 * fSize) {
      const EnPassantNode& e = fEnPassant[node - 2 * fSize];
      return Decode(e.board);
    }
    p.count = fClass.count;
    for (int i = 0; i < p.count; ++i) {
      p.colour[i] = fClass.pieces[i].colour;
      p.type[i] = fClass.pieces[i].type;
    }
    p.side = int(node / fSize);
    TbSquares(fClass, node % fSize, p.square);
    return p;
  }

  // Whether a placement of this class in its own piece order maps to the
  // same index and side, i.e. is a position of the table.
  uint64_t NodeOf(const Placement& p) const {
    return uint64_t(p.side) * fSize + TbIndex(fClass, p.square);
  }
  // En-passant squares are stored as the table sees the board: mirrored
  // when White's king stands on files e to h.
  int CanonicalSquare(const Placement& p, int sq) const {
    return FileOf(p.square[0]) >= 4 ? sq ^ 7 : sq;
  }

  void Initialise(uint64_t node) {
    const Placement p = Decode(node);
    const Bitboard occupied = p.Occupied();
    bool possible = PopCount(occupied) == p.count && !InCheck(p, p.side ^ 1);
    if (possible && !fClass.pawns && FileOf(p.square[0]) == RankOf(p.square[0]))
      possible = TbIndex(fClass, p.square) == node % fSize;
    if (!possible) {
      fScore[node] = kBroken;
      return;
    }
    // Moves are counted once per child node: two moves of a symmetric
    // position can lead to the same node, which then names this node once
    // among its parents (see ForEachDistinctParent).
    uint64_t children[kMaxMoves];
    int count = 0, enPassantChildren = 0, conversion = kNoConversion;
    ForEachMove(p, [&](const Placement& child, bool converts, int passed) {
      if (converts) {
        conversion = std::max(conversion, ParentScore(fLookup(child)));
      } else if (passed >= 0) {
        ++enPassantChildren;
        fPendingEnPassant.push_back({NodeOf(child), CanonicalSquare(child, passed)});
      } else {
        children[count++] = NodeOf(child);
      }
    });
    std::sort(children, children + count);
    const int degree = int(std::unique(children, children + count) - children) + enPassantChildren;
    fDegree[node] = uint8_t(degree);
    fConversion[node] = int16_t(conversion);
    if (degree == 0 && conversion == kNoConversion)
      fScore[node] = InCheck(p, p.side) ? int16_t(LossScore(0)) : int16_t(0);
  }

  // Positions just after a double step that an en-passant capture can
  // answer: the moves of the same board without the right, plus the
  // captures.
  void AddEnPassantNodes() {
    std::sort(fPendingEnPassant.begin(), fPendingEnPassant.end());
    fPendingEnPassant.erase(std::unique(fPendingEnPassant.begin(), fPendingEnPassant.end()),
                            fPendingEnPassant.end());
    for (const EnPassantNode& e : fPendingEnPassant) {
      const uint64_t node = 2 * fSize + fEnPassant.size();
      fEnPassantIndex[EnPassantKey(e.board, e.square)] = node;
      fEnPassant.push_back(e);
      Placement p = Decode(e.board);
      int degree = fDegree[e.board];
      int conversion = fConversion[e.board];
      const int pawnSquare = e.square - Forward(p.side);
      for (int i = 0; i < p.count; ++i) {
        if (p.colour[i] != p.side || p.type[i] != kPawn ||
            !(gPawnAttacks[p.side][p.square[i]] & Bit(e.square)))
          continue;
        Placement child = p;
        child.square[i] = e.square;
        child.Remove(child.At(pawnSquare));
        child.side = p.side ^ 1;
        if (!InCheck(child, p.side)) conversion = std::max(conversion, ParentScore(fLookup(child)));
      }
      fScore.push_back(degree == 0 && conversion == kNoConversion
                           ? int16_t(InCheck(p, p.side) ? LossScore(0) : 0)
                           : kUnknown);
      fDegree.push_back(uint8_t(degree));
      fConversion.push_back(int16_t(conversion));
    }
    fPendingEnPassant.clear();
  }

  static uint64_t EnPassantKey(uint64_t board, int square) { return board << 6 | uint64_t(square); }

  // Calls f(node) once for each node with a move to this one.
  template <class F>
  void ForEachDistinctParent(uint64_t node, F&& f) const {
    uint64_t parents[kMaxMoves];
    int count = 0;
    ForEachParent(node, [&](uint64_t parent) { parents[count++] = parent; });
    std::sort(parents, parents + count);
    count = int(std::unique(parents, parents + count) - parents);
    for (int i = 0; i < count; ++i) f(parents[i]);
  }

  // Calls f(node) for each node with a move to this one.
  template <class F>
  void ForEachParent(uint64_t node, F&& f) const {
    auto withVariants = [&](const Placement& parent) {
      const uint64_t n = NodeOf(parent);
      if (fScore[n] == kBroken) return;
      f(n);
      if (fEnPassantIndex.empty()) return;
      // The same board just after a double step of the other side.
      const int pusher = parent.side ^ 1;
      for (int i = 0; i < parent.count; ++i) {
        if (parent.colour[i] != pusher || parent.type[i] != kPawn ||
            RankOf(parent.square[i]) != (pusher == kWhite ? 3 : 4))
          continue;
        auto it = fEnPassantIndex.find(
            EnPassantKey(n, CanonicalSquare(parent, parent.square[i] - Forward(pusher))));
        if (it != fEnPassantIndex.end()) f(it->second);
      }
    };
    if (node < 2 * fSize) {
      ForEachUnmove(Decode(node), withVariants);
      return;
    }
    // An en-passant node is reached only by its double step.
    const EnPassantNode& e = fEnPassant[node - 2 * fSize];
    Placement parent = Decode(e.board);
    const int pusher = parent.side ^ 1;
    const int i = parent.At(e.square + Forward(pusher));
    parent.square[i] = e.square - Forward(pusher);
    parent.side = pusher;
    withVariants(parent);
  }

  void Retrograde() {
    std::map<int, std::vector<uint64_t>> wins, losses;  // by plies, from conversions
    std::vector<uint64_t> current, next;
    for (uint64_t node = 0; node < fScore.size(); ++node) {
      if (fScore[node] == LossScore(0)) current.push_back(node);
      if (fScore[node] != kUnknown || fConversion[node] == kNoConversion) continue;
      if (fConversion[node] > 0)
        wins[Plies(fConversion[node])].push_back(node);
      else if (fConversion[node] < 0 && fDegree[node] == 0)
        losses[Plies(fConversion[node])].push_back(node);
    }
    auto resolve = [&](uint64_t node, int score) {
      fScore[node] = int16_t(score);
      next.push_back(node);
    };
    for (int plies = 1;; ++plies) {
      next.clear();
      if (plies % 2) {
        for (uint64_t node : current)
          ForEachDistinctParent(node, [&](uint64_t parent) {
            if (fScore[parent] == kUnknown) resolve(parent, WinScore(plies));
          });
        for (uint64_t node : wins[plies])
          if (fScore[node] == kUnknown) resolve(node, WinScore(plies));
      } else {
        for (uint64_t node : current)
          ForEachDistinctParent(node, [&](uint64_t parent) {
            if (fScore[parent] != kUnknown || --fDegree[parent] != 0) return;
            const int conversion = fConversion[parent];
            if (conversion == kNoConversion || (conversion < 0 && Plies(conversion) <= plies))
              resolve(parent, LossScore(plies));
            else if (conversion < 0)
              losses[Plies(conversion)].push_back(parent);
          });
        for (uint64_t node : losses[plies])
          if (fScore[node] == kUnknown) resolve(node, LossScore(plies));
      }
      wins.erase(plies);
      losses.erase(plies);
      current.swap(next);
      if (current.empty() && wins.empty() && losses.empty()) break;
    }
  }

  struct EnPassantNode {
    uint64_t board;  // the node of the same board without the right
    int square;      // the square passed over, as the table sees the board
    bool operator<(const EnPassantNode& o) const {
      return board != o.board ? board < o.board : square < o.square;
    }
    bool operator==(const EnPassantNode& o) const { return board == o.board && square == o.square; }
  };

  const TbClass& fClass;
  const uint64_t fSize;
  Lookup fLookup;
  std::vector<int16_t> fScore;
  std::vector<uint8_t> fDegree;      // moves not yet known to lose
  std::vector<int16_t> fConversion;  // best score of the captures and promotions
  std::vector<EnPassantNode> fPendingEnPassant;
  std::vector<EnPassantNode> fEnPassant;
  std::unordered_map<uint64_t, uint64_t> fEnPassantIndex;
};

// The classes a class's captures and promotions lead to.
std::vector<const TbClass*> Successors(const TbClass& c) {
  std::vector<const TbClass*> result;
  auto add = [&](int counts[2][8]) {
    bool mirrored = false;
    const TbClass* s = TbClassOf(counts, &mirrored);
    if (s && std::find(result.begin(), result.end(), s) == result.end()) result.push_back(s);
  };
  int counts[2][8] = {};
  for (int i = 0; i < c.count; ++i)
    if (c.pieces[i].type != kKing) ++counts[c.pieces[i].colour][c.pieces[i].type];
  for (int i = 0; i < c.count; ++i) {
    const TbPiece a = c.pieces[i];
    if (a.type == kKing) continue;
    --counts[a.colour][a.type];
    if (c.count > 3) add(counts);  // a captured (bare kings need no table)
    ++counts[a.colour][a.type];
    if (a.type != kPawn) continue;
    for (int promotion = kKnight; promotion <= kQueen; ++promotion) {
      --counts[a.colour][kPawn];
      ++counts[a.colour][promotion];
      add(counts);  // a promoted
      for (int j = 0; j < c.count; ++j) {
        const TbPiece b = c.pieces[j];
        if (b.type == kKing || b.colour == a.colour) continue;
        --counts[b.colour][b.type];
        add(counts);  // a promoted capturing b
        ++counts[b.colour][b.type];
      }
      --counts[a.colour][promotion];
      ++counts[a.colour][kPawn];
    }
  }
  return result;
}

}  // namespace

TbGenerator::TbGenerator(TbGenOptions options) : fOptions(std::move(options)) {
  InitBoard();
}

const std::vector<int16_t>* TbGenerator::Values(const TbClass& c, int side, std::string* error) {
  auto it = fTables.find(c.number);
  if (it == fTables.end()) {
    std::array<std::vector<int16_t>, 2> values;
    bool found = true;
    for (int s = 0; s < 2 && found; ++s) {
      found = false;
      for (bool compressed : {false, true}) {
        const std::string path = fOptions.folder + "/" + TbFileName(c, s, compressed);
        if (access(path.c_str(), R_OK) != 0) continue;
        *error = ReadTbFile(path, c, s, compressed, &values[s]);
        if (!error->empty()) return nullptr;
        found = true;
        break;
      }
    }
    if (!found) {
      *error = Generate(c);
      if (!error->empty()) return nullptr;
    } else {
      fTables[c.number] = std::move(values);
    }
    it = fTables.find(c.number);
  }
  return &it->second[side];
}

std::string TbGenerator::Generate(const TbClass& c) {
  std::string error;
  for (const TbClass* s : Successors(c))
    if (!Values(*s, 0, &error)) return error;
  return Solve(c);
}

std::string TbGenerator::Solve(const TbClass& c) {
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  Solver solver(c, [&](const Placement& p) {
    if (p.count == 2) return 0;
    int counts[2][8] = {};
    for (int i = 0; i < p.count; ++i)
      if (p.type[i] != kKing) ++counts[p.colour[i]][p.type[i]];
    bool mirrored = false;
    const TbClass* s = TbClassOf(counts, &mirrored);
    const int side = mirrored ? p.side ^ 1 : p.side;
    const std::vector<int16_t>& values = fTables.at(s->number)[side];
    int squares[kTbMaxPieces];
    bool used[kTbMaxPieces] = {};
    for (int k = 0; k < s->count; ++k) {
      const int colour = s->pieces[k].colour ^ (mirrored ? 1 : 0);
      for (int i = 0; i < p.count; ++i)
        if (!used[i] && p.colour[i] == colour && p.type[i] == s->pieces[k].type) {
          used[i] = true;
          squares[k] = mirrored ? p.square[i] ^ 56 : p.square[i];
          break;
        }
    }
    const int16_t v = values[TbIndex(*s, squares)];
    if (v == kTbNotAvailable) throw std::runtime_error(std::string("no value in ") + s->name);
    return ValueToScore(v);
  });
  try {
    solver.Run();
  } catch (const std::runtime_error& e) {
    return std::string(c.name) + ": " + e.what();
  }
  int longest = 0;
  std::array<std::vector<int16_t>, 2> values = {solver.Values(0, &longest),
                                                solver.Values(1, &longest)};
  for (int side = 0; side < 2; ++side)
    for (bool compressed : {false, true}) {
      if (compressed ? !fOptions.compressed : !fOptions.plain) continue;
      error = WriteTbFile(fOptions.folder + "/" + TbFileName(c, side, compressed), c, side,
                          values[side].data(), compressed);
      if (!error.empty()) return error;
    }
  fTables[c.number] = std::move(values);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (fOptions.progress) {
    char line[160];
    snprintf(line, sizeof line, "%-6s %10llu indices per side, longest mate %3d moves, %6.1f s",
             c.name, (unsigned long long)c.size, longest, seconds);
    fOptions.progress(line);
  }
  return "";
}

}  // namespace corvane
