/*
 * Builds the program's main window and ties it to the main controller. The menus and the start
 * buttons call the controller or the online commands, and the controller reports back through the
 * TMainWindowView methods at the end, such as EbookListChanged and SetBusy. GameSearch makes the
 * game list, the search windows and the search controller together on first need, and GameWindow
 * makes the game window; TGameWindowLink gives that window the list, the shared preferences and
 * the controller's engine. Create runs before the window shows and RunStartupTasks after it.
 * closeEvent writes placements into the preferences and removes the game window before the
 * controller shuts down.
 */
#include "shell/view/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <type_traits>

#include "core/errors.h"
#include "ebook_window/view/window_placement.h"
#include "games/index_files.h"
#include "games/view/game_list_window.h"
#include "games/view/game_search_windows.h"
#include "games/view/game_window.h"
#include "shell/program_info.h"
#include "shell/view/ebook_windows.h"
#include "shell/view/online_commands.h"
#include "shell/view/preferences_dialog.h"
#include "shell/view/qt_services.h"
#include "shell/view/small_windows.h"

namespace tav {

namespace {

// The item data role that holds each row's folder text, next to the name in Qt::DisplayRole; it is
// one above Qt::UserRole, the first role Qt leaves to programs.
constexpr int kFolderRole = Qt::UserRole + 1;

// Each open ebook as a row: a small badge, its name, and its folder in grey.
class TEbookRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Two text lines plus 16 pixels: paint uses 6 pixels of margin at the top and 6 at the bottom,
  // which leaves 4 between the lines. A 17-pixel font height gives a row of 50. The width of 200
  // is only a hint, and with uniform item sizes the list applies this size to every row.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const int line = option.fontMetrics.height();
    return QSize(200, 2 * line + 16);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The style draws the row's background, hover and selection with the text and icon cleared, so
    // the only content is what the code below draws.
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    o.text.clear();
    o.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
    p->save();
    // The content sits 10 pixels in from the sides and 6 from the top and bottom. The badge is a
    // square as tall as that area, drawn from an icon pixmap of twice that size scaled into the
    // square.
    const QRect r = option.rect.adjusted(10, 6, -10, -6);
    const int badge = r.height();
    p->drawPixmap(QRect(r.left(), r.top(), badge, badge), ProgramIcon(badge * 2));
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    QFont name = option.font;
    name.setBold(true);
    p->setFont(name);
    p->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The text starts 10 pixels right of the badge. The bold name fills the top half and the
    // folder the bottom half: with a text height of 38, each half is 19 pixels.
    const QRect text = r.adjusted(badge + 10, 0, 0, 0);
    p->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(Qt::DisplayRole).toString());
    p->setFont(option.font);
    QColor grey = pal.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
    p->setPen(grey);
    // Middle elision keeps both the start and the end of a long folder path visible within the
    // text width.
    const QString folder =
        QFontMetrics(option.font)
            .elidedText(index.data(kFolderRole).toString(), Qt::ElideMiddle, text.width());
    p->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                folder);
    // Undoes the font and pen changes, so the painter goes on with the state it had before this
    // row.
    p->restore();
  }
};

// The list says what to do while it is empty.
class TEbookList : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  // The normal list paints first, and the hint is added only when there are no rows. The hint is
  // drawn on the viewport because the list paints its items there.
  void paintEvent(QPaintEvent* e) override {
    QListWidget::paintEvent(e);
    if (count() > 0) return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(viewport()->rect().adjusted(16, 8, -16, -8), Qt::AlignCenter | Qt::TextWordWrap,
               "No ebooks are open.\nCreate a new ebook or open one to begin.");
  }
};

