// The program with its real ebook windows, headless: one window per ebook
// file whichever way it is opened, a repertoire that is there again after
// the program ended and started anew, and the engine a first start names.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "../../engine_client/engine_test_support.h"
#include "../legacy_set.h"
#include "../shell_support.h"
#include "core/parser.h"
#include "ebook_window/ebook_commands.h"
#include "ebook_window/view/ebook_window.h"
#include "games/tree_writer.h"
#include "games/view/gap_report_window.h"
#include "games/view/move_order_dialog.h"
#include "legacy/view/legacy_windows.h"
#include "shell/view/ebook_windows.h"
#include "shell/view/main_form.h"
#include "shell/view/qt_services.h"
#include "shell/view/preferences_dialog.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

class TNoUrls : public UrlOpener {
 public:
  bool Open(const std::string&) override { return false; }
};

class TQuietWelcomeForm : public TTAVMainForm {
 public:
  using TTAVMainForm::TTAVMainForm;
  bool ShowWelcome() override { return true; }
};

class TEbookWindowsTest : public ::testing::Test {
 protected:
  TEbookWindowsTest() {
    static int argc = 1;
    static char name[] = "shell_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
      setenv("QT_QPA_PLATFORM", "offscreen", 0);  // a screen when one is asked for
      new QApplication(argc, argv);
    }
    fs::create_directories(home.Root() / "program");
    fs::create_directories(Data() + "Game Trees");
    fs::create_directories(Data() + "Ebooks");
    fs::copy_file(fs::path(BinaryDir()) / "src/shell/view/KEYLINE.4MD",
                  Data() + "Game Trees/KEYLINE.4MD");
  }
  std::string Data() { return (home.Home() / "Documents/Tavolin/").string(); }

  TTAVMainForm& Start(std::vector<std::string> files = {}) {
    form.reset();
    preferences = std::make_unique<TProgramPreferencesRecord>();
    TProgramFolders folders = home.Folders();
    folders.ProgramFolder = home.Root() / "program";
    form = std::make_unique<TQuietWelcomeForm>(*preferences, folders, prompts, dialogs, urls,
                                               windows, std::move(files));
    windows.SetMainForm(form.get());
    EXPECT_TRUE(form->Create());
    UseNoWebService(*preferences);
    return *form;
  }

  // The ebook windows on the screen.
  static std::vector<TEbookWindow*> Shown() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<TEbookWindow*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TEbookWindow*>(w); e && e->isVisible()) shown.push_back(e);
    return shown;
  }

  void Play(TEbookWindow& window, const std::vector<std::string>& moves) {
    for (const std::string& move : moves) {
      window.MoveBox()->setText(QString::fromStdString(move));
      emit window.MoveBox()->returnPressed();
    }
  }

  TTestHome home;
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  TNoUrls urls;
  TEbookWindows windows{prompts};
  std::unique_ptr<TProgramPreferencesRecord> preferences;
  std::unique_ptr<TTAVMainForm> form;
};

// The window system appends an application display name to every caption
// it is given; the program sets none, so a caption is its own text only.
TEST_F(TEbookWindowsTest, CaptionsAreExactlyTheirOwnText) {
  const QString name = QCoreApplication::applicationName();
  UseProgramIdentity();
  EXPECT_EQ(QCoreApplication::applicationName(), "tavolin");
  // An unset display name follows the application name.
  QCoreApplication::setApplicationName("probe");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");
  QCoreApplication::setApplicationName(name);

  TTAVMainForm& main = Start();
  main.RunStartupTasks();
  dialogs.Answer(Data() + "Ebooks/t");
  main.Command("New Ebook...")->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  TEbookWindow* window = Shown()[0];
  EXPECT_EQ(window->windowTitle(), "t");
  ASSERT_NE(window->windowHandle(), nullptr);
  EXPECT_EQ(window->windowHandle()->title(), "t");
  EXPECT_EQ(main.windowTitle(), "Tavolin Express");
}

