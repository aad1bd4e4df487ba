/*
 * Small windows built in code: a frameless splash screen, the About dialog, a debug-information
 * dialog and the welcome dialog, plus the title font and a painted program icon they share. The
 * icon is drawn fresh at whatever pixel size is requested, so each window asks for its own size
 * rather than scaling one bitmap. The link buttons in About and Welcome call the UrlOpener passed
 * in, which their lambdas hold by reference, so it must outlive the dialog. The About text is
 * rebuilt on every activation, and the debug dialog keeps its fields in fFields so that Fields()
 * can report what is shown.
 */
#include "shell/view/small_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/program_info.h"

namespace tav {

// The list of families lets Qt fall back through similar serif faces, ending at the generic serif,
// on systems lacking the first ones.
QFont TitleFont(int pointSize) {
  QFont font;
  font.setFamilies(
      {"Palatino Linotype", "TeX Gyre Pagella", "P052", "URW Palladio L", "DejaVu Serif", "serif"});
  font.setPointSize(pointSize);
  return font;
}

QPixmap ProgramIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The 4% margin on each side leaves room for the antialiased rim; e.g. size 96 gives an 88.32 px
  // square starting at 3.84.
  const QRectF box(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
  QLinearGradient wood(box.topLeft(), box.bottomRight());
  wood.setColorAt(0, QColor(0xA5, 0x7D, 0x5A));
  wood.setColorAt(1, QColor(0x5C, 0x38, 0x1C));
  QPainterPath path;
  // The corner radius is a fifth of the full size, so the rounding looks the same at 64 and at 128
  // pixels.
  path.addRoundedRect(box, size * 0.2, size * 0.2);
  p.fillPath(path, wood);
  // The faint rim is 2% of the size but never under 1 px, so it stays visible on small icons,
  // where size 32 would give only 0.64.
  p.setPen(QPen(QColor(255, 255, 255, 60), std::max(1.0, size * 0.02)));
  p.drawPath(path);
  // The knight: a soft shadow, then the glyph in cream.
  QFont font("DejaVu Sans");
  // The glyph height is 70% of the icon; a pixel size rather than a point size keeps it
  // independent of screen resolution.
  font.setPixelSize(int(size * 0.7));
  p.setFont(font);
  const QString knight = QString(QChar(0x265E));
  p.setPen(QColor(0, 0, 0, 90));
  // The shadow is the same text offset right and down by 2% and 3% of the size, drawn first so the
  // glyph covers most of it.
  p.drawText(box.translated(size * 0.02, size * 0.03), Qt::AlignCenter, knight);
  p.setPen(QColor(0xF3, 0xE6, 0xCC));
  p.drawText(box, Qt::AlignCenter, knight);
  return pixmap;
}

// ---- splash -----------------------------------------------------------------

TSplashWindow::TSplashWindow() {
  // The SplashScreen type is what DialogParent tests to avoid parenting message boxes to this
  // window.
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Clicks pass through to the windows beneath instead of being caught by the splash.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(541, 328);
  // Centred on the available area of the primary screen; with no screen it keeps its default
  // position.
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TSplashWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Dark at the top, where the white title is drawn.
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, Qt::black);
  sky.setColorAt(1, Qt::white);
  p.fillRect(rect(), sky);
  p.setPen(Qt::white);
  p.setFont(TitleFont(40));
  p.drawText(QRect(0, 28, width(), 90), Qt::AlignHCenter | Qt::AlignVCenter, "Tavolin");
  // The lower part of the window is light, so the build is written dark.
  QFont build = font();
  build.setPointSize(20);
  p.setFont(build);
  p.setPen(QColor(0x30, 0x30, 0x30));
  // The text box spans the left half of the window, 70 px above the bottom; at the fixed height of
  // 328 its top is at y 258.
  p.drawText(QRect(24, height() - 70, width() / 2, 50), Qt::AlignLeft | Qt::AlignVCenter,
             QString("Build ") + kBuildNumber);
  const int icon = 96;
  // The icon sits 20 px from the right and 16 from the bottom: at the fixed size, x = 541 - 96 -
  // 20 = 425 and y = 328 - 96 - 16 = 216.
  p.drawPixmap(width() - icon - 20, height() - icon - 16, ProgramIcon(icon));
}

// ---- about ------------------------------------------------------------------

TAboutWindow::TAboutWindow(UrlOpener& urls, QWidget* parent) : QDialog(parent) {
  setWindowTitle("About Tavolin");
  setFixedSize(691, 354);
  auto* title = new QLabel(kProgramTitle);
  title->setFont(TitleFont(36));
  title->setAlignment(Qt::AlignCenter);

  fText = new QPlainTextEdit;
  fText->setReadOnly(true);
  auto* icon = new QLabel;
  icon->setPixmap(ProgramIcon(128));
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  auto* middle = new QHBoxLayout;
  middle->addWidget(fText, 1);
  middle->addSpacing(12);
  middle->addWidget(icon);

  auto* link =
      new QLabel("<a href=\"login\" style=\"color:#1a5fb4\">Log in to download updates</a>");
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The link's href is ignored; any activation opens the log-in page through the opener captured
  // by reference.
  connect(link, &QLabel::linkActivated, this, [&urls] { urls.Open(kLogInPageUrl); });
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(link);
  bottom->addStretch(1);
  bottom->addWidget(ok);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->addWidget(title);
  layout->addLayout(middle, 1);
  layout->addLayout(bottom);
  // Filled once here, so TextLines has content before the window is ever activated.
  FillText();
}

