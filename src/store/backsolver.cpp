#include "store/backsolver.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_set>

#include "core/board_key.h"
#include "core/errors.h"
#include "core/movegen.h"
#include "store/backsolve.h"
#include "store/book45.h"
#include "store/record_codec.h"

namespace tav {

void TBestCandidateValues::Add(InformantRateType rate, int assessment, bool leaf) {
  if (!(fOptions->IgnoreUnratedLeaves && leaf && rate == kNoRate)) {
    fRate = fAnyRate
                ? BetterInformantRate(fRate, rate, fWhiteOnMove, fOptions->FavorUnclearOverEquality)
                : rate;
    fAnyRate = true;
  }
  if (assessment != kNoNumericAssessment &&
      (fAssessment == kNoNumericAssessment ||
       (fWhiteOnMove ? assessment > fAssessment : assessment < fAssessment)))
    fAssessment = assessment;
}

namespace {

constexpr const char* kUnit = "Book45";
constexpr std::uint16_t kMaxSize = std::numeric_limits<std::uint16_t>::max();
// How far ahead of its use a hash table slot is asked for.
constexpr std::size_t kLookAhead = 8;
// Rows or positions between two progress reports.
constexpr std::int64_t kReportEvery = 4096;

// Memory for the large per-record tables, asked for in huge pages where the
// system offers them: a pass over a large ebook touches every page once, and
// a fault per 4 KiB page would cost more than the work done there.
template <class T>
struct HugePageAllocator {
  using value_type = T;
  static constexpr std::size_t kHugePage = std::size_t(2) << 20;
  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) {}
  T* allocate(std::size_t n) {
    std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, bytes);
    if (!p) throw std::bad_alloc();
    madvise(p, bytes, MADV_HUGEPAGE);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < kHugePage)
      ::operator delete(p);
    else
      std::free(p);
  }
  friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};
template <class T>
using Table = std::vector<T, HugePageAllocator<T>>;

std::uint64_t HashBoard(const ChessBoardType& b) {
  std::uint64_t words[4];
  static_assert(sizeof(words) == sizeof(b.Squares));
  std::memcpy(words, b.Squares, sizeof(words));
  std::uint64_t h = (std::uint64_t(b.WhiteOnMove) << 0) |
                    (std::uint64_t(b.WhiteCanCastleKingside) << 1) |
                    (std::uint64_t(b.WhiteCanCastleQueenside) << 2) |
                    (std::uint64_t(b.BlackCanCastleKingside) << 3) |
                    (std::uint64_t(b.BlackCanCastleQueenside) << 4) |
                    (std::uint64_t(std::uint8_t(b.EnPassantSquare)) << 8);
  for (std::uint64_t w : words) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  return h;
}

// Normalised boards to record numbers: open addressing over the records
// read. A slot keeps part of the hash beside the number, so that a probe
// looks at a board only when the hashes agree.
class TBoardIndex {
 public:
  void Reserve(std::size_t n, const Table<ChessBoardType>& boards) {
    std::size_t size = 16;
    while (size < 2 * n) size *= 2;
    if (size > fSlots.size()) Rehash(size, boards);
  }
  // Asks for the slot of a hash to be brought into the cache, so that a
  // lookup made a little later does not wait for memory.
  void Prefetch(std::uint64_t h) const {
    if (!fSlots.empty()) __builtin_prefetch(&fSlots[h & fMask]);
  }
  // -1 when absent.
  std::int32_t Find(const ChessBoardType& board, const Table<ChessBoardType>& boards) const {
    return Find(board, HashBoard(board), boards);
  }
  std::int32_t Find(const ChessBoardType& board, std::uint64_t h,
                    const Table<ChessBoardType>& boards) const {
    if (fSlots.empty()) return -1;
    for (std::size_t i = h & fMask;; i = (i + 1) & fMask) {
      const Slot s = fSlots[i];
      if (s.index < 0) return -1;
      if (s.check == Check(h) && boards[s.index] == board) return s.index;
    }
  }
  // Records `index` for boards[index], whose hash is h; false when that
  // board is there already.
  bool Insert(std::int32_t index, std::uint64_t h, const Table<ChessBoardType>& boards) {
    if (2 * (fCount + 1) > fSlots.size())
      Rehash(std::max<std::size_t>(16, 2 * fSlots.size()), boards);
    for (std::size_t i = h & fMask;; i = (i + 1) & fMask) {
      Slot& s = fSlots[i];
      if (s.index < 0) {
        s = {index, Check(h)};
        ++fCount;
        return true;
      }
      if (s.check == Check(h) && boards[s.index] == boards[index]) return false;
    }
  }

