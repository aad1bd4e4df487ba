#pragma once
// A headless ebook window on a real ebook in a temporary folder, with
// scripted prompts and dialogs, and the gestures a user makes on it.
#include <QPointer>
#include <QString>
#include <memory>
#include <string>

#include "../../board/view/qt_test_environment.h"
#include "../ebook_test_support.h"
#include "ebook_window/view/ebook_window.h"

namespace tav::test {

class FakeWindowHost : public TEbookWindowHost {
 public:
  std::vector<std::string> GetOtherEbooksContainingThisBoard(const ChessBoardType& board,
                                                             const std::string& ignore) override {
    return others.GetOtherEbooksContainingThisBoard(board, ignore);
  }
  TBook45* Keyline() override { return others.keyline; }
  void MakeMeTheFocusedEbookWindow(TEbookWindow* w) override { focused = w; }
  void DropMeAsTheFocusedEbookWindow(TEbookWindow* w) override {
    if (focused == w) focused = nullptr;
  }
  void RemoveEbookWindowFromListByWindow(TEbookWindow* w) override { removed.push_back(w); }
  TChessEngineController* ChessEngine() override {
    return engine ? engine->ChessEngine() : nullptr;
  }
  bool StartChessEngine() override { return engine && engine->StartChessEngine(); }
  void StopChessEngine() override {
    if (engine) engine->StopChessEngine();
  }
  bool Debugging() override { return debugging; }
  // TEbookCommandsHost
  pgn::TPGNImportOptions ImportOptions() override { return commands.ImportOptions(); }
  void SetImportOptions(const pgn::TPGNImportOptions& o) override { commands.SetImportOptions(o); }
  pgn::TPGNExportOptions ExportOptions() override { return commands.ExportOptions(); }
  void SetExportOptions(const pgn::TPGNExportOptions& o) override { commands.SetExportOptions(o); }
  std::string PGNFolder() override { return commands.PGNFolder(); }
  void SetPGNFolder(const std::string& folder) override { commands.SetPGNFolder(folder); }
  std::string TemporaryFolder() override { return commands.TemporaryFolder(); }
  FileDialogs& Files() override { return commands.Files(); }
  void EbookRenamed() override { commands.EbookRenamed(); }

  FakeCommandsHost commands;
  bool debugging = false;
  FakeHost others;
  // The program's engine, when the test has one.
  TEngineHost* engine = nullptr;
  TEbookWindow* focused = nullptr;
  std::vector<TEbookWindow*> removed;
};

struct WindowRig {
  explicit WindowRig(TEbookWindowSettings settings = {});
  ~WindowRig();
  // Creates the window and opens the rig's ebook (creating it when asked).
  bool Open(bool create = true);
  // Closes the window (and waits until it is gone).
  void Close();
  void Reopen();

  TEbookController& C() { return w->Controller(); }
  // A drag on the board from one square to another.
  void Drag(int from, int to);
  void Click(int square);
  // Types into the "Move" box and presses Enter.
  void Type(const std::string& text);
  // Runs a menu command by its text.
  void Menu(const QString& text);
  void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Clicks the row of the candidate list, and lets the click timer run.
  void ClickRow(int row);
  // The candidate rows as the list shows them (figurines as drawn).
  std::vector<QString> Rows() const;

  TempDir dir;
  std::string file;
  ScriptedPrompts prompts;
  ScriptedDialogs dialogs;
  MemoryClipboard clipboard;
  FakeWindowHost host;
  TEbookWindowSettings settings;
  QPointer<TEbookWindow> w;
};

}  // namespace tav::test