// The rules match object names that BuildContent gives to the buttons, labels and list. Renaming
// either side drops that look without any error.
const char* const kStyleSheet = R"(
QPushButton#primary {
  background: #8b5a2b; color: white; border: 1px solid #6f4620; border-radius: 6px;
  padding: 7px 16px; font-weight: bold;
}
QPushButton#primary:hover { background: #9c6733; }
QPushButton#primary:pressed { background: #6f4620; }
QPushButton#secondary {
  background: white; color: #3b2a1a; border: 1px solid #c9b79f; border-radius: 6px;
  padding: 7px 16px;
}
QPushButton#secondary:hover { background: #f6efe6; }
QListWidget#EbookListBox {
  background: white; border: 1px solid #d8cfc4; border-radius: 8px; padding: 4px;
}
QListWidget#EbookListBox::item { border-radius: 6px; margin: 1px 0px; }
QListWidget#EbookListBox::item:hover { background: #f3ebe1; }
QListWidget#EbookListBox::item:selected { background: #8b5a2b; color: white; }
QLabel#subtitle { color: #7a6a5a; }
QLabel#section { color: #5a4a3a; font-weight: bold; }
)";

}  // namespace

// The main window as the game window sees it: the game list, the
// preferences it keeps and the program's engine.
class TGameWindowLink : public games::TGameWindowHost, public TEngineHost {
 public:
  // Keeps references only. The form owns this link in fGameWindowLink, and the preferences and
  // controller must outlive it.
  explicit TGameWindowLink(TTAVMainForm& form, TProgramPreferencesRecord& preferences,
                           TMainController& controller)
      : fForm(form), fPreferences(preferences), fController(controller) {}

  // Returns the highlighted game as its file name and record number. It returns none when the list
  // window has not been made, when no row is highlighted, or when the record's file number is
  // outside the controller's game file list.
  std::optional<games::TGameLocation> HighlightedGame() override {
    games::TGameListWindow* list = ListWindow();
    const int row = list ? list->HighlightedRow() : -1;
    if (row < 0) return std::nullopt;
    const games::TGameListRecord record = fForm.GameListRecord(row);
    const games::TGameFilesList& files = fController.GameFiles();
    if (record.GameFileNumber < 0 || record.GameFileNumber >= files.GetNumberOfFiles())
      return std::nullopt;
    return games::TGameLocation{files.GetGameFileNameFromItem(record.GameFileNumber),
                                record.RecordNumber};
  }
  // False also when the list window was never made.
  bool HighlightNextGame() override {
    games::TGameListWindow* list = ListWindow();
    return list && list->HighlightNextRow();
  }
  // Writes the game window's options back into the preferences, narrowing the enums to uint8_t.
  // Options does the reverse, and the two must name the same fields, or a changed option is lost
  // or never restored.
  void OptionsChanged(const games::TGameWindowOptions& o) override {
    auto& p = fPreferences;
    p.NumberOfSecondsToAnimate = o.NumberOfSecondsToAnimate;
    p.AfterAnimatingGame = std::uint8_t(o.AfterAnimatingGame);
    const pgn::TPGNExportOptions& e = o.Export;
    p.PGNExportFileName = e.PGNExportFileName;
    p.PGNExportAppendOrErase = std::uint8_t(e.PGNExportAppendOrErase);
    p.PGNExportExportComments = e.PGNExportExportComments;
    p.PGNExportEvent = e.PGNExportEvent;
    p.PGNExportSite = e.PGNExportSite;
    p.PGNExportWhite = e.PGNExportWhite;
    p.PGNExportBlack = e.PGNExportBlack;
    p.PGNExportECO = e.PGNExportECO;
    p.PGNExportDateYear = e.PGNExportDateYear;
    p.PGNExportDateMonth = e.PGNExportDateMonth;
    p.PGNExportDateDay = e.PGNExportDateDay;
    p.PGNExportRound = e.PGNExportRound;
    p.PGNExportGameResult = std::uint8_t(e.PGNExportGameResult);
  }
  // Any exception from the index check counts as an invalid index, so callers only ever see true
  // or false.
  bool HasValidIndex(const std::filesystem::path& pgnFile) override {
    try {
      return games::PGNIndexFileIsOkay(pgnFile, games::DefaultIndexCacheFolder());
    } catch (const std::exception&) {
      return false;
    }
  }
  TBook45* Keyline() override { return fController.Keyline(); }

  // TEngineHost
  TChessEngineController* ChessEngine() override { return fController.ChessEngine(); }
  bool StartChessEngine() override { return fController.StartChessEngine(); }
  void StopChessEngine() override { fController.StopChessEngine(); }