 private:
  struct Slot {
    std::int32_t index = -1;
    std::uint32_t check = 0;
  };
  static std::uint32_t Check(std::uint64_t h) { return std::uint32_t(h >> 32); }
  void Rehash(std::size_t size, const Table<ChessBoardType>& boards) {
    Table<Slot> old = std::move(fSlots);
    fSlots.assign(size, Slot{});
    fMask = size - 1;
    for (const Slot& s : old) {
      if (s.index < 0) continue;
      std::size_t i = HashBoard(boards[s.index]) & fMask;
      while (fSlots[i].index >= 0) i = (i + 1) & fMask;
      fSlots[i] = s;
    }
  }
  Table<Slot> fSlots;
  std::size_t fMask = 0;
  std::size_t fCount = 0;
};

// The normalised keys of the named positions (a name belongs to the record
// its board shares with its twins).
std::unordered_set<std::string> NamedKeys(sql::Connection& connection) {
  std::unordered_set<std::string> keys;
  sql::Statement s = connection.Prepare("SELECT fboard FROM tBoardName");
  while (s.Step()) {
    const std::string key = s.Text(0);
    if (key.size() != 70)
      throw EDatabaseProblem("Backsolve() read a board key of " + std::to_string(key.size()) +
                             " characters. The database is damaged.");
    keys.insert(BoardKey(MakeChessBoardFromString(key)));
  }
  return keys;
}

// Whether a stored candidate is a legal move of the position; the stored
// promotion piece may be given in either colour's code.
bool IsLegal(const movegen::Board& b, const ChessMoveType& m) {
  if (IsOffBoard(m.FromSquare) || IsOffBoard(m.ToSquare)) return false;
  const int from = movegen::IndexOf(m.FromSquare), to = movegen::IndexOf(m.ToSquare);
  const std::uint8_t piece = b.sq[from];
  const std::uint8_t promo = WhiteCodeOf(m.PromotionPiece);
  movegen::Move moves[movegen::kMaxMoves];
  const bool castling = WhiteCodeOf(piece) == kWhiteKing && (to - from == 2 || from - to == 2);
  const int n =
      castling ? movegen::GenerateLegal(b, moves) : movegen::GenerateLegalTo(b, to, piece, moves);
  for (int i = 0; i < n; ++i)
    if (moves[i].from == from && moves[i].to == to && WhiteCodeOf(moves[i].promo) == promo)
      return true;
  return false;
}

// A legal stored move in the move generator's form (promotion piece in the
// mover's colour).
movegen::Move FastMove(const movegen::Board& b, const ChessMoveType& m) {
  std::uint8_t promo = WhiteCodeOf(m.PromotionPiece);
  if (promo != 0 && !b.white) promo = SwapPieceColor(promo);
  return {std::uint8_t(movegen::IndexOf(m.FromSquare)), std::uint8_t(movegen::IndexOf(m.ToSquare)),
          promo};
}

std::uint16_t AddSaturated(std::uint32_t a, std::uint32_t b) {
  return std::uint16_t(std::min<std::uint32_t>(kMaxSize, a + b));
}

class TBacksolver {
 public:
  TBacksolver(TBook45& book, const TBacksolveOptions& options, Progress& progress)
      : fConnection(book.Connection()), fOptions(options), fProgress(progress) {}

