#pragma once
// Fakes and fixtures shared by the ebook window tests: the main window's
// side, scripted dialogs, a clipboard in memory, a view that counts what it
// was told, and real ebooks in a temporary folder.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../common/support.h"
#include "core/board.h"
#include "core/interfaces.h"
#include "ebook_window/board_names.h"
#include "ebook_window/ebook_commands.h"
#include "ebook_window/ebook_controller.h"
#include "ebook_window/engine_panel_controller.h"
#include "ebook_window/training_controller.h"
#include "store/book45.h"

namespace tav::test {

// The main window: other open ebooks by name, an optional reference ebook.
class FakeHost : public TEbookHost {
 public:
  std::vector<std::string> GetOtherEbooksContainingThisBoard(const ChessBoardType& board,
                                                             const std::string& ignore) override;
  TBook45* Keyline() override { return keyline; }
  std::vector<TBook45*> others;
  TBook45* keyline = nullptr;
};

// The PGN windows: option windows answer from their queues (a function that
// may change the options and returns OK), the progress window presses Stop
// once the import has stored `stopAfterGames` games (0: never), the
// summaries are kept, and the worker's messages are collected.
class FakePGNWindows : public pgn::TPGNImportWindows {
 public:
  ~FakePGNWindows() override;
  bool AskImportOptions(const std::string& fileName, pgn::TPGNImportOptions& options) override;
  bool AskPasteOptions(pgn::TPGNImportOptions& options) override;
  bool AskExportTreeOptions(pgn::TPGNExportOptions& options) override;
  bool AskExportLineOptions(pgn::TPGNExportOptions& options) override;
  void RunProgress(pgn::TPGNImportJob& job) override;
  void ShowSummary(const pgn::TPGNImportSummary& summary) override { summaries.push_back(summary); }
  Prompts& WorkerPrompts() override { return workerPrompts; }
  pgn::TFENNamingPrompt& WorkerNaming() override { return naming; }
  void RunExport(const std::function<void(Progress&)>& work) override;

  using ImportAnswer = std::function<bool(pgn::TPGNImportOptions&)>;
  using ExportAnswer = std::function<bool(pgn::TPGNExportOptions&)>;
  std::deque<ImportAnswer> importAnswers, pasteAnswers;
  std::deque<ExportAnswer> treeAnswers, lineAnswers;
  std::vector<std::string> importFilesShown;
  int stopAfterGames = 0;
  std::vector<pgn::TPGNImportSummary> summaries;
  int exportsRun = 0;

  class CollectingPrompts : public QuietPrompts {
   public:
    void Message(const std::string& text) override;
    std::vector<std::string> messages;
  } workerPrompts;
  class Naming : public pgn::TFENNamingPrompt {
   public:
    bool Ask(const std::string&, const std::string&, const std::string&,
             pgn::TFENNamingOptions&) override {
      ++asked;
      return true;
    }
    int asked = 0;
  } naming;
};

// Dialog answers in order; a dialog nobody scripted fails the test.
class ScriptedDialogs : public TEbookDialogs {
 public:
  ~ScriptedDialogs() override;
  std::optional<int> EditNumericAssessment(int value) override;
  std::optional<std::string> EditPositionName(const std::string& name) override;
  std::optional<std::string> JumpToBoard(TJumpToBoard& list) override;
  std::optional<TSetupResult> SetUpPosition(TBook45& book, const ChessBoardType& board) override;
  // Runs the work at once; it sees a stop request once stopAfterReports
  // reports came (never when negative).
  void RunWithProgress(const std::string& caption, const std::string& heading,
                       const std::function<void(Progress&)>& work) override;
  bool AboutEbook(const TAboutEbook& about) override;
  std::optional<std::string> AskEbookName(const std::string& caption, const std::string& label,
                                          const std::string& name) override;
  void ShowPragmas(const std::vector<std::string>& lines,
                   const std::function<std::string(const std::string&)>& send) override;
  pgn::TPGNImportWindows& PGNWindows() override { return pgn; }

  std::deque<bool> abouts;  // whether "Reset to Default Settings..." is pressed
  std::vector<TAboutEbook> aboutShown;
  std::deque<std::optional<std::string>> ebookNames;
  std::vector<std::string> ebookNameShown;  // "caption|label|name"
  std::vector<std::string> pragmaLines;
  std::vector<std::string> pragmasToSend;
  std::vector<std::string> pragmaAnswers;
  FakePGNWindows pgn;
  std::deque<std::optional<int>> assessments;
  std::deque<std::optional<std::string>> names;
  std::deque<std::function<std::optional<std::string>(TJumpToBoard&)>> jumps;
  std::deque<std::optional<TSetupResult>> setups;
  // What the dialogs were opened with.
  std::vector<int> assessmentShown;
  std::vector<std::string> nameShown;
  std::vector<std::string> progressShown;  // caption, heading of each progress window
  int stopAfterReports = -1;
  int reports = 0;
};

class MemoryClipboard : public Clipboard {
 public:
  std::string Text() override { return text; }
  void SetText(const std::string& t) override { text = t; }
  std::string text;
};

class CountingView : public TEbookView {
 public:
  void CandidatesChanged() override { ++candidatesChanged; }
  void StartCandidateClickTimer() override { ++clickTimerStarts; }
  void Log(const std::string& text) override { logged.push_back(text); }
  int candidatesChanged = 0;
  int clickTimerStarts = 0;
  std::vector<std::string> logged;
};

// A controller on a real ebook in a temporary folder.
struct ControllerRig {
  explicit ControllerRig(TEbookWindowSettings settings = {});
  ~ControllerRig();
  // Opens (creating it first when asked) the ebook of this rig.
  bool Open(bool create = true);
  // Closes the controller (write-back and bookmark) and opens a fresh one
  // on the same file.
  void Reopen();

