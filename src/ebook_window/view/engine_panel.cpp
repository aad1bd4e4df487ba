#include "ebook_window/view/engine_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "ebook_window/figurines.h"
#include "ebook_window/view/rate_glyphs.h"

namespace tav {

namespace {

constexpr const char* kFigurineFamily = "DejaVu Sans";
constexpr int kRefreshMs = 500;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

QPlainTextEdit* VariationBox(QWidget* parent, int pixelSize, const QString& tip) {
  auto* box = new QPlainTextEdit(parent);
  box->setReadOnly(true);
  box->setToolTip(tip);
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  box->setFocusPolicy(Qt::ClickFocus);
  QFont font(kFigurineFamily);
  font.setPixelSize(pixelSize);
  box->setFont(font);
  box->setMinimumHeight(pixelSize + 10);
  return box;
}

}  // namespace

TEnginePanel::TEnginePanel(TEngineHost& host, TEnginePanelClient& client, Prompts& prompts,
                           Clipboard& clipboard, TRunner run, QWidget* parent)
    : QWidget(parent), fRun(std::move(run)) {
  TEnginePanelView& view = *this;
  fController = std::make_unique<TEnginePanelController>(host, client, view, prompts, clipboard);
  fRefreshTimer.setInterval(kRefreshMs);
  connect(&fRefreshTimer, &QTimer::timeout, this, [this] { fRun([this] { fController->Refresh(); }); });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  fSplitter = new QSplitter(Qt::Horizontal, this);
  fSplitter->setChildrenCollapsible(false);
  fSplitter->setHandleWidth(6);
  fSplitter->addWidget(BuildControls());
  fSplitter->addWidget(BuildVariations());
  fSplitter->setStretchFactor(0, 0);
  fSplitter->setStretchFactor(1, 1);
  layout->addWidget(fSplitter);
  ShowEngineState(false);
  ShowAnalysis(TEngineDisplay{});
}

TEnginePanel::~TEnginePanel() {
  fRefreshTimer.stop();
  // The engine lets go of this panel before its controls go.
  fController->WindowClosing();
}

void TEnginePanel::SetSettings(const TEngineDisplaySettings& settings,
                               const TPieceLetters& letters) {
  fController->SetSettings(settings);
  fLetters = letters;
}

QWidget* TEnginePanel::BuildControls() {
  auto* panel = new QWidget(fSplitter);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(2, 0, 2, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  fStart = new QPushButton("Start Engine", panel);
  fPause = new QPushButton("Pause Engine", panel);
  connect(fStart, &QPushButton::clicked, this,
          [this] { fRun([this] { fController->StartChessEngineConversation(); }); });
  connect(fPause, &QPushButton::clicked, this,
          [this] { fRun([this] { fController->PauseChessEngineConversation(); }); });
  buttons->addWidget(fStart);
  buttons->addWidget(fPause);
  fPlayMove = new QToolButton(panel);
  fPlayMove->setText(QString::fromUtf8("\u25B6"));
  fPlayMove->setToolTip("Play the engine's best move");
  fPlayLine = new QToolButton(panel);
  fPlayLine->setText(QString::fromUtf8("\u25B6\u25B6"));
  fPlayLine->setToolTip("Play the engine's best line");
  for (QToolButton* b : {fPlayMove, fPlayLine}) {
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b);
  }
  connect(fPlayMove, &QToolButton::clicked, this,
          [this] { fRun([this] { fController->PlayBestMove(); }); });
  connect(fPlayLine, &QToolButton::clicked, this,
          [this] { fRun([this] { fController->PlayBestLine(); }); });
  buttons->addStretch();
  grid->addLayout(buttons, 0, 0, 1, 4);

  fNickname = new QLineEdit(panel);
  fNickname->setReadOnly(true);
  fNickname->setFocusPolicy(Qt::NoFocus);
  fNickname->setToolTip("Engine");
  fNickname->setMaximumWidth(130);
  grid->addWidget(fNickname, 1, 0);
  fScore = new QLabel(panel);
  fScore->setToolTip("Score in hundredths of a pawn, White's view");
  QFont bold = fScore->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  fScore->setFont(bold);
  fScore->setMinimumWidth(48);
  fScore->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(fScore, 1, 1);
  fGlyph = new TRateGlyphLabel(panel);
  grid->addWidget(fGlyph, 1, 2);
  fMate = new QLabel(panel);
  fMate->setFont(bold);
  fMate->setToolTip("Moves to mate");
  grid->addWidget(fMate, 1, 3);

  auto* numbers = new QHBoxLayout;
  numbers->setSpacing(6);
  fDepthCaption = new QLabel(panel);
  fDepth = new QLabel(panel);
  fDepth->setToolTip("Depth / selective depth");
  fNodes = new QLabel(panel);
  fNodes->setToolTip("Nodes searched");
  fSpeed = new QLabel(panel);
  fSpeed->setToolTip("Speed: thousands of nodes a second");
  for (QLabel* l : {fDepthCaption, fDepth, fNodes, fSpeed}) numbers->addWidget(l);
  numbers->addStretch();
  grid->addLayout(numbers, 2, 0, 1, 4);

  fCredit = new QLabel(panel);
  fCredit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont small = fCredit->font();
  small.setPixelSize(11);
  fCredit->setFont(small);
  fCredit->setForegroundRole(QPalette::PlaceholderText);
  grid->addWidget(fCredit, 3, 0, 1, 4);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(4, 1);
  return panel;
}

QWidget* TEnginePanel::BuildVariations() {
  auto* panel = new QWidget(fSplitter);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  fPrincipal = VariationBox(panel, 16, "The engine's line");
  fOtherLines = VariationBox(panel, 13, "The engine's next best lines");
  fPrevious = VariationBox(panel, 14, "The line before the engine changed its mind");
  column->addWidget(fPrincipal, 3);
  column->addWidget(fOtherLines, 2);
  column->addWidget(fPrevious, 2);
  return panel;
}

void TEnginePanel::SetVariation(QPlainTextEdit* box, const std::string& text) {
  const QString shown = Q(FigurineNotation(text, fLetters));
  if (box->toPlainText() == shown) return;
  box->setPlainText(shown);
  box->verticalScrollBar()->setValue(0);
}

// ---- TEnginePanelView ----------------------------------------------------------

void TEnginePanel::ShowEngineState(bool running) {
  fStart->setVisible(!running);
  fPause->setVisible(running);
  fPlayMove->setVisible(running);
  fPlayLine->setVisible(running);
  fNickname->setVisible(running);
  if (running) {
    fRefreshTimer.start();
  } else {
    fRefreshTimer.stop();
    fNickname->clear();
  }
}

void TEnginePanel::ShowAnalysis(const TEngineDisplay& d) {
  if (d.ScoreText) fScore->setText(Q(*d.ScoreText));
  fMate->setText(Q(d.MateText));
  fGlyph->SetRate(d.Glyph);
  fDepthCaption->setText(d.DepthText.empty() ? QString() : QString("Depth:"));
  fDepth->setText(Q(d.DepthText));
  fNodes->setText(Q(d.NodesText));
  fSpeed->setText(Q(d.SpeedText));
  fCredit->setText(Q(d.Credit));
  fCredit->setToolTip(fCredit->text());
  if (fNickname->isVisibleTo(this)) fNickname->setText(Q(d.Nickname));
  SetVariation(fPrincipal, d.PrincipalVariation);
  std::string others;
  for (const std::string& line : d.OtherLines) others += (others.empty() ? "" : "\n") + line;
  SetVariation(fOtherLines, others);
  fOtherLines->setVisible(!others.empty());
  SetVariation(fPrevious, d.PreviousVariation);
}

}  // namespace tav
