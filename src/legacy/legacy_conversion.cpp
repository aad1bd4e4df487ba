/*
 * Converts an older ebook into a TBook45 store. Run opens the old set with TBook3, adds positions
 * and then names, and tells the caller through stepStarts as each step begins. ImportedRecord
 * turns each old record into TPositionInformation. Merge then combines it with what the store
 * holds for that board: existing values win and imported ones fill gaps. Writes go through
 * TCommittedBatch, committed every kPositionsPerCommit items, and all counts and problems gather
 * in fReport for SummaryLines.
 */
#include "legacy/legacy_conversion.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/errors.h"
#include "core/fen.h"
#include "core/position.h"
#include "core/utils.h"
#include "store/record_codec.h"
#include "store/sqlite.h"

namespace tav::legacy {

namespace {

namespace fs = std::filesystem;

// Positions between two reports of progress.
constexpr int kReportEvery = 13;

// The diagram commands an ebook window draws; other script lines would
// stop it from showing the position.
constexpr std::array<std::string_view, 7> kScriptCodes = {"DR", "DD", "DA", "DS", "H1", "H2", "DX"};

// Compares the first two characters in any letter case, so "dr" matches "DR". Lines shorter than
// two characters never match.
bool IsScriptCommand(const std::string& line) {
  if (line.size() < 2) return false;
  std::string code = line.substr(0, 2);
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return std::find(kScriptCodes.begin(), kScriptCodes.end(), code) != kScriptCodes.end();
}

// Also true for a comment with no lines, so Merge treats absent and blank comments alike.
bool IsEmptyComment(const std::vector<std::string>& lines) {
  return std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); });
}

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string FileNameOf(const std::string& path) {
  return fs::path(path).filename().string();
}

// A take-back record from its stored bytes and the rights word of the
// position before the move, checked against the position after it; false
// for impossible values.
bool ImportedUnMove(const TLegacyUnCandidate& stored, const ChessBoardType& after, TUnMove& unMove,
                    bool& enPassantDropped) {
  // Bytes 0 to 3 are square codes, read as signed bytes; bytes 4 to 7 are the pieces on those
  // squares.
  const auto square = [&](int i) { return SquareType(std::int8_t(stored.Bytes[i])); };
  for (int i = 0; i < 4; ++i) {
    const SquareType s = square(i);
    // The first two squares must be on the board, the other two may instead be kNoSquare, and
    // every piece code must be at most 12.
    const bool mustBeOnBoard = i < 2;
    if (IsOffBoard(s) && (mustBeOnBoard || s != kNoSquare)) return false;
    if (stored.Bytes[4 + i] > 12) return false;
  }
  TUnMove u;
  u.FromSquare = square(0);
  u.ToSquare = square(1);
  u.OtherSquare1 = square(2);
  u.OtherSquare2 = square(3);
  u.FromSquarePiece = stored.Bytes[4];
  u.ToSquarePiece = stored.Bytes[5];
  u.OtherSquare1Piece = stored.Bytes[6];
  u.OtherSquare2Piece = stored.Bytes[7];
  ApplyRightsWord(stored.RightsWord, u);
  const SquareType storedEnPassant = u.EnPassantSquare;
  // An off-board en passant square is cleared. storedEnPassant keeps the stored value, so a
  // non-zero off-board value still counts as dropped.
  if (IsOffBoard(u.EnPassantSquare)) u.EnPassantSquare = 0;
  // The en passant square belongs to the position before the move: rebuild
  // it and let the rule of FEN reading decide.
  ChessBoardType before = after;
  const SquareType squares[4] = {u.FromSquare, u.ToSquare, u.OtherSquare1, u.OtherSquare2};
  const PieceType pieces[4] = {u.FromSquarePiece, u.ToSquarePiece, u.OtherSquare1Piece,
                               u.OtherSquare2Piece};
  // Putting the stored pieces back on their squares rebuilds the position before the move;
  // kNoSquare slots are skipped.
  for (int i = 0; i < 4; ++i) {
    if (squares[i] != kNoSquare) SetPiece(before, squares[i], pieces[i]);
  }
  before.WhiteOnMove = u.WhiteOnMove;
  before.EnPassantSquare = u.EnPassantSquare;
  // PrepareSetUpBoard may clear an en passant square no double step allows, and its result is
  // kept.
  PrepareSetUpBoard(before);
  u.EnPassantSquare = before.EnPassantSquare;
  // A square is counted as dropped only when one was stored and the rebuild changed it.
  enPassantDropped = storedEnPassant != 0 && u.EnPassantSquare != storedEnPassant;
  unMove = u;
  return true;
}