TEST_F(TEbookWindowsTest, OneWindowPerFileAndTheRepertoireComesBack) {
  const std::string file = Data() + "Ebooks/Najdorf.4MD";
  fs::create_directory_symlink(Data() + "Ebooks", home.Root() / "link");
  const std::string linked = (home.Root() / "link/Najdorf.4MD").string();

  TTAVMainForm& first = Start();
  first.RunStartupTasks();
  dialogs.Answer(Data() + "Ebooks/Najdorf");
  first.Command("New Ebook...")->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  TEbookWindow* window = Shown()[0];
  EXPECT_EQ(window->windowTitle(), "Najdorf");
  for (const char* move : {"e4", "c5", "Nf3"}) {
    window->MoveBox()->setText(move);
    emit window->MoveBox()->returnPressed();
  }
  // Open under other names, and handed over by a second start: the same window.
  dialogs.Answer(Data() + "Ebooks/../Ebooks/Najdorf.4MD");
  first.Command("Open Ebook...")->trigger();
  first.Controller().HandOver(linked);
  EXPECT_EQ(Shown(), std::vector<TEbookWindow*>{window});
  EXPECT_EQ(first.Controller().EbookWindows().size(), 1u);
  first.close();
  EXPECT_TRUE(Shown().empty());

  // The session and the command line name the same file: one window, on
  // the line the user left.
  TTAVMainForm& second = Start({linked, file});
  second.RunStartupTasks();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(second.Controller().EbookWindows().size(), 1u);
  TEbookController& c = Shown()[0]->Controller();
  EXPECT_EQ(c.NumberOfPliesPlayed(), 3);
  EXPECT_EQ(c.Line().Notation(3), "Nf3");
  second.close();
}

TEST_F(TEbookWindowsTest, AFirstStartAnalysesWithTheEngineItNamesAndEndsItWithTheProgram) {
  // The program's folder holds the shipped engine, as the build leaves it.
  const fs::path shipped = home.Root() / "program/Engines/corvane/corvane";
  fs::create_directories(shipped.parent_path());
  fs::copy_file(fs::path(BinaryDir()) / "src/shell/view/Engines/corvane/corvane", shipped);
  const std::string stockfish = FindTool("stockfish");

  for (const bool other : {false, true}) {
    TTAVMainForm& form = Start();
    form.RunStartupTasks();
    TProgramPreferencesRecord& p = *preferences;
    EXPECT_EQ(p.ChessEngineWinboardFileName, shipped.string());
    EXPECT_EQ(p.ChessEngineNicknameWinboard, "corvane");
    // Stockfish where the machine has it, else corvane.
    if (stockfish.empty()) {
      EXPECT_EQ(p.ChessEngineUCIFileName, shipped.string());
      EXPECT_EQ(p.ChessEngineNicknameUCI, "corvane");
    } else {
      EXPECT_EQ(fs::canonical(p.ChessEngineUCIFileName), fs::canonical(stockfish));
    }
    if (other) p.ChessEngineKind = prefs::kChessEngineWinboard;

    dialogs.Answer(Data() + "Ebooks/Analysed");
    form.Command("New Ebook...")->trigger();
    ASSERT_EQ(Shown().size(), 1u);
    TEbookWindow* window = Shown()[0];
    window->EnginePanel()->StartButton()->click();
    TChessEngineController* engine = form.Controller().ChessEngine();
    ASSERT_TRUE(engine->Connected());
    ASSERT_TRUE(WaitUntil([&] {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      return window->EnginePanel()->PrincipalBox()->toPlainText().startsWith("1.");
    }));
    if (other) {
      EXPECT_EQ(engine->GetEngineFileName(), shipped.string());
    }
    const pid_t pid = engine->GetEngineProcessId();
    // Closing the program with the engine running leaves no engine behind.
    form.close();
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(NoEngineLeft(pid));
    fs::remove(Data() + "Ebooks/Analysed.4MD");
    fs::remove(home.Folders().PreferencesFile());
  }
}