  TBacksolveSummary Run(const ChessBoardType& start) {
    sql::Transaction transaction(fConnection);
    if (!ReadRecords()) return Stopped();
    fRoot = fIndex.Find(NormalizedBoard(start), fBoards);
    if (fRoot < 0) return {};
    if (!Link()) return Stopped();
    if (!Walk()) return Stopped();
    if (!Solve()) return Stopped();
    const std::int64_t changed = Write();
    if (changed < 0) return Stopped();
    transaction.Commit();
    TBacksolveSummary summary;
    summary.PositionsVisited = std::int64_t(fOrder.size());
    summary.PositionsChanged = changed;
    summary.CyclesFound = fCycles;
    return summary;
  }

 private:
  // One record as read.
  struct Record {
    std::int64_t rowid;
    std::uint32_t firstCandidate;  // its candidates in fCandidates
    std::int32_t storedAssessment;
    std::uint16_t storedSize;
    InformantRateType storedRate;
    InformantRateType staticRate;
    std::uint8_t candidates;
    bool named;
    std::uint8_t inexact;  // kRate, kSize, kAssessment: the stored value was out of range
  };
  enum : std::uint8_t { kRate = 1, kSize = 2, kAssessment = 4 };
  // A legal candidate: the record it leads to (-1: none) and whether the
  // values of that record are seen colour-flipped from here.
  struct Edge {
    std::int32_t target;
    bool flip;
  };

  static TBacksolveSummary Stopped() {
    TBacksolveSummary s;
    s.Stopped = true;
    return s;
  }

  // Reports now and then; false when a stop was asked for.
  bool Tick(std::int64_t done, std::int64_t total, const char* text) {
    if (done < fNextReport && done != total) return true;
    fNextReport = done + kReportEvery;
    fProgress.Report(done, total, text);
    return !fProgress.StopRequested();
  }
  void StartPhase() { fNextReport = 0; }

  // Every record once, in table order.
  bool ReadRecords() {
    const std::unordered_set<std::string> named =
        fOptions.NamedPositions ? std::unordered_set<std::string>{} : NamedKeys(fConnection);
    StartPhase();
    // Rowids count the rows closely enough for progress and room, and cost
    // no scan (but a file may have gaps in them).
    const std::int64_t total = fConnection.QueryInt("SELECT max(rowid) FROM tMainPosition");
    const std::size_t expected = std::size_t(std::clamp<std::int64_t>(total, 0, 1 << 24));
    fIndex.Reserve(expected, fBoards);
    fRecords.reserve(expected);
    fBoards.reserve(expected);
    sql::Statement s = fConnection.Prepare(
        "SELECT rowid, fboard, fstatic_informant_rate, fbacksolved_informant_rate, "
        "ftotal_variations_in_tree, fnumeric_assessment, fcandidate_moves FROM tMainPosition");
    TCandidateArray candidates;
    const TNormalization stored;  // candidates stay in the record's own frame
    std::array<std::uint64_t, kLookAhead> hashes;
    while (s.Step()) {
      Record r;
      r.rowid = s.Int(0);
      const std::string_view key = s.TextView(1);
      if (key.size() != 70)
        throw EDatabaseProblem("Backsolve() read a board key of " + std::to_string(key.size()) +
                               " characters. The database is damaged.");
      const std::int64_t staticRate = s.Int(2);
      if (!IsValidInformantRate(int(std::clamp<std::int64_t>(staticRate, -1, 11))))
        throw EDatabaseProblem("Backsolve() read an invalid informant rate (" +
                               std::to_string(staticRate) + "). The database is damaged.");
      r.staticRate = InformantRateType(staticRate);
      const std::int64_t rate = s.Int(3), size = s.Int(4), assessment = s.Int(5);
      r.inexact = 0;
      r.storedRate = InformantRateType(rate);
      if (!IsValidInformantRate(int(std::clamp<std::int64_t>(rate, -1, 11)))) {
        r.storedRate = kNoRate;
        r.inexact |= kRate;
      }
      r.storedSize = SaturatedVariations(size);
      if (r.storedSize != size) r.inexact |= kSize;
      r.storedAssessment = StoredNumericAssessment(assessment);
      if (r.storedAssessment != assessment) r.inexact |= kAssessment;
      const int count = DecodeCandidates(s.TextView(6), stored, candidates);
      r.firstCandidate = std::uint32_t(fCandidates.size());
      r.candidates = std::uint8_t(count);
      for (int i = 0; i < count; ++i) fCandidates.push_back(candidates[i].Move);
      fBoards.push_back(MakeChessBoardFromString(key));
      r.named = !named.empty() && named.count(std::string(key)) > 0;
      fRecords.push_back(r);
      // Each record goes into the index a few rows later, once its slot has
      // had time to arrive in the cache.
      const std::size_t index = fRecords.size() - 1;
      if (index >= kLookAhead) Index(index - kLookAhead, hashes);
      hashes[index % kLookAhead] = HashBoard(fBoards.back());
      fIndex.Prefetch(hashes[index % kLookAhead]);
      if (!Tick(r.rowid, total, "Reading positions")) return false;
    }
    for (std::size_t i = fRecords.size() - std::min(fRecords.size(), kLookAhead);
         i < fRecords.size(); ++i)
      Index(i, hashes);
    return true;
  }