// Writes through the store in batches that are committed explicitly, so
// that what is counted as written has been committed.
class TCommittedBatch {
 public:
  // The counters and the problem string belong to the caller's report and are updated in place.
  TCommittedBatch(TBook45& book, std::int64_t& written, std::int64_t& lost, std::string& problem)
      : fBook(book), fWritten(written), fLost(lost), fProblem(problem) {}
  void Begin() { fBatch.emplace(fBook); }
  void Wrote() { ++fPending; }
  bool Full() const { return fPending >= TLegacyConversion::kPositionsPerCommit; }
  // Ends the batch. What it held counts as written when the commit
  // succeeds, as lost when a failed statement had already undone it or the
  // commit fails; false (with the reason kept) in the last case.
  bool Commit() {
    // Without an open batch nothing is pending. The return then repeats whether a commit failed
    // earlier, so a caller breaking on false keeps seeing false.
    if (!fBatch) return fProblem.empty();
    const std::int64_t pending = std::exchange(fPending, 0);
    try {
      const bool stored = fBatch->End();
      fBatch.reset();
      (stored ? fWritten : fLost) += pending;
      return true;
    } catch (const std::exception& e) {
      fBatch.reset();  // the failed commit was rolled back
      fLost += pending;
      fProblem = e.what();
      return false;
    }
  }

 private:
  TBook45& fBook;
  std::int64_t& fWritten;
  std::int64_t& fLost;
  std::string& fProblem;
  std::int64_t fPending = 0;
  std::optional<TBook45Batch> fBatch;
};

}  // namespace

// Reverses the scale: 0 gives 3, 1 gives 2 and 3 gives 0. Anything outside 0..3 gives 0.
int CertaintyFromLegacy(int legacyCertainty) {
  return legacyCertainty >= 0 && legacyCertainty <= 3 ? 3 - legacyCertainty : 0;
}

std::vector<std::string> TLegacyConversionReport::SummaryLines(std::size_t maxProblems) const {
  std::vector<std::string> lines;
  // Counters that are zero add no line.
  const auto count = [&](std::int64_t n, const std::string& text) {
    if (n != 0) lines.push_back(text + ": " + ThousandsSeparated(n));
  };
  if (NoPositions) {
    lines.push_back("The older ebook holds no positions.");
  } else {
    lines.push_back("Positions converted: " + ThousandsSeparated(PositionsWritten) + " of " +
                    ThousandsSeparated(PositionsInOldEbook));
  }
  if (PositionsStopped) lines.push_back("Adding positions was stopped.");
  if (PositionsCancelled) lines.push_back("Adding positions was cancelled after an error.");
  if (!CommitProblem.empty()) lines.push_back("Writing the new ebook failed: " + CommitProblem);
  count(PositionsLost, "Positions written but lost by an error");
  count(DamagedRecords, "Damaged records skipped");
  count(ImpossibleBoards, "Impossible positions skipped");
  count(PositionErrors, "Positions that raised an error");
  count(EnPassantSquaresDropped, "En passant squares no double step allows, dropped");
  count(CandidatesLeftOut, "Candidate moves past 30, left out");
  count(UnCandidatesLeftOut, "Moves into positions past 30, left out");
  count(DamagedMoves, "Damaged moves left out");
  count(ValuesOutOfRange, "Rates, certainties or symbols out of range, taken as none");
  count(ScriptLinesLeftOut, "Script lines that are no diagram command, left out");
  if (!NameProblem.empty()) {
    lines.push_back("The position names could not be read: " + NameProblem);
  } else {
    lines.push_back("Position names added: " + ThousandsSeparated(NamesWritten) + " of " +
                    ThousandsSeparated(NamesInOldEbook));
  }
  if (NamesStopped) lines.push_back("Adding position names was stopped.");
  count(NamesLost, "Names written but lost by an error");
  count(NamesSkipped, "Names skipped");
  // With 25 problems and a limit of 20, twenty are listed and then "... and 5 more".
  for (std::size_t i = 0; i < Problems.size() && i < maxProblems; ++i) lines.push_back(Problems[i]);
  if (Problems.size() > maxProblems) {
    lines.push_back("... and " + ThousandsSeparated(std::int64_t(Problems.size() - maxProblems)) +
                    " more");
  }
  return lines;
}