  // The options the game window starts with, read from the preferences; this mirrors
  // OptionsChanged field by field.
  games::TGameWindowOptions Options() const {
    const auto& p = fPreferences;
    games::TGameWindowOptions o;
    o.NumberOfSecondsToAnimate = p.NumberOfSecondsToAnimate;
    o.AfterAnimatingGame = p.AfterAnimatingGame;
    pgn::TPGNExportOptions& e = o.Export;
    e.PGNExportFileName = p.PGNExportFileName;
    e.PGNExportAppendOrErase = p.PGNExportAppendOrErase;
    e.PGNExportExportComments = p.PGNExportExportComments;
    e.PGNExportEvent = p.PGNExportEvent;
    e.PGNExportSite = p.PGNExportSite;
    e.PGNExportWhite = p.PGNExportWhite;
    e.PGNExportBlack = p.PGNExportBlack;
    e.PGNExportECO = p.PGNExportECO;
    e.PGNExportDateYear = p.PGNExportDateYear;
    e.PGNExportDateMonth = p.PGNExportDateMonth;
    e.PGNExportDateDay = p.PGNExportDateDay;
    e.PGNExportRound = p.PGNExportRound;
    e.PGNExportGameResult = p.PGNExportGameResult;
    return o;
  }

 private:
  games::TGameListWindow* ListWindow() { return fForm.GameListWindow(); }

  TTAVMainForm& fForm;
  TProgramPreferencesRecord& fPreferences;
  TMainController& fController;
};

TTAVMainForm::TTAVMainForm(TProgramPreferencesRecord& preferences, const TProgramFolders& folders,
                           Prompts& prompts, FileDialogs& dialogs, UrlOpener& urls,
                           TEbookWindowFactory& factory, std::vector<std::string> commandLineFiles)
    : fPreferences(preferences),
      fPrompts(prompts),
      fDialogs(dialogs),
      fUrls(urls),
      fCommandLineFiles(std::move(commandLineFiles)),
      fController(preferences, folders, prompts, dialogs, *this, factory),
      fOnline(std::make_unique<TOnlineCommands>(*this, fController, *this, preferences, folders,
                                                prompts, dialogs, urls)) {
  setWindowTitle(kProgramTitle);
  setWindowIcon(QIcon(ProgramIcon(256)));
  setStyleSheet(kStyleSheet);
  BuildMenus();
  setCentralWidget(BuildContent());
  // A progress bar with the range 0..0 is drawn by Qt as an indeterminate busy indicator; it stays
  // hidden until SetBusy shows it.
  fBusy = new QProgressBar;
  fBusy->setRange(0, 0);
  fBusy->setMaximumWidth(120);
  fBusy->setMaximumHeight(12);
  fBusy->setTextVisible(false);
  fBusy->hide();
  statusBar()->addPermanentWidget(fBusy);
  statusBar()->setSizeGripEnabled(true);
  // The controller's hook for older ebooks goes to the conversion that opens the new ebook in a
  // window.
  fController.Hooks().ConvertLegacyEbook = ConvertLegacyEbookInWindow;
  // The placement helper that RestorePlacement and StorePlacement go through.
  fPlacement = new TWindowPlacement(this);
}

TTAVMainForm::~TTAVMainForm() = default;

// Quiet mode stops this form's welcome, debug and preferences dialogs, and the online commands
// receive the same setting.
void TTAVMainForm::SetQuiet(bool quiet) {
  fQuiet = quiet;
  fOnline->SetQuiet(quiet);
}

// Finds a menu action by its text with the & markers removed, so "E&xit" matches "Exit". It
// returns the first match if two actions share a text, and nullptr when none match.
QAction* TTAVMainForm::Command(const QString& text) const {
  for (QAction* a : fCommands)
    if (a->text().remove('&') == text) return a;
  return nullptr;
}