  void Index(std::size_t index, const std::array<std::uint64_t, kLookAhead>& hashes) {
    if (!fIndex.Insert(std::int32_t(index), hashes[index % kLookAhead], fBoards))
      throw EDatabaseProblem("Backsolve() found a board key twice. The database is damaged.");
  }

  // The legal candidates of every record, as edges, in table order. A named
  // position below the start, and a board the rules cannot be applied to,
  // have none. Each successor is looked up a few moves later, once its
  // slot has had time to arrive in the cache.
  bool Link() {
    StartPhase();
    fWalk.assign(fRecords.size(), Walked{});
    fEdges.reserve(fCandidates.size());
    struct Pending {
      std::uint32_t edge;
      std::uint64_t hash;
      ChessBoardType board;
    };
    std::array<Pending, kLookAhead> pending;
    std::size_t added = 0;
    const auto resolve = [&](const Pending& p) {
      fEdges[p.edge].target = fIndex.Find(p.board, p.hash, fBoards);
    };
    for (std::size_t v = 0; v < fRecords.size(); ++v) {
      const Record& r = fRecords[v];
      fWalk[v].edgeBegin = std::uint32_t(fEdges.size());
      const movegen::Board b = movegen::FromRecord(fBoards[v]);
      if (!KeepsItsValues(std::int32_t(v)) && b.king[0] >= 0 && b.king[1] >= 0) {
        for (std::uint32_t i = 0; i < r.candidates; ++i) {
          const ChessMoveType& m = fCandidates[r.firstCandidate + i];
          if (!IsLegal(b, m)) continue;
          movegen::Board after = b;
          movegen::MakeMove(after, FastMove(b, m));
          const ChessBoardType board = movegen::ToRecord(after);
          const TNormalization n = GetNormalization(board);
          Pending& p = pending[added % kLookAhead];
          if (added >= kLookAhead) resolve(p);
          p = {std::uint32_t(fEdges.size()), 0, ApplyNormalization(board, n)};
          p.hash = HashBoard(p.board);
          fIndex.Prefetch(p.hash);
          fEdges.push_back({-1, n.ColorReversal});
          ++added;
        }
      }
      fWalk[v].edgeEnd = std::uint32_t(fEdges.size());
      if (!Tick(std::int64_t(v), std::int64_t(fRecords.size()), "Following the moves"))
        return false;
    }
    for (std::size_t i = added - std::min(added, kLookAhead); i < added; ++i)
      resolve(pending[i % kLookAhead]);
    return true;
  }

