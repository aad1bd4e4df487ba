/*
 * Fakes and helpers for ebook window tests. FakeHost reports which other open books hold a board,
 * and TestEngineHost runs an engine from a path while counting starts and stops. ScriptedDialogs
 * and FakePGNWindows answer each dialog from a queue of scripted answers and record what was
 * shown; taking from an empty queue fails the test, and their destructors report leftover answers.
 * ControllerRig ties a TEbookController to these fakes and one book file. The free functions play
 * moves through a controller, read, edit and dump the stored file directly, and build training
 * settings.
 */
#include "ebook_test_support.h"

#include <chrono>
#include <thread>

#include "core/fen.h"
#include "core/notation.h"
#include "core/parser.h"
#include "store/sqlite.h"

namespace tav::test {

// Skips the book whose file name equals ignore, so the asking book is not reported as holding its
// own board.
std::vector<std::string> FakeHost::GetOtherEbooksContainingThisBoard(const ChessBoardType& board,
                                                                     const std::string& ignore) {
  std::vector<std::string> found;
  for (TBook45* b : others)
    if (b->GetFileName() != ignore && b->BoardExists(board)) found.push_back(b->GetFileName());
  return found;
}

namespace {
TEngineClientOptions PatientEngineOptions() {
  TEngineClientOptions options;
  options.SpeakWaitMs = 500;
  options.HandshakeWaitMs = 20000;
  return options;
}
}  // namespace

TestEngineHost::TestEngineHost(std::string enginePath, std::string engineNickname)
    : path(std::move(enginePath)),
      nickname(std::move(engineNickname)),
      engine(prompts, clock, PatientEngineOptions()) {}

// An engine that is already connected is reused without counting a start. Otherwise the attempt is
// counted even when the file is missing or the connection fails.
bool TestEngineHost::StartChessEngine() {
  if (engine.Connected()) return true;
  ++starts;
  // As the main window does: a missing file is not started.
  if (!std::filesystem::is_regular_file(path)) return false;
  if (!engine.Connect(path)) return false;
  engine.SetEngineNickname(nickname);
  return true;
}

void TestEngineHost::StopChessEngine() {
  ++stops;
  engine.Disconnect();
}

// Every scripted answer must have been consumed; a leftover means fewer dialogs were shown than
// the test scripted.
ScriptedDialogs::~ScriptedDialogs() {
  EXPECT_TRUE(assessments.empty()) << "assessment dialog answers left over";
  EXPECT_TRUE(names.empty()) << "name dialog answers left over";
  EXPECT_TRUE(jumps.empty()) << "jump dialog scripts left over";
  EXPECT_TRUE(setups.empty()) << "setup dialog answers left over";
  EXPECT_TRUE(abouts.empty()) << "about dialog answers left over";
  EXPECT_TRUE(ebookNames.empty()) << "ebook name dialog answers left over";
}

FakePGNWindows::~FakePGNWindows() {
  EXPECT_TRUE(importAnswers.empty() && pasteAnswers.empty() && treeAnswers.empty() &&
              lineAnswers.empty())
      << "PGN option window answers left over";
}

void FakePGNWindows::CollectingPrompts::Message(const std::string& text) {
  messages.push_back(text);
}

namespace {
// Takes the next scripted answer. An empty queue records a failure and yields a default value (an
// empty optional, false, or an empty function), which the callers treat as a cancelled dialog.
template <class T>
T Next(std::deque<T>& queue, const char* what) {
  if (queue.empty()) {
    ADD_FAILURE() << "unexpected dialog: " << what;
    return T{};
  }
  T value = std::move(queue.front());
  queue.pop_front();
  return value;
}
}  // namespace

std::optional<int> ScriptedDialogs::EditNumericAssessment(int value) {
  assessmentShown.push_back(value);
  return Next(assessments, "Edit Numeric Assessment");
}

std::optional<std::string> ScriptedDialogs::EditPositionName(const std::string& name) {
  nameShown.push_back(name);
  return Next(names, "Rename Position");
}

// A jump script is a function run on the board list; a missing script cancels the jump.
std::optional<std::string> ScriptedDialogs::JumpToBoard(TJumpToBoard& list) {
  auto script = Next(jumps, "Jump to Board");
  return script ? script(list) : std::nullopt;
}

std::optional<TSetupResult> ScriptedDialogs::SetUpPosition(TBook45&, const ChessBoardType&) {
  return Next(setups, "Setup Position");
}

// Each Report adds to the fake's reports counter. StopRequested turns true once that counter
// reaches stopAfterReports, unless stopAfterReports is negative. The counter is not reset here, so
// it carries over between runs.
void ScriptedDialogs::RunWithProgress(const std::string& caption, const std::string& heading,
                                      const std::function<void(Progress&)>& work) {
  class TScriptedProgress : public Progress {
   public:
    explicit TScriptedProgress(ScriptedDialogs& d) : fDialogs(d) {}
    void Report(std::int64_t, std::int64_t, const std::string&) override { ++fDialogs.reports; }
    bool StopRequested() override {
      return fDialogs.stopAfterReports >= 0 && fDialogs.reports >= fDialogs.stopAfterReports;
    }

   private:
    ScriptedDialogs& fDialogs;
  } progress(*this);
  progressShown.push_back(caption + ", " + heading);
  work(progress);
}

bool ScriptedDialogs::AboutEbook(const TAboutEbook& about) {
  aboutShown.push_back(about);
  return Next(abouts, "About This Book");
}

std::optional<std::string> ScriptedDialogs::AskEbookName(const std::string& caption,
                                                         const std::string& label,
                                                         const std::string& name) {
  ebookNameShown.push_back(caption + "|" + label + "|" + name);
  return Next(ebookNames, caption.c_str());
}

void ScriptedDialogs::ShowPragmas(const std::vector<std::string>& lines,
                                  const std::function<std::string(const std::string&)>& send) {
  pragmaLines = lines;
  for (const std::string& p : pragmasToSend) pragmaAnswers.push_back(send(p));
}

// An answer is a function that may change the options and returns whether the window was
// confirmed; a missing answer counts as a cancel.
bool FakePGNWindows::AskImportOptions(const std::string& fileName,
                                      pgn::TPGNImportOptions& options) {
  importFilesShown.push_back(fileName);
  auto answer = Next(importAnswers, "Import PGN");
  return answer && answer(options);
}

bool FakePGNWindows::AskPasteOptions(pgn::TPGNImportOptions& options) {
  auto answer = Next(pasteAnswers, "Paste PGN");
  return answer && answer(options);
}

bool FakePGNWindows::AskExportTreeOptions(pgn::TPGNExportOptions& options) {
  auto answer = Next(treeAnswers, "Export PGN (tree)");
  return answer && answer(options);
}

bool FakePGNWindows::AskExportLineOptions(pgn::TPGNExportOptions& options) {
  auto answer = Next(lineAnswers, "Export PGN (line)");
  return answer && answer(options);
}

// Polls the job every millisecond until it finishes. When stopAfterGames is positive, it asks for
// a stop once that many games are imported, and only while the job is not already stopping.
void FakePGNWindows::RunProgress(pgn::TPGNImportJob& job) {
  while (!job.Finished()) {
    if (stopAfterGames > 0 && !job.Stopping() && job.LastProgress().GamesImported >= stopAfterGames)
      job.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs the export at once with a progress that ignores reports and never asks to stop.
void FakePGNWindows::RunExport(const std::function<void(Progress&)>& work) {
  class Quiet : public Progress {
   public:
    void Report(std::int64_t, std::int64_t, const std::string&) override {}
    bool StopRequested() override { return false; }
  } progress;
  ++exportsRun;
  work(progress);
}

// The book file is Repertoire.4MD inside the rig's dir, and file is set before the controller is
// made.
ControllerRig::ControllerRig(TEbookWindowSettings s) : settings(std::move(s)) {
  file = (dir / "Repertoire.4MD").string();
  c = std::make_unique<TEbookController>(host, view, dialogs, prompts, clipboard, settings);
}

// Closes a book left open before the controller is destroyed.
ControllerRig::~ControllerRig() {
  if (c && c->BookIsOpen()) c->Close();
}

bool ControllerRig::Open(bool create) {
  return c->OpenDatabase(file, create);
}

// Builds a fresh controller over the same fakes and settings and opens the existing file without
// creating it.
void ControllerRig::Reopen() {
  c->Close();
  c = std::make_unique<TEbookController>(host, view, dialogs, prompts, clipboard, settings);
  ASSERT_TRUE(c->OpenDatabase(file, false));
}

// Each move must add exactly one ply; otherwise the test stops at that move and names it.
void Play(TEbookController& c, const std::vector<std::string>& moves) {
  for (const std::string& m : moves) {
    const int before = c.NumberOfPliesPlayed();
    c.PlayEnteredMove(m);
    ASSERT_EQ(c.NumberOfPliesPlayed(), before + 1) << "move not played: " << m;
  }
}

// A leading "..." is stripped from each row text, so black moves compare like white ones.
std::vector<std::string> RowTexts(const TEbookController& c) {
  std::vector<std::string> texts;
  for (const TCandidateRowData& r : c.Rows()) {
    std::string t = r.MoveNotation;
    if (t.rfind("...", 0) == 0) t.erase(0, 3);
    texts.push_back(t);
  }
  return texts;
}

// Opens a separate read-only book on the file, independent of any controller, and fills in
// everything stored for the board.
TPositionInformation ReadRecord(const std::string& file, const ChessBoardType& board) {
  QuietPrompts quiet;
  TBook45 book(quiet);
  book.OpenDatabaseReadOnly(file);
  TPositionInformation info;
  info.Board = board;
  book.FillInEverything(info);
  return info;
}

// Reads the record for the board, lets edit change it, and writes it back through a separate book
// opened for writing.
void EditRecord(const std::string& file, const ChessBoardType& board,
                const std::function<void(TPositionInformation&)>& edit) {
  QuietPrompts quiet;
  TBook45 book(quiet);
  book.OpenDatabase(file);
  TPositionInformation info;
  info.Board = board;
  book.FillInEverything(info);
  edit(info);
  book.UpdateEverything(info);
}

// Each candidate becomes its coordinate text, then its diacritic as AppendDiacritic writes it,
// then one word for each highlight it carries.
std::vector<std::string> StoredCandidates(const std::string& file, const ChessBoardType& board) {
  const TPositionInformation info = ReadRecord(file, board);
  std::vector<std::string> moves;
  for (int i = 0; i < info.NumberOfCandidates; ++i) {
    const TCandidateRecord& c = info.CandidateArray[i];
    std::string text = CoordinateMove(c.Move);
    AppendDiacritic(text, c.Move.Diacritic);
    if (c.RedHighlight) text += " red";
    if (c.YellowHighlight) text += " yellow";
    if (c.GreenHighlight) text += " green";
    moves.push_back(text);
  }
  return moves;
}

// Returns the board reached from the initial position by the given moves. A refused move fails the
// test, but the later moves are still tried.
ChessBoardType After(const std::vector<std::string>& moves) {
  TChessParser parser;
  for (const std::string& m : moves) EXPECT_TRUE(parser.PlayMove(m)) << m;
  return parser.GetBoard();
}

std::vector<std::string> Dump(const std::string& file) {
  sql::Connection db(file, sql::OpenMode::kReadOnly);
  std::vector<std::string> rows;
  for (const std::string table : {"tMainPosition", "tBoardName"}) {
    std::string columns;
    sql::Statement info = db.Prepare("PRAGMA table_info(" + table + ")");
    while (info.Step()) columns += (columns.empty() ? "quote(" : ", quote(") + info.Text(1) + ")";
    sql::Statement s = db.Prepare("SELECT rowid, " + columns + " FROM " + table + " ORDER BY 2");
    while (s.Step()) {
      std::string row = table;
      for (int i = 0; i < s.ColumnCount(); ++i) row += " | " + s.Text(i);
      rows.push_back(row);
    }
  }
  return rows;
}

// Sets the given mode, fills that mode's settings, and turns off the no-more-candidates,
// training-complete and limit-reached messages.
TTrainingSettings TrainingSettingsFor(std::uint8_t mode, std::uint8_t computerPlays, int n,
                                      int firstTimeCredit, bool hideInformation) {
  TTrainingSettings s;
  s.Mode = mode;
  TTrainingModeSettings& m = s.Current();
  m.ComputerPlays = computerPlays;
  m.HowManyInARowToComplete = n;
  m.FirstTimeCredit = firstTimeCredit;
  m.HideInformation = hideInformation;
  m.ShowNoMoreCandidatesMessage = false;
  m.ShowTrainingCompleteMessage = false;
  s.ShowLimitedReachedMessage = false;
  return s;
}

}  // namespace tav::test