void TTAVMainForm::BuildMenus() {
  // Commands of parts of the program that are not here yet stay visible and
  // disabled.
  auto add = [this](QMenu* menu, const QString& text, auto slot, QKeySequence key = {}) {
    QAction* a = menu->addAction(text);
    if (!key.isEmpty()) a->setShortcut(key);
    // Decided at compile time, because a nullptr slot cannot be passed to connect. Every action,
    // enabled or not, goes into fCommands for Command to search.
    if constexpr (std::is_same_v<decltype(slot), std::nullptr_t>)
      a->setEnabled(false);
    else
      connect(a, &QAction::triggered, this, slot);
    fCommands << a;
    return a;
  };
  QMenu* file = menuBar()->addMenu("&File");
  add(
      file, "&New Ebook...", [this] { fController.AskToCreateNewEbook(); }, QKeySequence::New);
  add(
      file, "&Open Ebook...", [this] { fController.AskToOpenEbook(); }, QKeySequence::Open);
  file->addSeparator();
  add(file, "&Preferences...", [this] { fController.EditPreferences(); });
  add(file, "&Reset Preferences to Defaults...",
      [this] { fController.ResetPreferencesToDefaults(); });
  file->addSeparator();
  // Ctrl+Q opens the ICC setup here, not Exit.
  add(
      file, "&ICC setup...", [this] { fOnline->AskToRunICCWizard(); }, QKeySequence("Ctrl+Q"));
  add(file, "&Lichess setup...", [this] { fOnline->AskToConfigureLichess(); });
  add(file, "&Dropbox...", [this] { fOnline->ShowCloudStorage(""); });
  file->addSeparator();
  add(file, "E&xit", [this] { close(); });

  QMenu* games = menuBar()->addMenu("&Games");
  add(games, "Show Game Window", [this] { GameWindow().ShowWindow(); });
  add(games, "Select Game...", [this] { ShowGameList(); });
  // GameSearch returns nullptr when the game list cannot be made in the temporary folder; the user
  // has already seen a message, and the command then does nothing.
  add(games, "Search for Games...", [this] {
    if (games::TGameSearchController* search = GameSearch()) search->AskToSearchForGames();
  });
  add(games, "Select Game Files...", [this] {
    if (GameSearch()) fGameWindows->ShowGameFilesWindow();
  });
  games->addSeparator();
  add(games, "Set Watched Game Files...", [this] { fOnline->AskToSetWatchedGameFiles(); });
  add(games, "Check Watched Game Files", [this] { fOnline->CheckWatchedPGNFiles(); });
  games->addSeparator();
  add(
      games, "Load last lichess game...", [this] { fOnline->AskToLoadLastLichessGame(); },
      QKeySequence("Ctrl+Shift+L"));

  QMenu* help = menuBar()->addMenu("&Help");
  add(help, "Online Help", [this] { fUrls.Open(kHelpPageUrl); });
  add(help, "Welcome...", [this] { ShowWelcome(); });
  help->addSeparator();
  add(help, "&About Tavolin...", [this] { ShowAbout(); });
}

QWidget* TTAVMainForm::BuildContent() {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(18, 14, 18, 8);
  layout->setSpacing(10);

  auto* icon = new QLabel;
  icon->setPixmap(ProgramIcon(44));
  auto* title = new QLabel(kProgramTitle);
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.45);
  titleFont.setBold(true);
  title->setFont(titleFont);
  auto* subtitle = new QLabel(QString("Opening repertoire trainer  ·  Build ") + kBuildNumber);
  subtitle->setObjectName("subtitle");
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  titles->addWidget(title);
  titles->addWidget(subtitle);
  auto* header = new QHBoxLayout;
  header->addWidget(icon);
  header->addSpacing(6);
  header->addLayout(titles, 1);
  layout->addLayout(header);

  auto* create = new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), "Create New Ebook");
  create->setObjectName("primary");
  connect(create, &QPushButton::clicked, this, [this] { fController.AskToCreateNewEbook(); });
  auto* open = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), "Open Ebook");
  open->setObjectName("secondary");
  connect(open, &QPushButton::clicked, this, [this] { fController.AskToOpenEbook(); });
  // The button stays hidden until RevealDebugControls shows it.
  fLegacyGroupButton = new QPushButton("Open a group of legacy ebooks...");
  fLegacyGroupButton->setObjectName("secondary");
  connect(fLegacyGroupButton, &QPushButton::clicked, this,
          [this] { fController.AskToConvertLegacyEbooks(); });
  fLegacyGroupButton->hide();
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addWidget(create);
  buttons->addWidget(open);
  buttons->addWidget(fLegacyGroupButton);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  auto* section = new QLabel("Open Ebooks");
  section->setObjectName("section");
  layout->addWidget(section);
  fEbookListBox = new TEbookList;
  fEbookListBox->setObjectName("EbookListBox");
  fEbookListBox->setItemDelegate(new TEbookRowDelegate(fEbookListBox));
  fEbookListBox->setUniformItemSizes(true);
  // Double-click and activation both open the ebook at that row. The row number matches the
  // controller's EbookWindows order, because EbookListChanged fills the list in that order.
  connect(fEbookListBox, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { fController.ShowEbookAt(fEbookListBox->row(item)); });
  connect(fEbookListBox, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { fController.ShowEbookAt(fEbookListBox->row(item)); });
  section->setBuddy(fEbookListBox);
  layout->addWidget(fEbookListBox, 1);
  return content;
}