// Opening a ".2MD" file makes a new ebook window out of it.
TEST_F(TEbookWindowsTest, AnOlderEbookOpenedBecomesANewEbookWindowWithASummary) {
  const std::string old = Data() + "Ebooks/Old.2MD";
  WriteLegacySet(old);
  TTAVMainForm& form = Start();
  form.RunStartupTasks();
  dialogs.Answer(old).Answer(Data() + "Ebooks/Converted");
  prompts.Expect("question",
                 "This ebook is in an older format.\rDo you want to create a new ebook out of "
                 "this older ebook?",
                 Answer::kYes);
  form.Command("Open Ebook...")->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  TEbookWindow* window = Shown()[0];
  EXPECT_EQ(window->windowTitle(), "Converted");
  // The window shows the start as the conversion left it.
  TEbookController& c = window->Controller();
  ASSERT_EQ(c.Rows().size(), 2u);
  EXPECT_EQ(c.Rows()[0].MoveNotation, "e4");
  EXPECT_EQ(c.Rows()[1].MoveNotation, "d4");
  legacy::TLegacySummaryWindow* summary = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<legacy::TLegacySummaryWindow*>(w); s && s->isVisible()) summary = s;
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->Lines(),
            (QStringList{"Positions converted: 4 of 4", "Position names added: 1 of 1"}));
  summary->close();
  form.close();
}

// "Backsolve Now..." in an ebook window works as the program preferences say.
TEST_F(TEbookWindowsTest, BacksolveNowFollowsTheProgramPreferences) {
  TTAVMainForm& form = Start();
  form.RunStartupTasks();
  dialogs.Answer(Data() + "Ebooks/Rated");
  form.Command("New Ebook...")->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  TEbookWindow& window = *Shown()[0];
  TEbookController& c = window.Controller();
  Play(window, {"e4", "e5"});
  c.SetStaticInformantRate(kWhiteBetter);
  c.BackOnePly();

  preferences->WantsRealTimeBackSolving = false;
  preferences->WantsInformantRatesBackSolved = true;
  preferences->WantsNumericAssessmentsBackSolved = false;
  preferences->WantsAccumulationsBackSolved = false;
  preferences->StartSolvingFrom = prefs::kStartBackSolveFromCurrentPosition;
  form.Controller().PreferencesChanged();
  prompts.Expect("information",
                 "Backsolving is finished (rates).\rPositions visited: 2\rPositions changed: "
                 "1\rCycles found: 0");
  window.Command("Backsolve Now...")->trigger();
  EXPECT_EQ(c.BacksolvedRate(), kWhiteBetter);
  EXPECT_EQ(c.Rows()[0].BacksolvedVariations, 1);

  preferences->WantsAccumulationsBackSolved = true;
  preferences->StartSolvingFrom = prefs::kStartBackSolveFromStartingPosition;
  form.Controller().PreferencesChanged();
  prompts.Expect("information",
                 "Backsolving is finished (rates, subtree sizes).\rPositions visited: "
                 "3\rPositions changed: 2\rCycles found: 0");
  window.Command("Backsolve Now...")->trigger();
  c.JumpToStartingPosition();
  ASSERT_EQ(c.Rows().size(), 1u);
  EXPECT_EQ(c.Rows()[0].BacksolvedRate, kWhiteBetter);
  EXPECT_EQ(c.Rows()[0].BacksolvedVariations, 2);
  EXPECT_EQ(c.BacksolvedRate(), kWhiteBetter);
  form.close();
}

// The action of an ebook window's menus with this text, or null.
QAction* MenuAction(TEbookWindow& window, const QString& text) {
  for (QAction* menu : window.menuBar()->actions())
    if (menu->menu())
      for (QAction* a : menu->menu()->actions())
        if (a->text() == text) return a;
  return nullptr;
}

ChessBoardType After(const std::vector<std::string>& moves) {
  TChessParser parser;
  for (const std::string& m : moves) EXPECT_TRUE(parser.PlayMove(m)) << m;
  return parser.GetBoard();
}