TLegacyConversion::TLegacyConversion(TBook45& book, Prompts& prompts, Progress& progress,
                                     Clock& clock)
    : fBook(book), fPrompts(prompts), fProgress(progress), fClock(clock) {}

void TLegacyConversion::Problem(const std::string& what, const std::string& reason) {
  fReport.Problems.push_back(what + ": " + reason + ".");
}

TPositionInformation TLegacyConversion::ImportedRecord(const TPositionRecordLegacy& old,
                                                       const ChessBoardType& board) {
  TPositionInformation p;
  p.Board = board;
  // A value that is not a valid informant rate becomes kNoRate and is counted as out of range.
  const auto rate = [&](std::uint8_t value) {
    if (IsValidInformantRate(value)) return InformantRateType(value);
    ++fReport.ValuesOutOfRange;
    return kNoRate;
  };
  p.StaticInformantRate = rate(old.StaticInformantRate);
  p.BacksolvedInformantRate = rate(old.BacksolvedInformantRate);
  p.TotalVariationsInTree = old.TotalVariationsInTree;
  p.NumericAssessment = old.NumericAssessment;
  // A certainty above 3 is counted here, and CertaintyFromLegacy turns it into 0.
  if (old.Certainty > 3) ++fReport.ValuesOutOfRange;
  p.Certainty = CertaintyFromLegacy(old.Certainty);
  fReport.CandidatesLeftOut += old.CandidatesLeftOut;
  fReport.UnCandidatesLeftOut += old.UnCandidatesLeftOut;
  int n = 0;
  for (int i = 0; i < old.NumberOfCandidates; ++i) {
    const TLegacyCandidate& c = old.Candidates[i];
    ChessMoveType move = c.Move;
    // A bad diacritic is set to 1 before the move check, so a move damaged only there is kept.
    if (move.Diacritic < 1 || move.Diacritic > 7) {
      ++fReport.ValuesOutOfRange;
      move.Diacritic = 1;
    }
    if (!IsValidStoredMove(move.FromSquare, move.ToSquare, move.PromotionPiece, move.Diacritic)) {
      ++fReport.DamagedMoves;
      continue;
    }
    // n counts only kept moves, so skipped ones leave no gaps in CandidateArray.
    TCandidateRecord& record = p.CandidateArray[n++];
    record.Move = move;
    record.GreenHighlight = c.GreenHighlight;
    record.YellowHighlight = c.YellowHighlight;
    record.RedHighlight = c.RedHighlight;
  }
  p.NumberOfCandidates = std::uint8_t(n);
  n = 0;
  for (int i = 0; i < old.NumberOfUnCandidates; ++i) {
    bool dropped = false;
    // A rejected take-back writes nothing and n stays put, so the kept ones stay contiguous.
    if (!ImportedUnMove(old.UnCandidates[i], board, p.UnCandidateArray[n], dropped)) {
      ++fReport.DamagedMoves;
      continue;
    }
    fReport.EnPassantSquaresDropped += dropped;
    ++n;
  }
  p.NumberOfUnCandidates = std::uint8_t(n);
  p.OpeningCode = CutToCharacters(old.OpeningCode, kMaxOpeningCodeLength);
  for (const std::string& line : old.fScriptCommands) {
    if (IsScriptCommand(line)) {
      p.fScriptCommands.push_back(line);
    } else if (!line.empty()) {
      ++fReport.ScriptLinesLeftOut;
    }
  }
  return p;
}

