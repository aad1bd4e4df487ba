#pragma once
// Converting an older ebook (".2MD" file set) into a current one: the
// position step merges every old position into the ebook through the
// ordinary store operations, the name step copies the position names.
// Both run on the calling thread, report through Progress and end early
// when it asks them to stop.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/interfaces.h"
#include "core/position_information.h"
#include "legacy/book3.h"
#include "store/book45.h"

namespace tav::legacy {

// What a conversion did and left out. Counts of positions and names
// written are counts of committed work.
struct TLegacyConversionReport {
  // ---- position step ----
  bool NoPositions = false;  // the old ebook holds no position
  std::int64_t PositionsInOldEbook = 0;
  std::int64_t PositionsRead = 0;     // positions handled, failed ones included
  std::int64_t PositionsWritten = 0;  // committed
  std::int64_t PositionsLost = 0;     // written, then undone by a failing statement or commit
  std::int64_t DamagedRecords = 0;    // skipped: lengths or counts past the record's end
  std::int64_t ImpossibleBoards = 0;  // skipped: no play possible from the board
  std::int64_t PositionErrors = 0;    // positions whose conversion raised an error
  std::int64_t EnPassantSquaresDropped = 0;
  std::int64_t CandidatesLeftOut = 0;  // past 30 in the old record or after merging
  std::int64_t UnCandidatesLeftOut = 0;
  std::int64_t DamagedMoves = 0;        // candidates or uncandidates with impossible values
  std::int64_t ValuesOutOfRange = 0;    // rates, certainties, symbols taken as "none"
  std::int64_t ScriptLinesLeftOut = 0;  // lines that are no diagram command
  bool PositionsStopped = false;        // Stop was asked for
  bool PositionsCancelled = false;      // Cancel at the error question
  std::string CommitProblem;            // a commit that failed, which ended the step
  // ---- name step ----
  std::int64_t NamesInOldEbook = 0;
  std::int64_t NamesRead = 0;
  std::int64_t NamesWritten = 0;  // committed
  std::int64_t NamesLost = 0;     // written, then undone by a failing commit
  std::int64_t NamesSkipped = 0;  // unreadable record or impossible board
  bool NamesStopped = false;
  std::string NameProblem;  // why names could not be read or written
  // One line per record left out, in the order met.
  std::vector<std::string> Problems;

  // The lines of the summary shown at the end (counts that are not zero,
  // then at most maxProblems of the problems).
  std::vector<std::string> SummaryLines(std::size_t maxProblems) const;
};

// The two steps of a conversion, in the order they run.
enum class TLegacyStep { kPositions, kNames };

class TLegacyConversion {
 public:
  // Records written in one transaction.
  static constexpr int kPositionsPerCommit = 2000;

  TLegacyConversion(TBook45& book, Prompts& prompts, Progress& progress, Clock& clock);

  // The position step over an open reader. Damaged records, impossible
  // boards and errors are counted in Report() and the step goes on; an
  // error asks whether to go on.
  void AddEbookLegacyFormat(const TBook3& reader);
  // The name step.
  void ImportBookPositionNamesLegacyFormat(const TBook3& reader);
  // Opens the old ebook and runs both steps in order (the name step also
  // after Stop or Cancel in the first). False when the old ebook could not
  // be opened (said through Prompts); nothing was written then. stepStarts,
  // when given, is told before each step (a window changes its caption).
  bool Run(const std::string& oldFileName,
           const std::function<void(TLegacyStep)>& stepStarts = {});

  const TLegacyConversionReport& Report() const { return fReport; }

  // The record an old position gives (step 2 of the merge): board already
  // converted; values checked, what is left out counted in the report.
  TPositionInformation ImportedRecord(const TPositionRecordLegacy& old,
                                      const ChessBoardType& board);
  // Merges an imported record and its comment into the working record.
  void Merge(const TPositionInformation& imported, const std::vector<std::string>& importedComment,
             TPositionInformation& working, std::vector<std::string>& workingComment);

 private:
  bool ConvertPosition(const TBook3& reader, const TLegacyBoard& legacyBoard);
  void Problem(const std::string& what, const std::string& reason);
  void ReportPositions(std::int64_t startTicks);

  TBook45& fBook;
  Prompts& fPrompts;
  Progress& fProgress;
  Clock& fClock;
  TLegacyConversionReport fReport;
};

// The legacy certainty (0 sure .. 3 never rated) on the current scale
// (3 sure .. 0 never rated); values outside 0..3 give 0.
int CertaintyFromLegacy(int legacyCertainty);

// Creates a new ebook at newFileName holding the record of the standard
// starting position, as a new ebook window writes it, and leaves it open
// in book. False when it could not be created (the store has said why).
bool CreateEbookForConversion(TBook45& book, const std::string& newFileName);

}  // namespace tav::legacy