  // Depth-first from the start, without recursion, finding the groups of
  // positions that lines return to (Tarjan's strongly connected components).
  // The groups come out with every group below a position before it.
  bool Walk() {
    StartPhase();
    std::vector<std::int32_t> open;  // visited, group not yet closed
    struct Frame {
      std::int32_t v;
      std::uint32_t next;
    };
    std::vector<Frame> stack;
    std::int32_t counter = 0;
    const auto enter = [&](std::int32_t v) {
      fWalk[v].number = fWalk[v].low = counter++;
      open.push_back(v);
      stack.push_back({v, fWalk[v].edgeBegin});
    };
    enter(fRoot);
    while (!stack.empty()) {
      Frame& f = stack.back();
      const std::int32_t v = f.v;
      if (f.next < fWalk[v].edgeEnd) {
        const std::int32_t w = fEdges[f.next++].target;
        if (w < 0) continue;
        if (fWalk[w].number < 0) {
          enter(w);
          if (!Tick(counter, std::int64_t(fRecords.size()), "Following the lines")) return false;
        } else if (fWalk[w].group < 0) {
          fWalk[v].low = std::min(fWalk[v].low, fWalk[w].number);
        }
        continue;
      }
      stack.pop_back();
      if (!stack.empty())
        fWalk[stack.back().v].low = std::min(fWalk[stack.back().v].low, fWalk[v].low);
      if (fWalk[v].low != fWalk[v].number) continue;
      const std::int32_t group = std::int32_t(fGroupStart.size());
      fGroupStart.push_back(std::uint32_t(fOrder.size()));
      std::int32_t w;
      do {
        w = open.back();
        open.pop_back();
        fWalk[w].group = group;
        fOrder.push_back(w);
      } while (w != v);
    }
    fGroupStart.push_back(std::uint32_t(fOrder.size()));
    return true;
  }

  bool IsLeaf(std::int32_t v) const { return fWalk[v].edgeBegin == fWalk[v].edgeEnd; }
  // A named position below the start, when named positions are not solved.
  bool KeepsItsValues(std::int32_t v) const { return fRecords[v].named && v != fRoot; }

  // The values of a candidate's position seen from the position it is played in.
  void AddChild(TBestCandidateValues& best, const Edge& e) const {
    if (e.target < 0) {
      best.Add(kNoRate, kNoNumericAssessment, true);
      return;
    }
    const InformantRateType r = fRate[e.target];
    const int a = fAssessment[e.target];
    best.Add(e.flip ? FlipInformantRate(r) : r, e.flip ? FlipNumericAssessment(a) : a,
             IsLeaf(e.target));
  }

  void Settle(std::int32_t v, const TBestCandidateValues& best) {
    if (fOptions.Rates) fRate[v] = best.Rate(fRecords[v].staticRate);
    if (fOptions.Assessments) fAssessment[v] = best.Assessment(fAssessment[v]);
  }

  bool Solve() {
    const std::size_t n = fRecords.size();
    fRate.assign(n, kNoRate);
    fAssessment.assign(n, kNoNumericAssessment);
    fSize.assign(n, 0);
    fTreeLike.assign(n, false);
    fInDegree.assign(n, 0);
    for (std::int32_t v : fOrder) {
      const Record& r = fRecords[v];
      fRate[v] = r.storedRate;
      fAssessment[v] = r.storedAssessment;
      fSize[v] = r.storedSize;
      for (std::uint32_t i = fWalk[v].edgeBegin; i < fWalk[v].edgeEnd; ++i)
        if (fEdges[i].target >= 0) ++fInDegree[fEdges[i].target];
    }
    fStamp.assign(n, 0);
    fOnLine.assign(n, 0);
    StartPhase();
    std::int64_t done = 0;
    for (std::size_t g = 0; g + 1 < fGroupStart.size(); ++g) {
      const std::uint32_t first = fGroupStart[g], last = fGroupStart[g + 1];
      const std::int32_t v = fOrder[first];
      const bool cycle = last - first > 1 || ReturnsToItself(v);
      if (cycle) {
        ++fCycles;
        SolveCycle(std::int32_t(g), first, last);
      } else {
        SolvePosition(v);
      }
      done += last - first;
      if (!Tick(done, std::int64_t(fOrder.size()), "Solving")) return false;
    }
    return true;
  }