bool TAboutWindow::event(QEvent* e) {
  // Every activation rebuilds the text from scratch, replacing whatever the edit holds.
  if (e->type() == QEvent::WindowActivate) FillText();
  return QDialog::event(e);
}

void TAboutWindow::FillText() {
  const QStringList credits = {
      "Tavolin Express is made by the Tavolin Express team.\nHelp and news: the Online Help page "
      "in the Help "
      "menu.",
      "Stockfish engine used by kind permission of the Stockfish team.",
      "Linares pieces (small set): drawn for Tavolin from the chess glyphs of DejaVu Sans.",
      "Krill pieces: drawn for Tavolin from the chess glyphs of DejaVu Sans.",
      "Merida pieces: drawn for Tavolin from the chess glyphs of DejaVu Sans.",
      "Linares pieces: drawn for Tavolin from the chess glyphs of DejaVu Sans.",
      "Hastings pieces: drawn for Tavolin from the chess glyphs of DejaVu Sans.",
      "Zurich pieces: drawn for Tavolin from the chess glyphs of DejaVu Sans.",
  };
  // The build line, then a two-space spacer line before each credit, with none at the end: eight
  // credits give 2 + 8 + 7 = 17 entries.
  QStringList lines = {QString("This is build ") + kBuildNumber, "  "};
  for (int i = 0; i < credits.size(); ++i) {
    if (i > 0) lines << "  ";
    lines << credits[i];
  }
  fText->setPlainText(lines.join('\n'));
}

QStringList TAboutWindow::TextLines() const {
  // Splits on '\n' again, so the first credit, which holds its own line break, comes back as two
  // lines; 17 entries become 18.
  return fText->toPlainText().split('\n');
}

// ---- debug information --------------------------------------------------------

TDebugInformationWindow::TDebugInformationWindow(const TProgramFolders& folders, Prompts& prompts,
                                                 QWidget* parent)
    : QDialog(parent), fPrompts(prompts) {
  setWindowTitle("Debug Information");
  resize(620, 380);
  auto* heading = new QLabel("Debug Information");
  QFont big = heading->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  heading->setFont(big);
  auto* compiled = new QLabel(kDebugBuild ? "Compiled with DEBUG" : "Compiled without DEBUG");
  auto* top = new QHBoxLayout;
  top->addWidget(heading);
  top->addSpacing(16);
  top->addWidget(compiled);
  top->addStretch(1);

  auto* form = new QFormLayout;
  // Each row becomes a read-only line edit; fFields keeps them in this order, which is the order
  // Fields() returns.
  const std::pair<const char*, std::string> rows[] = {
      {"Settings folder", FolderText(folders.SettingsFolder)},
      {"Documents folder", FolderText(folders.DocumentsFolder)},
      {"INI File Path", folders.EbookSessionFile().string()},
      {"Program file", QApplication::applicationFilePath().toStdString()},
  };
  for (const auto& [label, value] : rows) {
    auto* field = new QLineEdit(QString::fromStdString(value));
    field->setReadOnly(true);
    // A new line edit leaves the cursor at the end of its text, so long paths would show only
    // their tail; position 0 shows their start.
    field->setCursorPosition(0);
    form->addRow(label, field);
    fFields << field;
  }

  auto* mac = new QLabel("Macintosh Deployable Files");
  QFont bold = mac->font();
  bold.setBold(true);
  mac->setFont(bold);
  auto* getFiles = new QPushButton("Get Files");
  connect(getFiles, &QPushButton::clicked, this, &TDebugInformationWindow::GetFiles);
  auto* macRow = new QHBoxLayout;
  macRow->addWidget(mac);
  macRow->addStretch(1);
  macRow->addWidget(getFiles);
  fFiles = new QPlainTextEdit;
  fFiles->setReadOnly(true);

  auto* close = new QPushButton("Close");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(form);
  layout->addSpacing(8);
  layout->addLayout(macRow);
  layout->addWidget(fFiles, 1);
  layout->addWidget(close, 0, Qt::AlignRight);
}

QStringList TDebugInformationWindow::Fields() const {
  QStringList values;
  for (const QLineEdit* f : fFields) values << f->text();
  return values;
}

void TDebugInformationWindow::GetFiles() {
  fPrompts.Message("This is not a Macintosh.");
}

// ---- welcome ----------------------------------------------------------------

TWelcomeDialog::TWelcomeDialog(UrlOpener& urls, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Welcome");
  auto* icon = new QLabel;
  icon->setPixmap(ProgramIcon(64));
  auto* text = new QLabel(
      "Welcome to Tavolin. If you are new to the program, please take some time to watch the "
      "video tutorials on the web.");
  text->setWordWrap(true);
  text->setMinimumWidth(340);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addWidget(text, 1);

  auto* videos = new QPushButton("Watch Videos");
  // The opener is captured by reference, like in the About window.
  connect(videos, &QPushButton::clicked, this, [&urls] { urls.Open(kVideoPageUrl); });
  fDontShowAgain = new QCheckBox("Don't show this message again");
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(videos);
  bottom->addSpacing(12);
  bottom->addWidget(fDontShowAgain);
  bottom->addStretch(1);
  bottom->addWidget(ok);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 14);
  layout->addLayout(top);
  layout->addSpacing(14);
  layout->addLayout(bottom);
}

// Reads the checkbox owned by the dialog, so it is valid only while the dialog exists.
bool TWelcomeDialog::DontShowAgain() const {
  return fDontShowAgain->isChecked();
}

}  // namespace tav