  TempDir dir;
  std::string file;
  ScriptedPrompts prompts;
  FakeHost host;
  CountingView view;
  ScriptedDialogs dialogs;
  MemoryClipboard clipboard;
  TEbookWindowSettings settings;
  std::unique_ptr<TEbookController> c;
};

// The preferences the ebook commands keep, in memory.
class FakeCommandsHost : public TEbookCommandsHost {
 public:
  pgn::TPGNImportOptions ImportOptions() override { return import; }
  void SetImportOptions(const pgn::TPGNImportOptions& o) override { import = o; }
  pgn::TPGNExportOptions ExportOptions() override { return exportOptions; }
  void SetExportOptions(const pgn::TPGNExportOptions& o) override { exportOptions = o; }
  std::string PGNFolder() override { return pgnFolder; }
  void SetPGNFolder(const std::string& folder) override { pgnFolder = folder; }
  std::string TemporaryFolder() override { return temporaryFolder; }
  FileDialogs& Files() override { return files; }
  void EbookRenamed() override { ++renamed; }

  pgn::TPGNImportOptions import;
  pgn::TPGNExportOptions exportOptions;
  std::string pgnFolder = "/nowhere/";
  std::string temporaryFolder;
  TScriptedDialogs files;
  int renamed = 0;
};

// Plays moves given as text from the current position (typed into the move
// box); each must be legal.
void Play(TEbookController& c, const std::vector<std::string>& moves);
// The candidates' notation in display order (without the "..." for Black).
std::vector<std::string> RowTexts(const TEbookController& c);
// The stored record of a position, read from the file.
TPositionInformation ReadRecord(const std::string& file, const ChessBoardType& board);
// Reads a position's record from the file, lets `edit` change it and writes
// it back (past any window or controller on the file).
void EditRecord(const std::string& file, const ChessBoardType& board,
                const std::function<void(TPositionInformation&)>& edit);
// The stored candidate moves of a position, in stored order, read from the file.
std::vector<std::string> StoredCandidates(const std::string& file, const ChessBoardType& board);
// The board after these moves from the initial position.
ChessBoardType After(const std::vector<std::string>& moves);

// The program's one engine as the main window keeps it: the executable at
// `path` (none when it does not exist), started on request with this nickname.
class TestEngineHost : public TEngineHost {
 public:
  explicit TestEngineHost(std::string path, std::string nickname = "Tester");
  TChessEngineController* ChessEngine() override { return &engine; }
  bool StartChessEngine() override;
  void StopChessEngine() override;

  std::string path;
  std::string nickname;
  int starts = 0;
  int stops = 0;
  ScriptedPrompts prompts;
  SteadyClock clock;
  TChessEngineController engine;
};

// Every row of the position and name tables, each value as an SQL literal
// (so 35 and '35' differ, and NULL shows), read past the store.
std::vector<std::string> Dump(const std::string& file);

// Training settings of one mode without the end-of-line messages.
TTrainingSettings TrainingSettingsFor(std::uint8_t mode, std::uint8_t computerPlays, int n = 1,
                                      int firstTimeCredit = 1, bool hideInformation = true);

// Ticks that move only when the test moves them.
class FakeClock : public Clock {
 public:
  std::int64_t TicksMs() override { return now; }
  void SleepMs(int ms) override { now += ms; }
  std::int64_t now = 100000;
};

class FixedCalendar : public Calendar {
 public:
  std::int64_t Today() override { return today; }
  std::int64_t today = 20000;
};

// Training's dialogs: end-of-line answers in order (continue when none is
// left), a fixed loop choice, and what was shown.
class ScriptedTrainingDialogs : public TTrainingDialogs {
 public:
  std::optional<TTrainingSettings> PreTraining(
      const TTrainingSettings& settings,
      const std::function<TReviewDueSummary(const TTrainingSettings&)>& summary) override {
    shownSummary = summary(settings);
    return preTraining;
  }
  TEndOfLineAnswer NoMoreCandidates() override {
    seen.push_back("no more candidates");
    return Next();
  }
  TEndOfLineAnswer TrainingComplete(const std::string& text) override {
    seen.push_back(text);
    return Next();
  }
  TTrainingLoopChoice Repetition() override {
    seen.push_back("repetition");
    return loopChoice;
  }
  bool ConfirmReset() override { return true; }
  void Results(const TTrainingResults& r) override { results.push_back(r); }

  TEndOfLineAnswer Next() {
    if (answers.empty()) return {};
    TEndOfLineAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<TTrainingSettings> preTraining;
  std::optional<TReviewDueSummary> shownSummary;
  std::deque<TEndOfLineAnswer> answers;
  TTrainingLoopChoice loopChoice = kTrainingLoopChoiceContinueTraining;
  std::vector<std::string> seen;
  std::vector<TTrainingResults> results;
};

}  // namespace tav::test