// The game tree the preferences name: its statistics beside the candidates
// of every ebook window, its move orders on a window's line, and the gaps
// of a window's repertoire, a row of which takes the window there.
TEST_F(TEbookWindowsTest, TheGameTreeServesTheCandidatesMoveOrdersAndGapsOfEbookWindows) {
  const std::string tree = Data() + "Game Trees/masters.GMT";
  {
    const auto move = [](const ChessBoardType& board, const char* san) {
      TChessParser parser;
      parser.SetBoard(board);
      parser.SetNotation(san);
      EXPECT_TRUE(parser.NotationIsLegal()) << san;
      return parser.GetChessMove();
    };
    const ChessMoveType e4 = move(After({}), "e4"), e5 = move(After({"e4"}), "e5");
    games::TTreeWriter writer;
    writer.CreateDatabase(tree);
    writer.UpdateEverything(After({}), &e4, 1, nullptr, 0, {30, 20, 10, 2011});
    writer.UpdateEverything(After({"e4"}), &e5, 1, nullptr, 0, {1204, 716, 980, 2023});
    writer.UpdateEverything(After({"e4", "e5"}), nullptr, 0, nullptr, 0, {20, 10, 10, 2022});
    writer.Finish();
  }
  TTAVMainForm& form = Start();
  form.RunStartupTasks();
  preferences->ZovuVedadiTreeFileName = tree;
  form.Controller().PreferencesChanged();
  ASSERT_NE(form.Controller().GameTree().Tree(), nullptr);
  dialogs.Answer(Data() + "Ebooks/Open Games");
  form.Command("New Ebook...")->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  TEbookWindow& window = *Shown()[0];
  window.MoveBox()->setText("e4");
  emit window.MoveBox()->returnPressed();
  window.Controller().BackOnePly();
  ASSERT_EQ(window.CandidateList()->Count(), 1);
  const TCandidateListBoxItem& e4 = window.CandidateList()->Items()[0];
  EXPECT_TRUE(e4.RibbonVisible());
  EXPECT_EQ(e4.StatisticsCountsText(), "1,204 / 980 / 716");
  EXPECT_EQ(e4.StatisticsGamesText(), "2,900 games, 2023");

  // The move-order window replays the window's line and, cancelled, changes
  // nothing of it.
  window.Controller().HandleSelectedMove();
  ASSERT_EQ(window.Controller().NumberOfPliesPlayed(), 1);
  QAction* moveOrders = MenuAction(window, "Find Move Orders...");
  ASSERT_NE(moveOrders, nullptr);
  int replayed = -1;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<games::TMoveOrderDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    replayed = dialog->Controller().Line().Plies();
    dialog->reject();
  });
  moveOrders->trigger();
  EXPECT_EQ(replayed, 1);
  EXPECT_EQ(window.Controller().NumberOfPliesPlayed(), 1);

  // The gaps of the White repertoire: 1...e5, 40 games; its row takes the
  // window to the position after 1.e4.
  window.Controller().BackOnePly();
  QAction* gaps = MenuAction(window, "Find Gaps...");
  ASSERT_NE(gaps, nullptr);
  gaps->trigger();
  auto* report = window.findChild<games::TGapReportWindow*>();
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->isVisible());
  ASSERT_TRUE(report->Find());
  ASSERT_EQ(report->GapList()->topLevelItemCount(), 1);
  EXPECT_EQ(report->GapList()->topLevelItem(0)->text(4), "1.e4 e5");
  EXPECT_EQ(window.Controller().NumberOfPliesPlayed(), 0);
  report->JumpToRow(0);
  EXPECT_EQ(window.Controller().NumberOfPliesPlayed(), 1);
  EXPECT_EQ(window.Controller().Line().Notation(1), "e4");
  form.close();
  EXPECT_TRUE(prompts.Done());
}

// "Find Games with this Move Order..." takes the window's line into the
// search window's move order; without game files the user is asked to pick
// some first.
TEST_F(TEbookWindowsTest, FindGamesTakesTheWindowsLineAsTheMoveOrder) {
  TTAVMainForm& form = Start();
  form.RunStartupTasks();
  dialogs.Answer(Data() + "Ebooks/Searched");
  form.Command("New Ebook...")->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  TEbookWindow& window = *Shown()[0];
  Play(window, {"e4", "c5"});
  QAction* find = MenuAction(window, "Find Games with this Move Order...");
  ASSERT_NE(find, nullptr);
  prompts.Expect("question", "No game files are selected.  Select them now?", Answer::kNo);
  find->trigger();
  ASSERT_NE(form.GameSearch(), nullptr);
  const games::TSearchForm& f = form.GameSearch()->Form();
  EXPECT_TRUE(f.MoveOrderSearch);
  EXPECT_EQ(f.MoveOrderMemo(), "1.e4 c5 ");
  form.close();
  EXPECT_TRUE(prompts.Done());
}