// The first successful call builds the game list in the temporary folder, then the windows and the
// search controller, which both refer to it. If the list cannot be made, the user sees the message
// and gets nullptr, and the next call tries again. The commands set below open the game window
// through GameWindow, which makes it if needed.
games::TGameSearchController* TTAVMainForm::GameSearch() {
  if (fGameSearch) return fGameSearch.get();
  const TProgramFolders& folders = fController.Folders();
  try {
    fGameList = std::make_unique<games::TGameList>(folders.TemporaryFolder);
  } catch (const EFileProblem& e) {
    fPrompts.Message(e.what());
    return nullptr;
  }
  fGameWindows = std::make_unique<games::TQtGameSearchWindows>(
      this, fController.GameFiles(), *fGameList, fPrompts, fDialogs, fPreferences.PGNFolder,
      fPreferences.PGNExportFileName);
  fGameSearch = std::make_unique<games::TGameSearchController>(
      fPrompts, fClock, fController.GameFiles(), *fGameList, *fGameWindows,
      games::DefaultIndexCacheFolder());
  fGameWindows->SetSearchCommand([this] { fGameSearch->AskToSearchForGames(); });
  fGameWindows->SetFirstGameCommand([this](const std::string& pgnFile) {
    games::TGameWindow& window = GameWindow();
    window.ShowWindow();
    window.Controller().ImportPGNGame(pgnFile);
  });
  fGameWindows->GameListWindow().SetLoadGameCommand([this] {
    games::TGameWindow& window = GameWindow();
    window.Controller().LoadGame();
  });
  return fGameSearch.get();
}

// Null until GameSearch has succeeded once.
games::TGameListWindow* TTAVMainForm::GameListWindow() {
  return fGameWindows ? &fGameWindows->GameListWindow() : nullptr;
}

// Reads fGameList without a check. The only caller, HighlightedGame, gets here only after the list
// window has a highlighted row, and the list window exists only once GameSearch has made the list.
games::TGameListRecord TTAVMainForm::GameListRecord(int row) const {
  return fGameList->Record(row);
}

void TTAVMainForm::ShowGameList() {
  if (GameSearch()) fGameWindows->ShowGameList(false);
}

// Made on the first call, with the link serving as both its host and its engine host. The list
// commands repeat the Games menu's search, select and game-files entries, and the geometry comes
// from the preferences.
games::TGameWindow& TTAVMainForm::GameWindow() {
  if (fGameWindow) return *fGameWindow;
  fGameWindowLink = std::make_unique<TGameWindowLink>(*this, fPreferences, fController);
  fGameWindow = std::make_unique<games::TGameWindow>(
      *fGameWindowLink, *fGameWindowLink, fPieceLibrary, fPrompts, fDialogs,
      fController.Folders().TemporaryFolder, EbookWindowSettingsFrom(fPreferences),
      fGameWindowLink->Options());
  fGameWindow->SetListCommands({[this] {
                                  if (games::TGameSearchController* search = GameSearch())
                                    search->AskToSearchForGames();
                                },
                                [this] { ShowGameList(); },
                                [this] {
                                  if (GameSearch()) fGameWindows->ShowGameFilesWindow();
                                }});
  const auto& p = fPreferences;
  fGameWindow->ApplyGeometry({p.GameWindowState, p.GameWindowLeft, p.GameWindowTop,
                              p.GameWindowWidth, p.GameWindowHeight, p.GameWindowLeftPanelWidth,
                              p.GameWindowEnginePanelHeight, p.GameWindowEngineRightPanelWidth,
                              p.GameWindowCommandsPanelHeight, p.GameWindowHeaderMemoHeight,
                              p.GameWindowPastMovesPanelHeight, p.GameWindowCandidatePanelHeight});
  return *fGameWindow;
}