  bool ReturnsToItself(std::int32_t v) const {
    for (std::uint32_t i = fWalk[v].edgeBegin; i < fWalk[v].edgeEnd; ++i)
      if (fEdges[i].target == v) return true;
    return false;
  }

  // A position outside any cycle: every position below it is solved.
  void SolvePosition(std::int32_t v) {
    const Record& r = fRecords[v];
    if (IsLeaf(v)) {
      fTreeLike[v] = true;
      if (KeepsItsValues(v)) {  // counts for its stored size, at least itself
        fSize[v] = std::max<std::uint16_t>(1, fSize[v]);
        return;
      }
      if (fOptions.Rates) fRate[v] = r.staticRate;
      if (fOptions.Sizes) fSize[v] = 1;
      return;
    }
    TBestCandidateValues best(fBoards[v].WhiteOnMove, fOptions);
    bool treeLike = true;
    std::uint32_t sum = 1;
    for (std::uint32_t i = fWalk[v].edgeBegin; i < fWalk[v].edgeEnd; ++i) {
      const Edge& e = fEdges[i];
      AddChild(best, e);
      if (e.target < 0) continue;
      treeLike = treeLike && fTreeLike[e.target] && fInDegree[e.target] == 1;
      sum = AddSaturated(sum, fSize[e.target]);
    }
    Settle(v, best);
    fTreeLike[v] = treeLike;
    if (fOptions.Sizes) fSize[v] = treeLike ? std::uint16_t(sum) : CountBelow(v);
  }

  // The distinct positions reachable from v, v included, up to the limit.
  // Below a position whose subtree is a tree that no other line enters, its
  // size is taken whole.
  std::uint16_t CountBelow(std::int32_t v) {
    ++fStampNow;
    std::uint32_t count = 1;
    fStamp[v] = fStampNow;
    fPending.clear();
    fPending.push_back(v);
    while (!fPending.empty() && count < kMaxSize) {
      const std::int32_t u = fPending.back();
      fPending.pop_back();
      for (std::uint32_t i = fWalk[u].edgeBegin; i < fWalk[u].edgeEnd; ++i) {
        const std::int32_t w = fEdges[i].target;
        if (w < 0 || fStamp[w] == fStampNow) continue;
        fStamp[w] = fStampNow;
        if (fTreeLike[w]) {
          count = AddSaturated(count, fSize[w]);
        } else {
          count = AddSaturated(count, 1);
          fPending.push_back(w);
        }
      }
    }
    return std::uint16_t(std::min<std::uint32_t>(count, kMaxSize));
  }

  // A group of positions that lines return to. Each position is solved as
  // the start of a line: every line inside the group is followed until it
  // leaves the group (the values there are final) or returns to a position
  // already on it (kLoop).
  void SolveCycle(std::int32_t group, std::uint32_t first, std::uint32_t last) {
    if (fOptions.Rates || fOptions.Assessments) {
      std::vector<InformantRateType> rates(last - first);
      std::vector<int> assessments(last - first);
      bool exact = true;
      std::int64_t budget = fOptions.CycleLineBudget;
      for (std::uint32_t k = first; k < last && exact; ++k)
        exact = FollowLines(group, fOrder[k], budget, rates[k - first], assessments[k - first]);
      for (std::uint32_t k = first; k < last; ++k) {
        const std::int32_t v = fOrder[k];
        if (exact) {
          if (fOptions.Rates) fRate[v] = rates[k - first];
          if (fOptions.Assessments) fAssessment[v] = assessments[k - first];
          continue;
        }
        // Coarse: every move inside the group counts as a return.
        TBestCandidateValues best(fBoards[v].WhiteOnMove, fOptions);
        for (std::uint32_t i = fWalk[v].edgeBegin; i < fWalk[v].edgeEnd; ++i) {
          const Edge& e = fEdges[i];
          if (e.target >= 0 && fWalk[e.target].group == group)
            best.AddLoop();
          else
            AddChild(best, e);
        }
        Settle(v, best);
      }
    }
    for (std::uint32_t k = first; k < last; ++k) fTreeLike[fOrder[k]] = false;
    if (fOptions.Sizes) {
      const std::uint16_t size = CountBelow(fOrder[first]);
      for (std::uint32_t k = first; k < last; ++k) fSize[fOrder[k]] = size;
    }
  }

