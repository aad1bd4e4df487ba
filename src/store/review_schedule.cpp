/*
 * Keeps a spaced-repetition schedule for board positions in an optional tReviewSchedule table on
 * the ebook's connection, created on the first recorded answer. NextReview turns an answer into a
 * new interval, ease, lapse count and due day. Days are counted from the std::chrono system-clock
 * epoch, and DayText and DayFromText convert them to and from year-month-day text. Reads return
 * nothing while the table is absent, and Shown wraps each statement so that an SQLite error
 * reaches the prompts once before being rethrown. WalkDuePositions walks breadth-first through
 * candidate moves from a start position. It collects the due positions with their move paths and
 * every reached position that leads to one.
 */
#include "store/review_schedule.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <unordered_map>

#include "core/board_key.h"
#include "core/errors.h"
#include "core/parser.h"
#include "core/position_information.h"
#include "store/book45.h"

namespace tav {

namespace {

// fboard holds the same 70-character board key as the ebook's other tables and is the primary key,
// so each position has at most one schedule row.
constexpr const char* kCreateReviewSchedule =
    "CREATE TABLE tReviewSchedule (fboard CHAR(70) PRIMARY KEY, fdue INTEGER NOT NULL, "
    "finterval INTEGER NOT NULL, fease INTEGER NOT NULL, flapses INTEGER NOT NULL)";

// Reads columns by name; Due stays 64-bit and the other fields are narrowed to 32 bits.
TReviewEntry EntryFrom(const sql::Statement& s) {
  TReviewEntry e;
  e.Due = s.Int("fdue");
  e.Interval = std::int32_t(s.Int("finterval"));
  e.EasePercent = std::int32_t(s.Int("fease"));
  e.Lapses = std::int32_t(s.Int("flapses"));
  return e;
}

}  // namespace

// A failing statement is shown once, as the store shows its own.
template <class F>
auto TReviewSchedule::Shown(F&& f) -> decltype(f()) {
  // The error is rethrown after being shown, so callers still see the failure, and MarkShown stops
  // any outer handler from showing it again.
  try {
    return f();
  } catch (sql::SqliteError& e) {
    if (!e.Shown()) {
      fPrompts.Message(e.what());
      e.MarkShown();
    }
    throw;
  }
}

// Uses the local calendar date, not UTC, so the day changes at local midnight. tm_year counts from
// 1900 and tm_mon from 0, hence the adjustments below.
std::int64_t SystemCalendar::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::chrono::year_month_day ymd{std::chrono::year(local.tm_year + 1900),
                                        std::chrono::month(unsigned(local.tm_mon + 1)),
                                        std::chrono::day(unsigned(local.tm_mday))};
  // The result is a whole number of days since the epoch; the day after the epoch is 1.
  return std::chrono::sys_days(ymd).time_since_epoch().count();
}

std::string DayText(std::int64_t day) {
  // The inverse of Today's numbering; negative day numbers give dates before the epoch.
  const std::chrono::year_month_day ymd{std::chrono::sys_days(std::chrono::days(day))};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()));
  return text;
}

std::optional<std::int64_t> DayFromText(const std::string& text) {
  int y = 0;
  unsigned m = 0, d = 0;
  char tail = 0;
  // Only a 10-character "YYYY-MM-DD" form passes. A trailing character would make sscanf return 4
  // through %c, so exactly 3 matches means nothing follows the day.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3)
    return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m),
                                        std::chrono::day(d)};
  // ok() rejects a month of 13, or a 31st day in a 30-day month, that sscanf alone accepts.
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd).time_since_epoch().count();
}

// Correct: an interval of 0 or less becomes 1. Otherwise it becomes max(interval + 1, interval *
// ease / 100 rounded), capped at 36500. Interval 10 at ease 250 gives (2500 + 50) / 100 = 25; at
// ease 100 it gives max(11, 10) = 11, so it always grows by at least a day. Wrong: the interval
// resets to 1, the ease drops by kEasePenaltyPercent but not below kMinimumEasePercent, and Lapses
// rises by 1.
TReviewEntry NextReview(const TReviewEntry& entry, bool correct, std::int64_t today) {
  TReviewEntry next = entry;
  if (correct) {
    next.Interval =
        entry.Interval <= 0
            ? 1
            : std::max(entry.Interval + 1,
                       std::int32_t((std::int64_t(entry.Interval) * entry.EasePercent + 50) / 100));
    next.Interval = std::min(next.Interval, 36500);
  } else {
    next.Interval = 1;
    next.EasePercent = std::max(kMinimumEasePercent, entry.EasePercent - kEasePenaltyPercent);
    ++next.Lapses;
  }
  next.Due = today + next.Interval;
  return next;
}