// False when the game window was never made; this does not create it.
bool TTAVMainForm::GameIsLoaded() const {
  return fGameWindow && fGameWindow->Controller().GameIsLoaded();
}

// False when the game window was never made; this does not create it.
bool TTAVMainForm::GameHasThisMove(int ply, const ChessMoveType& move) const {
  return fGameWindow && fGameWindow->Controller().GameHasThisMove(ply, move);
}

void TTAVMainForm::StoreGameWindowPlacement() {
  if (!fGameWindow) return;
  const games::TGameWindowGeometry g = fGameWindow->Geometry();
  auto& p = fPreferences;
  // Only state 2 is stored as maximized; every other state, minimized included, is stored as
  // normal.
  p.GameWindowState = g.State == 2 ? prefs::kWindowStateMaximized : prefs::kWindowStateNormal;
  p.GameWindowLeft = g.Left;
  p.GameWindowTop = g.Top;
  p.GameWindowWidth = g.Width;
  p.GameWindowHeight = g.Height;
  p.GameWindowLeftPanelWidth = g.LeftPanelWidth;
  p.GameWindowEnginePanelHeight = g.EnginePanelHeight;
  p.GameWindowEngineRightPanelWidth = g.EngineRightPanelWidth;
  p.GameWindowCommandsPanelHeight = g.CommandsPanelHeight;
  p.GameWindowHeaderMemoHeight = g.HeaderMemoHeight;
  p.GameWindowPastMovesPanelHeight = g.PastMovesPanelHeight;
  p.GameWindowCandidatePanelHeight = g.CandidatePanelHeight;
}

// The controller and the online commands are created first, then the piece library from the 2D
// diagram preferences. A library failure ends the start-up with a message and false, and the
// placement is restored only on success.
bool TTAVMainForm::Create() {
  fController.Create();
  fOnline->Create();
  try {
    fPieceLibrary.SetPreferences(fPreferences.Diagram2DPreferences);
    fPieceLibrary.Setup();
  } catch (const std::exception&) {
    fPrompts.Message("There was a problem loading the 2D piece library.  Program aborted.");
    return false;
  }
  RestorePlacement();
  return true;
}

void TTAVMainForm::RunStartupTasks() {
  fController.RunStartupTasks(fCommandLineFiles);
  // The screenshot and engine-start pollers in main wait for this flag.
  fStartupTasksDone = true;
}

void TTAVMainForm::RestorePlacement() {
  const auto& p = fPreferences;
  const QRect wanted(p.MainWindowLeft, p.MainWindowTop, p.MainWindowWidth, p.MainWindowHeight);
  // The frame's corner and the client area's size, as StorePlacement keeps
  // them, fitted onto the screen that shows most of the window.
  fPlacement->Restore(QRect(wanted.topLeft(), wanted.size().expandedTo(minimumSizeHint())));
  // The normal rectangle is restored first, so leaving the maximized state returns to the stored
  // size; a stored minimized state is not applied.
  if (p.MainWindowState == prefs::kWindowStateMaximized) setWindowState(Qt::WindowMaximized);
}