  // The values of `start` with the line beginning there; false when the
  // budget ran out first.
  bool FollowLines(std::int32_t group, std::int32_t start, std::int64_t& budget,
                   InformantRateType& rate, int& assessment) {
    struct Frame {
      std::int32_t v;
      std::uint32_t next;
      bool flip;  // the values of v are seen flipped from the position before it
      TBestCandidateValues best;
    };
    std::vector<Frame> stack;
    const auto enter = [&](std::int32_t v, bool flip) {
      fOnLine[v] = true;
      stack.push_back(
          {v, fWalk[v].edgeBegin, flip, TBestCandidateValues(fBoards[v].WhiteOnMove, fOptions)});
    };
    enter(start, false);
    bool exact = true;
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next < fWalk[f.v].edgeEnd && exact) {
        const Edge& e = fEdges[f.next++];
        if (e.target >= 0 && fWalk[e.target].group == group) {
          if (fOnLine[e.target]) {
            f.best.AddLoop();
          } else if (--budget < 0) {
            exact = false;
          } else {
            enter(e.target, e.flip);
          }
        } else {
          AddChild(f.best, e);
        }
        continue;
      }
      const InformantRateType r = f.best.Rate(fRecords[f.v].staticRate);
      const int a = f.best.Assessment(fAssessment[f.v]);
      const bool flip = f.flip;
      fOnLine[f.v] = false;
      stack.pop_back();
      if (stack.empty()) {
        rate = r;
        assessment = a;
      } else {
        stack.back().best.Add(flip ? FlipInformantRate(r) : r, flip ? FlipNumericAssessment(a) : a,
                              false);
      }
    }
    return exact;
  }

  // Writes the records whose values changed; -1 when stopped. A part that
  // is not solved is bound as NULL and keeps its stored value.
  std::int64_t Write() {
    sql::Statement s = fConnection.Prepare(
        "UPDATE tMainPosition SET fbacksolved_informant_rate = coalesce(:rate, "
        "fbacksolved_informant_rate), ftotal_variations_in_tree = coalesce(:size, "
        "ftotal_variations_in_tree), fnumeric_assessment = coalesce(:assessment, "
        "fnumeric_assessment) WHERE rowid = :rowid");
    StartPhase();
    std::int64_t changed = 0, done = 0;
    Table<std::int32_t> order = fOrder;
    std::sort(order.begin(), order.end());  // table order
    for (std::int32_t v : order) {
      if (!Tick(done++, std::int64_t(order.size()), "Writing")) return -1;
      const Record& r = fRecords[v];
      if (KeepsItsValues(v)) continue;
      const bool rate = fOptions.Rates && (fRate[v] != r.storedRate || (r.inexact & kRate));
      const bool size = fOptions.Sizes && (fSize[v] != r.storedSize || (r.inexact & kSize));
      const bool assessment = fOptions.Assessments &&
                              (fAssessment[v] != r.storedAssessment || (r.inexact & kAssessment));
      if (!rate && !size && !assessment) continue;
      const auto bind = [&](const char* name, bool on, std::int64_t value) {
        if (on)
          s.Bind(name, value);
        else
          s.BindNull(name);
      };
      bind(":rate", rate, fRate[v]);
      bind(":size", size, fSize[v]);
      bind(":assessment", assessment, fAssessment[v]);
      s.Bind(":rowid", r.rowid);
      s.Run();
      s.Rewind();
      ++changed;
    }
    return changed;
  }

  sql::Connection& fConnection;
  const TBacksolveOptions& fOptions;
  Progress& fProgress;

  Table<Record> fRecords;
  Table<ChessBoardType> fBoards;  // normalised, as keyed
  Table<ChessMoveType> fCandidates;
  TBoardIndex fIndex;

  Table<Edge> fEdges;
  // Per record, what the walk found; kept together for the cache's sake.
  struct Walked {
    std::uint32_t edgeBegin = 0, edgeEnd = 0;  // its candidates in fEdges
    std::int32_t number = -1;                  // order of the first visit, -1: not visited
    std::int32_t low = 0;
    std::int32_t group = -1;  // its group of positions, once closed
  };
  Table<Walked> fWalk;
  Table<std::int32_t> fOrder;              // visited records, group by group, lower groups first
  std::vector<std::uint32_t> fGroupStart;  // where each group begins in fOrder (and the end)
  std::int64_t fCycles = 0;
  std::int32_t fRoot = -1;
  std::int64_t fNextReport = 0;

  Table<InformantRateType> fRate;
  Table<int> fAssessment;
  Table<std::uint16_t> fSize;
  std::vector<bool> fTreeLike;  // the subtree is a tree no other line enters
  Table<std::uint32_t> fInDegree;
  Table<std::uint32_t> fStamp;
  std::uint32_t fStampNow = 0;
  std::vector<std::int32_t> fPending;
  Table<char> fOnLine;
};

}  // namespace