void TLegacyConversion::Merge(const TPositionInformation& imported,
                              const std::vector<std::string>& importedComment,
                              TPositionInformation& w, std::vector<std::string>& workingComment) {
  // A field the store has already set wins. The imported value fills only a field still at its
  // none value.
  if (w.NumericAssessment == kNoNumericAssessment) w.NumericAssessment = imported.NumericAssessment;
  if (w.StaticInformantRate == kNoRate) w.StaticInformantRate = imported.StaticInformantRate;
  if (w.BacksolvedInformantRate == kNoRate)
    w.BacksolvedInformantRate = imported.BacksolvedInformantRate;
  if (w.OpeningCode.empty()) w.OpeningCode = imported.OpeningCode;
  if (w.fScriptCommands.empty()) w.fScriptCommands = imported.fScriptCommands;
  if (w.Certainty == 0) w.Certainty = imported.Certainty;
  // The variation count is the one field that adds both sides rather than picking one.
  w.TotalVariationsInTree = AddVariations(w.TotalVariationsInTree, imported.TotalVariationsInTree);
  for (int i = 0; i < imported.NumberOfCandidates; ++i) {
    const TCandidateRecord& c = imported.CandidateArray[i];
    // A move already present is skipped. A new one past kMaxCandidates is counted as left out.
    if (CandidatesContainMove(c.Move, w.NumberOfCandidates, w.CandidateArray)) continue;
    if (w.NumberOfCandidates >= kMaxCandidates) {
      ++fReport.CandidatesLeftOut;
      continue;
    }
    w.CandidateArray[w.NumberOfCandidates++] = c;
  }
  for (int i = 0; i < imported.NumberOfUnCandidates; ++i) {
    const TUnMove& u = imported.UnCandidateArray[i];
    if (UnCandidatesContainUnMove(u, w.NumberOfUnCandidates, w.UnCandidateArray)) continue;
    if (w.NumberOfUnCandidates >= kMaxCandidates) {
      ++fReport.UnCandidatesLeftOut;
      continue;
    }
    w.UnCandidateArray[w.NumberOfUnCandidates++] = u;
  }
  // A blank working comment is replaced. Otherwise a non-blank imported comment is appended after
  // it.
  if (IsEmptyComment(workingComment)) {
    workingComment = importedComment;
  } else if (!IsEmptyComment(importedComment)) {
    workingComment.insert(workingComment.end(), importedComment.begin(), importedComment.end());
  }
}

bool TLegacyConversion::ConvertPosition(const TBook3& reader, const TLegacyBoard& legacyBoard) {
  // The caller raised PositionsRead before this call, so the first position is "Position 1".
  const std::string ordinal = "Position " + ThousandsSeparated(fReport.PositionsRead);
  ChessBoardType board;
  std::string reason;
  const TBoardCheck check = ConvertLegacyBoard(legacyBoard, board, &reason);
  // The EPD string is added only for a possible board.
  const std::string what =
      check == TBoardCheck::kImpossible ? ordinal : ordinal + " (" + GetEPDString(board) + ")";
  TPositionRecordLegacy old;
  old.Board = legacyBoard;
  std::vector<std::string> importedComment;
  // The record is read before the board check, so a missing or damaged record counts as damaged
  // even when the board is also impossible.
  const TReadResult read = reader.FillInEverything(old, importedComment, reason);
  if (read != TReadResult::kRead) {
    ++fReport.DamagedRecords;
    Problem(what, read == TReadResult::kNotFound ? "its record is missing" : reason);
    return false;
  }
  if (check == TBoardCheck::kImpossible) {
    ++fReport.ImpossibleBoards;
    Problem(what, "an impossible position (" + reason + ")");
    return false;
  }
  if (check == TBoardCheck::kEnPassantDropped) ++fReport.EnPassantSquaresDropped;
  const TPositionInformation imported = ImportedRecord(old, board);

  TPositionInformation working;
  working.Board = board;
  std::vector<std::string> workingComment;
  // A board new to the store starts at the none values that Merge treats as empty, so every
  // imported value is taken.
  if (fBook.BoardExists(board)) {
    fBook.FillInEverything(working, &workingComment);
  } else {
    working.NumericAssessment = kNoNumericAssessment;
    working.StaticInformantRate = working.BacksolvedInformantRate = kNoRate;
    working.Certainty = 0;
    working.TotalVariationsInTree = 0;
  }
  Merge(imported, importedComment, working, workingComment);
  // Returning true tells the caller to count the position in the batch.
  fBook.UpdateEverything(working, &workingComment);
  return true;
}