// Runs the script on the modal dialog with this caption once it shows; the
// script closes it. Dialogs that show before it (a progress window under
// a question) are left alone.
void WhenDialogShows(const QString& caption, std::function<void(QDialog&)> script) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, caption, script] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || dialog->windowTitle() != caption) return;
    timer->stop();
    timer->deleteLater();
    script(*dialog);
  });
  timer->start(20);
}

// Pictures of the windows for the developer to look at: the whole screen
// when there is one (a window too large for it shows cut off there), else
// the window alone.
void Picture(QWidget& widget, const std::string& name) {
  const char* folder = std::getenv("TAV_SCREENSHOT_DIR");
  if (!folder) return;
  QApplication::processEvents();
  QScreen* screen = widget.screen();
  const QPixmap picture =
      QGuiApplication::platformName() == "offscreen" ? widget.grab() : screen->grabWindow(0);
  const QSize size = screen->size();
  picture.save(QString("%1/%2-%3x%4.png")
                   .arg(folder, QString::fromStdString(name))
                   .arg(size.width())
                   .arg(size.height()));
}

// The value a form row of a dialog shows beside its label.
QString RowValue(QDialog& dialog, const QString& label) {
  for (auto* l : dialog.findChildren<QLabel*>())
    if (l->text() == label && l->buddy())
      if (auto* value = qobject_cast<QLabel*>(l->buddy())) return value->text();
  return {};
}

TEST_F(TEbookWindowsTest, ARenamedEbookShowsItsNewNameAndReopensFromTheSessionReadOnly) {
  TTAVMainForm& first = Start();
  first.RunStartupTasks();
  dialogs.Answer(Data() + "Ebooks/Sicilian");
  first.Command("New Ebook...")->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  TEbookWindow* window = Shown()[0];
  WhenDialogShows("Rename Ebook", [](QDialog& d) {
    d.findChild<QLineEdit*>()->setText("Najdorf  ");
    Picture(d, "rename-ebook");
    d.accept();
  });
  window->Command("Rename Ebook...")->trigger();
  EXPECT_EQ(window->windowTitle(), "Najdorf");
  EXPECT_EQ(first.EbookListBox()->item(0)->text(), "Najdorf");
  EXPECT_TRUE(fs::exists(Data() + "Ebooks/Najdorf.4MD"));
  prompts.Expect("message", ebook_text::kNowReadOnly);
  window->Command("Read Only")->trigger();
  QString readOnly, file;
  WhenDialogShows("About This Book", [&](QDialog& d) {
    Picture(d, "about-ebook");
    readOnly = RowValue(d, "Read Only:");
    file = RowValue(d, "Book Name:");
    d.accept();
  });
  window->Command("About This Ebook...")->trigger();
  EXPECT_EQ(readOnly, "YES");
  EXPECT_EQ(file.toStdString(), Data() + "Ebooks/Najdorf.4MD");
  first.close();

  // The next session opens the renamed file, still read-only.
  TTAVMainForm& second = Start();
  second.RunStartupTasks();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0]->GetFileName(), Data() + "Ebooks/Najdorf.4MD");
  EXPECT_TRUE(Shown()[0]->Controller().BookOpenedReadOnly());
  second.close();
}