bool BacksolveStep(TBook45& book, TPositionInformation& info,
                   const std::vector<ChessBoardType>& line, const TBacksolveOptions& options) {
  const std::unordered_set<std::string> named =
      options.NamedPositions ? std::unordered_set<std::string>{} : NamedKeys(book.Connection());
  const auto isNamed = [&](const ChessBoardType& board) {
    return !named.empty() && named.count(BoardKey(board)) > 0;
  };
  if (isNamed(info.Board)) return false;
  std::unordered_set<std::string> onLine;
  for (const ChessBoardType& board : line) onLine.insert(BoardKey(board));

  const movegen::Board b = movegen::FromRecord(info.Board);
  TBestCandidateValues best(info.Board.WhiteOnMove, options);
  std::uint32_t size = 1;
  bool leaf = true;
  TCandidateArray unused;
  for (int i = 0; i < info.NumberOfCandidates; ++i) {
    const ChessMoveType& m = info.CandidateArray[i].Move;
    if (b.king[0] < 0 || b.king[1] < 0 || !IsLegal(b, m)) continue;
    leaf = false;
    movegen::Board fast = b;
    movegen::MakeMove(fast, FastMove(b, m));
    const ChessBoardType after = movegen::ToRecord(fast);
    if (onLine.count(BoardKey(after))) {
      best.AddLoop();
      continue;
    }
    InformantRateType rate = kNoRate;
    int assessment = kNoNumericAssessment;
    std::uint16_t positions = 0;
    int candidates = 0;
    const bool found = book.GetBacksolveInformationForThisBoard(after, rate, assessment, positions);
    if (found) book.GetCandidatesForThisBoard(after, candidates, unused);
    best.Add(rate, assessment, !found || candidates == 0 || isNamed(after));
    size = AddSaturated(size, positions);
  }
  bool changed = false;
  const auto set = [&](auto& field, auto value) {
    changed = changed || field != value;
    field = value;
  };
  if (options.Rates)
    set(info.BacksolvedInformantRate,
        leaf ? info.StaticInformantRate : best.Rate(info.StaticInformantRate));
  if (options.Assessments)
    set(info.NumericAssessment, std::int32_t(best.Assessment(info.NumericAssessment)));
  if (options.Sizes) set(info.TotalVariationsInTree, std::uint16_t(size));
  return changed;
}

TBacksolveSummary Backsolve(TBook45& book, const ChessBoardType& start,
                            const TBacksolveOptions& options, Progress& progress) {
  TAV_ASSERT(!book.GetReadOnly(), "Backsolve() Ebook was opened \"Read Only\"", kUnit);
  TAV_ASSERT(!book.InBatch(), "Backsolve() a batch is running.", kUnit);
  TBacksolver solver(book, options, progress);
  return solver.Run(start);
}

}  // namespace tav