void TLegacyConversion::ReportPositions(std::int64_t startTicks) {
  const std::int64_t count = fReport.PositionsRead;
  // The +1 ms keeps the first division defined: 1,300 positions after 999 ms give 1300 * 1000 /
  // 1000 = 1300.0 per second.
  const double speed = double(count) * 1000.0 / double(fClock.TicksMs() - startTicks + 1);
  const std::int64_t errors =
      fReport.DamagedRecords + fReport.ImpossibleBoards + fReport.PositionErrors;
  fProgress.Report(count, fReport.PositionsInOldEbook,
                   "Positions: " + ThousandsSeparated(count) +
                       "   Errors: " + ThousandsSeparated(errors) +
                       "   Speed: " + OneDecimal(speed) + " per second");
}

void TLegacyConversion::AddEbookLegacyFormat(const TBook3& reader) {
  fReport.PositionsInOldEbook = reader.NumberOfPositions();
  TLegacyBoard board{};
  // A set without positions still has its names added by Run afterwards.
  if (!reader.GetFirstBoard(board)) {
    fReport.NoPositions = true;
    fPrompts.Message("The older ebook " + FileNameOf(reader.GetFileName()) +
                     " holds no positions. Only its position names are added.");
    return;
  }
  const std::int64_t start = fClock.TicksMs();
  fProgress.Report(0, fReport.PositionsInOldEbook, "Positions: 0");
  TCommittedBatch batch(fBook, fReport.PositionsWritten, fReport.PositionsLost,
                        fReport.CommitProblem);
  batch.Begin();
  try {
    do {
      ++fReport.PositionsRead;
      try {
        // A position that throws is handled below, so the walk can go on after the user agrees.
        if (ConvertPosition(reader, board)) batch.Wrote();
      } catch (const std::exception& e) {
        ++fReport.PositionErrors;
        Problem("Position " + ThousandsSeparated(fReport.PositionsRead), e.what());
        // A statement that failed may have ended the transaction and undone
        // what it held: commit what is left before asking.
        if (!batch.Commit()) break;
        // The store has already shown the text of its own statement errors.
        if (!dynamic_cast<const sql::SqliteError*>(&e)) fPrompts.Information(e.what());
        if (fPrompts.Confirm("There was an error reading a position. Do you want to "
                             "continue?\rAddOldFormatEbook() threw an exception.") ==
            Answer::kCancel) {
          fReport.PositionsCancelled = true;
          break;
        }
        // The commit above closed the old batch, so going on needs a new one.
        batch.Begin();
      }
      // A failing commit ends the walk. Earlier batches stay committed, so only the pending batch
      // is lost.
      if (batch.Full()) {
        if (!batch.Commit()) break;
        batch.Begin();
      }
      // Progress is reported every 13th position read, and once more at the end.
      if (fReport.PositionsRead % kReportEvery == 0) ReportPositions(start);
      // Stop is checked after the batch bookkeeping, so the position just converted is committed
      // by the final Commit.
      if (fProgress.StopRequested()) {
        fReport.PositionsStopped = true;
        break;
      }
    } while (reader.GetBoardAfter(board));
  } catch (...) {
    // What was written before an unexpected exception is committed before it is passed on.
    batch.Commit();
    throw;
  }
  batch.Commit();
  ReportPositions(start);
}