TEST_F(TEbookWindowsTest, AnImportThroughTheWindowStopsBetweenGamesAndShowsItsSummary) {
  const int total = 20000;
  std::string games;
  for (int i = 0; i < total; ++i)
    games += "[Event \"G" + std::to_string(i) + "\"]\n\n1. e4 e5 2. Nf3 Nc6 3. a3 *\n\n";
  // A puzzle first: the naming window is asked from the worker thread.
  WriteFile(Data() + "games.pgn",
            "[White \"Tal\"]\n[FEN \"k7/8/8/8/8/8/8/K7 w - -\"]\n\n1. Kb1 *\n\n" + games);
  TTAVMainForm& form = Start();
  form.RunStartupTasks();
  dialogs.Answer(Data() + "Ebooks/Games");
  form.Command("New Ebook...")->trigger();
  TEbookWindow* window = Shown().at(0);
  dialogs.Answer(Data() + "games.pgn");
  bool named = false, stopped = false;
  int imported = -1;
  QString message;
  // Whenever the import ends, its summary closes the command.
  WhenDialogShows("PGN Import Summary", [&](QDialog& summary) {
    Picture(summary, "import-summary");
    for (auto* l : summary.findChildren<QLabel*>())
      if (l->text().startsWith("The import")) message = l->text();
    imported = RowValue(summary, "Games Imported:").toInt();
    EXPECT_EQ(RowValue(summary, "Left Out:"), "");
    summary.accept();
  });
  WhenDialogShows("Import PGN", [&](QDialog& options) {
    Picture(options, "import-options");
    WhenDialogShows("Name Imported Positions", [&](QDialog& naming) {
      named = true;
      Picture(naming, "import-naming");
      // Stop once the progress window is back on top and has counted games.
      WhenDialogShows("Importing PGN", [&](QDialog& progress) {
        auto* timer = new QTimer(&progress);
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
          auto* stop = progress.findChild<QPushButton*>();
          if (RowValue(progress, "Games imported:").remove(',').toInt() < 1) return;
          Picture(progress, "import-progress");
          stop->click();
          stopped = true;
          timer->stop();
        });
        timer->start(50);
      });
      naming.accept();
    });
    options.accept();
  });
  window->Command("Import Games...")->trigger();
  EXPECT_TRUE(named);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(message, "The import was interrupted.");
  // Stopped between games, well before the end.
  EXPECT_GT(imported, 0);
  EXPECT_LT(imported, total);
  EXPECT_TRUE(fs::exists(Data() + "games.pgn"));
  // The window shows what was imported: 1. e4 from the starting position.
  EXPECT_EQ(window->Controller().Rows().size(), 1u);
  EXPECT_GE(window->Store().NumberOfPositions(), 7);
  form.close();
}

TEST_F(TEbookWindowsTest, PreferencesCancelRestoresTheBoardsAndOkAppliesEverywhere) {
  TTAVMainForm& form = Start();
  form.RunStartupTasks();
  dialogs.Answer(Data() + "Ebooks/Board");
  form.Command("New Ebook...")->trigger();
  const TProgramPreferencesRecord before = *preferences;
  const TDiagram2DPreferences library = form.PieceLibrary().GetPreferences();
  WhenDialogShows("Preferences", [&](QDialog& d) {
    auto& dialog = static_cast<TPreferencesDialog&>(d);
    // The dialog fits a small screen of 800 x 600 with room for a title bar.
    EXPECT_LE(dialog.sizeHint().width(), 800);
    EXPECT_LE(dialog.sizeHint().height(), 570);
    for (int tab = 0; tab < dialog.Tabs()->count(); ++tab) {
      dialog.Tabs()->setCurrentIndex(tab);
      Picture(dialog, "preferences-" + dialog.Tabs()->tabText(tab).toLower().toStdString());
    }
    // Several piece sets and presets, live on the shared library.
    dialog.PieceSetBox()->setCurrentIndex(4);
    for (auto* b : dialog.findChildren<QPushButton*>())
      if (b->text() == "Blue Genius") b->click();
    EXPECT_NE(form.PieceLibrary().GetPreferences(), library);
    dialog.LetterBox(0)->setText("X");
    dialog.CommentSizeBox()->setValue(70);
    dialog.reject();
  });
  form.Command("Preferences...")->trigger();
  EXPECT_EQ(form.PieceLibrary().GetPreferences(), library);
  EXPECT_EQ(*preferences, before);

  WhenDialogShows("Preferences", [&](QDialog& d) {
    auto& dialog = static_cast<TPreferencesDialog&>(d);
    dialog.SpeedSlider()->setValue(11);
    dialog.CommentSizeBox()->setValue(70);
    dialog.accept();
  });
  form.Command("Preferences...")->trigger();
  EXPECT_EQ(preferences->Diagram2DPreferences.AnimationSpeed, 0u);
  EXPECT_EQ(form.PieceLibrary().GetAnimationSpeed(), 0u);
  EXPECT_EQ(preferences->CommentFont.Size, 70);
  EXPECT_EQ(Shown().at(0)->CommentEditor()->font().pixelSize(), 70);
  form.close();
}

}  // namespace
}  // namespace tav::test