bool TReviewSchedule::TableExists() {
  return Shown([&] {
    sql::Statement s = fBook.Connection().Prepare(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'tReviewSchedule'");
    // Asks sqlite_master, so a missing table is detected without running a statement that would
    // fail.
    return s.Step() && s.Int(0) > 0;
  });
}

void TReviewSchedule::CreateTable() {
  // A read-only ebook is refused before any query. A second call on an existing table does
  // nothing.
  if (fBook.GetReadOnly())
    throw EAssertionFailed("CreateReviewSchedule() Ebook was opened \"Read Only\"", "Book45");
  if (TableExists()) return;
  Shown([&] { fBook.Connection().Execute(kCreateReviewSchedule); });
}

std::optional<TReviewEntry> TReviewSchedule::Entry(const ChessBoardType& board) {
  if (!TableExists()) return std::nullopt;
  // Returns nullopt both when the table is missing (checked above) and when the position has no
  // row.
  return Shown([&]() -> std::optional<TReviewEntry> {
    sql::Statement s = fBook.Connection().Prepare(
        "SELECT fdue, finterval, fease, flapses FROM tReviewSchedule WHERE fboard = :fboard");
    s.Bind(":fboard", BoardKey(board));
    if (!s.Step()) return std::nullopt;
    return EntryFrom(s);
  });
}

void TReviewSchedule::RecordAnswer(const ChessBoardType& board, bool correct, std::int64_t today) {
  // The table is created first so that Entry below and the insert both see it. A position with no
  // row starts from a default TReviewEntry.
  CreateTable();
  const TReviewEntry next = NextReview(Entry(board).value_or(TReviewEntry{}), correct, today);
  Shown([&] {
    // INSERT OR REPLACE on the fboard primary key overwrites an existing row, so repeated answers
    // keep one row per position.
    sql::Statement s = fBook.Connection().Prepare(
        "INSERT OR REPLACE INTO tReviewSchedule (fboard, fdue, finterval, fease, flapses) "
        "VALUES (:fboard, :fdue, :finterval, :fease, :flapses)");
    s.Bind(":fboard", BoardKey(board))
        .Bind(":fdue", next.Due)
        .Bind(":finterval", next.Interval)
        .Bind(":fease", next.EasePercent)
        .Bind(":flapses", next.Lapses);
    s.Step();
  });
}

void TReviewSchedule::Reset() {
  // Removes every row but keeps the table, so TableExists stays true.
  if (TableExists()) Shown([&] { fBook.Connection().Execute("DELETE FROM tReviewSchedule"); });
}

bool TReviewSchedule::IsDue(const ChessBoardType& board, std::int64_t today) {
  const std::optional<TReviewEntry> e = Entry(board);
  // A position with no schedule row is not due here, unlike in WalkDuePositions, which treats such
  // a position as due.
  return e && e->Due <= today;
}

std::vector<std::pair<ChessBoardType, TReviewEntry>> TReviewSchedule::DueEntries(
    std::int64_t today) {
  std::vector<std::pair<ChessBoardType, TReviewEntry>> due;
  if (!TableExists()) return due;
  Shown([&] {
    sql::Statement s = fBook.Connection().Prepare(
        "SELECT fboard, fdue, finterval, fease, flapses FROM tReviewSchedule WHERE fdue <= :today "
        "ORDER BY fdue, fboard");
    s.Bind(":today", today);
    while (s.Step()) {
      const std::string key = s.Text("fboard");
      // The length is checked before MakeChessBoardFromString parses the key.
      if (key.size() != 70)
        throw EDatabaseProblem("tReviewSchedule holds a board key of " +
                               std::to_string(key.size()) +
                               " characters. The database is damaged.");
      due.emplace_back(MakeChessBoardFromString(key), EntryFrom(s));
    }
  });
  return due;
}

std::optional<std::int64_t> TReviewSchedule::NextDueAfter(std::int64_t today) {
  if (!TableExists()) return std::nullopt;
  return Shown([&]() -> std::optional<std::int64_t> {
    sql::Statement s =
        fBook.Connection().Prepare("SELECT min(fdue) FROM tReviewSchedule WHERE fdue > :today");
    s.Bind(":today", today);
    // min() over no rows gives one NULL row, which becomes nullopt.
    if (!s.Step() || s.IsNull(0)) return std::nullopt;
    return s.Int(0);
  });
}

// Nodes are deduplicated by BoardKey. Because the search is breadth-first, each node's `parent` is
// the one that first reached it by the fewest plies, while `parents` also collects every later
// transposition.
TDueWalk WalkDuePositions(TBook45& book, Prompts& prompts, const ChessBoardType& start,
                          TReviewSide side, std::int64_t today, int limit) {
  TReviewSchedule schedule(book, prompts);
  const bool scheduled = schedule.TableExists();
  struct Node {
    ChessBoardType board;
    int parent;
    ChessMoveType move;
    bool due = false;
    std::vector<int> parents;
  };
  std::vector<Node> nodes;
  std::unordered_map<std::string, int> seen;
  std::deque<int> queue;
  TDueWalk walk;
  const auto add = [&](const ChessBoardType& board, int parent, const ChessMoveType& move) {
    const std::string key = BoardKey(board);
    if (auto it = seen.find(key); it != seen.end()) {
      if (parent >= 0) nodes[it->second].parents.push_back(parent);
      return;
    }
    // Once `limit` nodes exist, new positions are dropped, but positions already known still gain
    // parents. A limit of 0 or less leaves even the start out and gives an empty walk.
    if (int(nodes.size()) >= limit) return;
    seen.emplace(key, int(nodes.size()));
    nodes.push_back({board, parent, move, false, {}});
    if (parent >= 0) nodes.back().parents.push_back(parent);
    queue.push_back(int(nodes.size()) - 1);
  };
  add(start, -1, {});
  while (!queue.empty()) {
    const int i = queue.front();
    queue.pop_front();
    const ChessBoardType board = nodes[i].board;
    // A position missing from the book stays a node but is not expanded, and it is never due,
    // since its candidates are not read.
    if (!book.BoardExists(board)) continue;
    TPositionInformation info;
    info.Board = board;
    book.FillInEverything(info);
    // Only positions where the reviewed side is to move count; kBoth accepts every position.
    const bool users =
        side == TReviewSide::kBoth || (side == TReviewSide::kWhite) == board.WhiteOnMove;
    if (users && info.NumberOfCandidates > 0) {
      const std::optional<TReviewEntry> e =
          scheduled ? schedule.Entry(board) : std::optional<TReviewEntry>{};
      // A position with no entry, or with no table at all, counts as due. Later due days feed the
      // smallest NextDue instead.
      if (!e || e->Due <= today) {
        nodes[i].due = true;
      } else if (!walk.NextDue || e->Due < *walk.NextDue) {
        walk.NextDue = e->Due;
      }
    }
    TChessParser parser;
    parser.SetBoard(board);
    for (int c = 0; c < info.NumberOfCandidates; ++c) {
      const ChessMoveType move = info.CandidateArray[c].Move;
      // Candidates for which the parser gives no notation on this board are not followed.
      if (parser.NotationFor(move).empty()) continue;
      add(BoardAfterMove(board, move), i, move);
    }
  }
  std::vector<bool> leads(nodes.size(), false);
  std::deque<int> back;
  // Due positions are listed in discovery order, each with its path rebuilt by following first
  // parents back to the start and then reversing it.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].due) continue;
    leads[i] = true;
    back.push_back(int(i));
    TDuePosition due{nodes[i].board, {}};
    for (int n = int(i); nodes[n].parent >= 0; n = nodes[n].parent)
      due.Path.push_back(nodes[n].move);
    std::reverse(due.Path.begin(), due.Path.end());
    walk.Due.push_back(std::move(due));
  }
  // A backward breadth-first pass over all parents marks every ancestor of a due position; `leads`
  // stops any node from being queued twice.
  while (!back.empty()) {
    const int i = back.front();
    back.pop_front();
    for (int p : nodes[i].parents)
      if (!leads[p]) {
        leads[p] = true;
        back.push_back(p);
      }
  }
  // LeadingToDue includes the due positions themselves, since they were marked before the backward
  // pass.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (leads[i]) walk.LeadingToDue.push_back(BoardKey(nodes[i].board));
  return walk;
}

}  // namespace tav