void TTAVMainForm::StorePlacement() {
  auto& p = fPreferences;
  // The helper's normal rectangle, so a maximized window still stores the size it returns to.
  const QRect r = fPlacement->Normal();
  p.MainWindowLeft = r.left();
  p.MainWindowTop = r.top();
  p.MainWindowWidth = r.width();
  p.MainWindowHeight = r.height();
  p.MainWindowState = isMaximized()   ? prefs::kWindowStateMaximized
                      : isMinimized() ? prefs::kWindowStateMinimized
                                      : prefs::kWindowStateNormal;
}

void TTAVMainForm::closeEvent(QCloseEvent* event) {
  // Placements and the online and controller shutdowns run only when ShutDown returns false.
  // Either way the close is accepted and Closed is emitted, which main connects to quitting the
  // application.
  if (!fController.ShutDown()) {
    // A form closed before it was ever shown, as after an early screenshot, leaves the stored
    // placement unchanged.
    if (isVisible()) StorePlacement();
    fOnline->Shutdown();
    StoreGameWindowPlacement();
    // The game window's working files go before the engine does.
    fGameWindow.reset();
    fController.Shutdown();
  }
  event->accept();
  emit Closed();
}

void TTAVMainForm::ShowAbout() {
  TAboutWindow about(fUrls, this);
  about.exec();
}

// ---- TMainWindowView --------------------------------------------------------

void TTAVMainForm::EbookListChanged() {
  // Rebuilds every row and keeps the selection at the same row number, clamped to the new range.
  // With rows 0..2 and row 2 selected, closing one ebook moves the selection to row 1; with no
  // selection (-1), row 0 is selected.
  const int current = fEbookListBox->currentRow();
  fEbookListBox->clear();
  for (const TOpenEbook* e : fController.EbookWindows()) {
    std::filesystem::path path(e->FileName());
    auto* item = new QListWidgetItem(FileNameText(path.stem().string()));
    item->setData(kFolderRole, FileNameText(path.parent_path().string()));
    item->setToolTip(FileNameText(path.string()));
    fEbookListBox->addItem(item);
  }
  if (fEbookListBox->count() > 0)
    fEbookListBox->setCurrentRow(std::clamp(current, 0, fEbookListBox->count() - 1));
}

void TTAVMainForm::SetBusy(bool busy) {
  if (busy) {
    // A depth counter lets calls nest: only the outermost pair shows and hides the bar and cursor,
    // and an extra false at depth 0 is ignored.
    if (fBusyDepth++ == 0) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      fBusy->show();
    }
    // Processes pending events other than user input, so the bar and cursor can paint during long
    // work while clicks and keys stay queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  } else if (fBusyDepth > 0 && --fBusyDepth == 0) {
    fBusy->hide();
    QApplication::restoreOverrideCursor();
  }
}

void TTAVMainForm::BringToFront() {
  // Restores a minimized window first. The events processed before raise and activateWindow let
  // the shown window settle.
  if (isMinimized()) showNormal();
  show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  raise();
  activateWindow();
}

// Returns the dialog's "don't show again" choice; in quiet mode it returns false without showing
// anything.
bool TTAVMainForm::ShowWelcome() {
  if (fQuiet) return false;
  TWelcomeDialog welcome(fUrls, this);
  welcome.exec();
  return welcome.DontShowAgain();
}

void TTAVMainForm::ShowDebugInformation() {
  if (fQuiet) return;
  TDebugInformationWindow window(fController.Folders(), fPrompts, this);
  window.exec();
}

void TTAVMainForm::RevealDebugControls() {
  fLegacyGroupButton->show();
}

// False in quiet mode, where no dialog is shown.
bool TTAVMainForm::RunPreferencesDialog() {
  if (fQuiet) return false;
  TPreferencesDialog dialog(fPreferences, fPieceLibrary, fPrompts, this);
  return dialog.Execute();
}

// Only an assertion failure from the library is reported. The game window, if it has been made,
// receives the new settings.
void TTAVMainForm::ApplyPreferences() {
  try {
    fPieceLibrary.SetPreferences(fPreferences.Diagram2DPreferences);
  } catch (const EAssertionFailed& e) {
    fPrompts.Error(e.Message());
  }
  if (fGameWindow) fGameWindow->ProgramPreferencesChanged(EbookWindowSettingsFrom(fPreferences));
}

}  // namespace tav
