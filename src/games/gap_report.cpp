/*
 * Walks the repertoire breadth-first from the start position along the ebook's own candidate
 * moves, visiting each position once. Wherever the opponent is to move, the games tree's replies
 * are checked. A reply leading to a position with enough games and no ebook candidates is recorded
 * as a gap, with the path to it. Nodes keep parent links so each gap's path can be rebuilt. The
 * gaps are stably sorted by game count, highest first, and GapsFound counts them before the Limit
 * cut.
 */
#include "games/gap_report.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "core/errors.h"
#include "core/parser.h"
#include "games/move_order.h"

namespace tav::games {

namespace {

constexpr std::int64_t kPositionsPerReport = 64;

// A repertoire position with the way the walk reached it.
struct Node {
  ChessBoardType Board;
  int Parent = -1;
  ChessMoveType Move;  // from the parent's position
};

}  // namespace

std::string TRepertoireGap::LineText() const {
  std::string text = PathText;
  // An empty path before a Black reply gets a move number prefix: ReplyPly 4 gives "2...". A White
  // reply goes through AppendReadablePly with its ply, and a Black reply is appended as it is. The
  // trailing space is then dropped.
  if (text.empty() && ReplyPly % 2 == 0) text = std::to_string(ReplyPly / 2) + "...";
  if (ReplyPly % 2 == 1) {
    AppendReadablePly(text, ReplyPly, ReplyNotation);
  } else {
    text += ReplyNotation;
  }
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TGapReport FindRepertoireGaps(TBook45& ebook, TTreeBook01& tree, const TGapOptions& options,
                              Progress& progress) {
  TGapReport report;
  // Node 0 is the start position and has no parent; the queue holds node indices.
  std::vector<Node> nodes{{options.Start, -1, {}}};
  std::unordered_set<ChessBoardType, BoardHash> visited{options.Start};
  std::unordered_set<ChessBoardType, BoardHash> gapPositions;
  std::deque<int> queue{0};
  TChessParser parser;
  TCandidateArray candidates;
  // Plies are numbered as from a position with White to move.
  const int firstPly = options.Start.WhiteOnMove ? 1 : 2;
  auto row = std::make_unique<TTreePosition>();

  // The ebook's candidates of a position; none for a damaged row.
  const auto ebookCandidates = [&](const ChessBoardType& board) {
    // Fills the shared candidates buffer, so each call overwrites the last one's candidates. A
    // damaged row is counted and yields zero candidates.
    int count = 0;
    try {
      ebook.GetCandidatesForThisBoard(board, count, candidates);
    } catch (const EDatabaseProblem&) {
      ++report.DamagedPositions;
      count = 0;
    }
    return count;
  };
  // The position after a move, when the move is legal there.
  const auto after = [&](const ChessBoardType& board, const ChessMoveType& move,
                         std::string* notation) -> std::optional<ChessBoardType> {
    try {
      parser.SetBoard(board);
      const std::string n = parser.NotationFor(move);
      // An empty notation means the move is illegal on that board, and no position is given.
      if (n.empty()) return std::nullopt;
      if (notation) *notation = n;
      parser.MakeMoveNotation();
      return parser.GetBoard();
    } catch (const EDatabaseProblem&) {
      return std::nullopt;
    }
  };
  const auto path = [&](int node) {
    std::vector<ChessMoveType> moves;
    // Follows the parent links back to the start and reverses them: a node reached by e4 and then
    // e5 gives [e4, e5].
    for (int i = node; nodes[std::size_t(i)].Parent >= 0; i = nodes[std::size_t(i)].Parent) {
      moves.push_back(nodes[std::size_t(i)].Move);
    }
    std::reverse(moves.begin(), moves.end());
    return moves;
  };
  const auto pathText = [&](const std::vector<ChessMoveType>& moves) {
    std::string text;
    parser.SetBoard(options.Start);
    if (!options.Start.WhiteOnMove && !moves.empty()) text = "1...";
    int ply = firstPly;
    for (const ChessMoveType& m : moves) {
      const std::string n = parser.NotationFor(m);
      if (ply % 2 == 1) {
        AppendReadablePly(text, ply, n);
      } else {
        text += n + " ";
      }
      parser.MakeMoveNotation();
      ++ply;
    }
    return text;
  };

  while (!queue.empty()) {
    // Progress is reported, and a stop checked, at 0, 64, 128 and so on visited positions; a stop
    // leaves the rest of the queue unwalked.
    if (report.PositionsVisited % kPositionsPerReport == 0) {
      progress.Report(report.PositionsVisited, 0, "");
      if (progress.StopRequested()) {
        report.Stopped = true;
        break;
      }
    }
    const int index = queue.front();
    queue.pop_front();
    const ChessBoardType board = nodes[std::size_t(index)].Board;
    ++report.PositionsVisited;
    const int count = ebookCandidates(board);
    // The candidates are copied because the ebookCandidates call on each reply below overwrites
    // the buffer.
    const std::vector<TCandidateRecord> own(candidates.begin(), candidates.begin() + count);

    if (board.WhiteOnMove != options.UserPlaysWhite) {
      tree.FillInEverything(board, *row);
      const std::int64_t positionGames = row->Results.Games();
      for (int i = 0; i < row->NumberOfCandidates; ++i) {
        const ChessMoveType reply = row->CandidateArray[std::size_t(i)].Move;
        std::string notation;
        const std::optional<ChessBoardType> next = after(board, reply, &notation);
        // A position already reported is skipped. Since the walk is breadth-first, each gap keeps
        // one of its shortest paths.
        if (!next || gapPositions.count(*next)) continue;
        TTreeResults results;
        tree.GetZovuVedadiResults(*next, results);
        const std::int64_t games = results.Games();
        // With MinPercent 5 and 200 games in the position, a reply needs at least 10 games, as
        // well as MinGames.
        if (games < options.MinGames ||
            (options.MinPercent > 0 && games * 100.0 < options.MinPercent * positionGames)) {
          continue;
        }
        if (ebookCandidates(*next) > 0) continue;
        gapPositions.insert(*next);
        TRepertoireGap gap;
        gap.Path = path(index);
        gap.Position = board;
        gap.Reply = reply;
        gap.ReplyNotation = notation;
        // From a start with White to move and a 3-ply path, the reply is ply 4, Black's second
        // move.
        gap.ReplyPly = firstPly + int(gap.Path.size());
        gap.PathText = pathText(gap.Path);
        gap.ReplyIsCandidate = std::any_of(own.begin(), own.end(), [&](const TCandidateRecord& c) {
          return MovesAreEqual(c.Move, reply);
        });
        gap.Games = games;
        gap.PositionGames = positionGames;
        gap.Results = results;
        report.Gaps.push_back(std::move(gap));
      }
    }

    for (const TCandidateRecord& c : own) {
      const std::optional<ChessBoardType> next = after(board, c.Move, nullptr);
      if (!next) {
        ++report.DamagedPositions;
        continue;
      }
      if (!visited.insert(*next).second) continue;
      nodes.push_back({*next, index, c.Move});
      queue.push_back(int(nodes.size()) - 1);
    }
  }
  progress.Report(report.PositionsVisited, 0, "");

  // The stable sort keeps the walk's order among gaps with equal counts.
  std::stable_sort(
      report.Gaps.begin(), report.Gaps.end(),
      [](const TRepertoireGap& a, const TRepertoireGap& b) { return a.Games > b.Games; });
  report.GapsFound = std::int64_t(report.Gaps.size());
  // A Limit of 0 keeps every gap.
  if (options.Limit > 0 && report.Gaps.size() > options.Limit) report.Gaps.resize(options.Limit);
  return report;
}

}  // namespace tav::games
