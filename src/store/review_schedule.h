#pragma once
// Spaced review of an ebook's positions: each position the user answers in
// training gets a due day, an interval in days, an ease and a count of
// lapses, in the table tReviewSchedule (keyed by the normalised board, like
// tTraining). The table is created the first time it is written, so an
// ebook whose user never reviews keeps its schema unchanged.
//
// The rules are those of the SM-2 family: a correct answer multiplies the
// interval by the ease (the first one gives one day), an error sets the
// interval back to one day, lowers the ease and counts a lapse.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"

namespace tav {

class Prompts;
class TBook45;

// Days are counted from 1970-01-01 in local time.
class Calendar {
 public:
  virtual ~Calendar() = default;
  virtual std::int64_t Today() = 0;
};

class SystemCalendar : public Calendar {
 public:
  std::int64_t Today() override;
};

// "2026-12-13" for a day number, and back (nullopt for other text).
std::string DayText(std::int64_t day);
std::optional<std::int64_t> DayFromText(const std::string& text);

struct TReviewEntry {
  std::int64_t Due = 0;       // day number
  std::int32_t Interval = 0;  // days; 0 before the first correct answer
  std::int32_t EasePercent = 250;
  std::int32_t Lapses = 0;
};

inline constexpr std::int32_t kInitialEasePercent = 250;
inline constexpr std::int32_t kMinimumEasePercent = 130;
inline constexpr std::int32_t kEasePenaltyPercent = 20;

// The entry after an answer given on `today`.
TReviewEntry NextReview(const TReviewEntry& entry, bool correct, std::int64_t today);

// The schedule of one ebook, read and written through its store (which
// shows a failing statement and raises it, as for every store operation).
class TReviewSchedule {
 public:
  TReviewSchedule(TBook45& book, Prompts& prompts) : fBook(book), fPrompts(prompts) {}

  bool TableExists();
  // Creates the table when it is missing (refused in a read-only ebook).
  void CreateTable();
  std::optional<TReviewEntry> Entry(const ChessBoardType& board);
  // Records an answer for this board: the table is created when missing.
  void RecordAnswer(const ChessBoardType& board, bool correct, std::int64_t today);
  // Due on or before this day (a board never answered is not in the table).
  bool IsDue(const ChessBoardType& board, std::int64_t today);
  // Empties the table when it exists.
  void Reset();
  // The rows due on or before `today`, earliest first.
  std::vector<std::pair<ChessBoardType, TReviewEntry>> DueEntries(std::int64_t today);
  // The earliest due day after `today`, if any.
  std::optional<std::int64_t> NextDueAfter(std::int64_t today);

 private:
  template <class F>
  auto Shown(F&& f) -> decltype(f());

  TBook45& fBook;
  Prompts& fPrompts;
};

// A position of the ebook reached from a starting board while the user is
// to move, with the moves that lead there.
struct TDuePosition {
  ChessBoardType Board;
  std::vector<ChessMoveType> Path;
};

struct TDueWalk {
  // Positions the user answers that are due: never answered, or due on or
  // before the day, in the order of a breadth-first walk (shortest paths).
  std::vector<TDuePosition> Due;
  // The earliest due day after the day among the positions walked.
  std::optional<std::int64_t> NextDue;
  // Normalised keys of the positions from which a due one can be reached
  // (the due ones included).
  std::vector<std::string> LeadingToDue;
};

// Which side the user answers for: White, Black, or both.
enum class TReviewSide { kWhite, kBlack, kBoth };

// Walks the ebook's tree from `start` through its candidates (each position
// once, at most `limit` positions).
TDueWalk WalkDuePositions(TBook45& book, Prompts& prompts, const ChessBoardType& start,
                          TReviewSide side, std::int64_t today, int limit = 100000);

}  // namespace tav