void TLegacyConversion::ImportBookPositionNamesLegacyFormat(const TBook3& reader) {
  // A name block that could not be opened is reported, and the walk below then finds no names.
  if (!reader.NameProblem().empty()) fReport.NameProblem = reader.NameProblem();
  fReport.NamesInOldEbook = reader.NumberOfNames();
  std::string name;
  if (!reader.GetBoardNameAfter(name)) return;
  const std::string total = ThousandsSeparated(fReport.NamesInOldEbook);
  std::string commitProblem;
  TCommittedBatch batch(fBook, fReport.NamesWritten, fReport.NamesLost, commitProblem);
  batch.Begin();
  try {
    do {
      ++fReport.NamesRead;
      // Names are stored as UTF-8, while the raw key bytes are still used to look up the board.
      const std::string shown = Cp1252ToUtf8(name);
      TLegacyBoard legacy{};
      std::string reason;
      const TReadResult read = reader.GetBoardForThisName(name, legacy, reason);
      ChessBoardType board;
      if (read != TReadResult::kRead) {
        ++fReport.NamesSkipped;
        Problem("Name \"" + shown + "\"",
                read == TReadResult::kNotFound ? "its record is missing" : reason);
      } else if (ConvertLegacyBoard(legacy, board, &reason) == TBoardCheck::kImpossible) {
        ++fReport.NamesSkipped;
        Problem("Name \"" + shown + "\"", "an impossible position (" + reason + ")");
      } else {
        fBook.UpdateBoardName(board, shown);
        batch.Wrote();
      }
      if (batch.Full()) {
        if (!batch.Commit()) break;
        batch.Begin();
      }
      fProgress.Report(fReport.NamesRead, fReport.NamesInOldEbook,
                       "Adding named positions: " + shown + "   Processed: " +
                           ThousandsSeparated(fReport.NamesRead) + "   Total: " + total);
      if (fProgress.StopRequested()) {
        fReport.NamesStopped = true;
        break;
      }
    } while (reader.GetBoardNameAfter(name));
  } catch (const std::exception& e) {
    // Only the store fails here (a full disk, a damaged file): going on
    // would fail for every further name.
    fReport.NameProblem = e.what();
  }
  // This runs after a normal end and after a caught store error, so names already written are
  // committed.
  batch.Commit();
  // A commit failure replaces any earlier name problem.
  if (!commitProblem.empty()) fReport.NameProblem = commitProblem;
}

bool TLegacyConversion::Run(const std::string& oldFileName,
                            const std::function<void(TLegacyStep)>& stepStarts) {
  TBook3 reader;
  try {
    // Only EDatabaseProblem becomes a message and a false result; other exceptions reach the
    // caller.
    reader.OpenDatabase(oldFileName);
  } catch (const EDatabaseProblem& e) {
    fPrompts.Message(e.what());
    return false;
  }
  if (stepStarts) stepStarts(TLegacyStep::kPositions);
  AddEbookLegacyFormat(reader);
  if (stepStarts) stepStarts(TLegacyStep::kNames);
  ImportBookPositionNamesLegacyFormat(reader);
  return true;
}

bool CreateEbookForConversion(TBook45& book, const std::string& newFileName) {
  if (!book.CreateDatabase(newFileName)) return false;
  book.OpenDatabase(newFileName);
  TPositionInformation start;
  // Seeds the new ebook with the initial position, one variation and an empty comment.
  start.Board = InitialBoard();
  start.TotalVariationsInTree = 1;
  const std::vector<std::string> noComment;
  book.UpdateEverything(start, &noComment);
  return true;
}

}  // namespace tav::legacy
