/*
 * Builds a two-pane engine panel and serves as the view of the TEnginePanelController it owns. The
 * left pane holds the start, pause and play buttons, the nickname, the score, glyph and mate
 * labels, the depth, nodes and speed figures and the credit line; the right pane holds three
 * variation boxes. Each button click and each refresh tick is handed to the runner fRun, which
 * calls the controller. The controller answers through ShowEngineState and ShowAnalysis, which
 * rewrite the widgets. The refresh timer runs only between a ShowEngineState(true) and the next
 * ShowEngineState(false).
 */
#include "ebook_window/view/engine_panel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ebook_window/figurines.h"
#include "ebook_window/view/rate_glyphs.h"

namespace tav {

namespace {

constexpr const char* kFigurineFamily = "DejaVu Sans";
// The interval in milliseconds at which the running panel asks the controller to refresh.
constexpr int kRefreshMs = 500;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// A read-only box of variations in figurines. With `rows` the box is as
// high as its wrapped text, up to that many rows (then it scrolls), so that
// it never takes the principal variation's room; without, it takes what
// room there is.
class TVariationBox : public QPlainTextEdit {
 public:
  // With rows 0 or less the box keeps a one-row minimum and stretches as the layout allows; with
  // rows above 0 it starts fixed at one row and FitRows resizes it from then on.
  TVariationBox(QWidget* parent, int pixelSize, const QString& tip, int rows)
      : QPlainTextEdit(parent), fRows(rows) {
    setReadOnly(true);
    setToolTip(tip);
    setFocusPolicy(Qt::ClickFocus);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont font(kFigurineFamily);
    font.setPixelSize(pixelSize);
    setFont(font);
    setMinimumHeight(HeightFor(1));
    if (fRows > 0) {
      setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      // Only a start value: FitRows sets the real height once text arrives or the width changes.
      setFixedHeight(HeightFor(1));
    }
  }
  // Shows the text from its start.
  void SetText(const QString& text) {
    // Refresh ticks often bring the same text; returning here keeps the reader's scroll position
    // instead of jumping back to the top.
    if (toPlainText() == text) return;
    setPlainText(text);
    FitRows();
    // Scrolling to the top after FitRows keeps the first moves in view even when the text scrolls.
    verticalScrollBar()->setValue(0);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    // A new width can rewrap the text into more or fewer rows, so the height is fitted again.
    FitRows();
  }

 private:
  int HeightFor(int rows) const {
    // Text rows plus the frame and the document margin on both sides; e.g. line spacing 19, frame
    // 1 and margin 4 give 2 × 19 + 2 + 8 = 48 for two rows.
    return rows * fontMetrics().lineSpacing() + 2 * frameWidth() +
           2 * int(document()->documentMargin());
  }
  // As many rows as the wrapped text needs, up to fRows; a longer text
  // scrolls.
  void FitRows() {
    if (fRows <= 0) return;
    const int margin = int(document()->documentMargin());
    // At least 1, so the measuring rectangle has a width even before layout has sized the box.
    const int width = std::max(1, contentsRect().width() - 2 * margin);
    // Measuring inside a very tall rectangle with word wrap gives the full wrapped height; e.g. a
    // height of 48 with line spacing 16 counts as 3 rows, which fRows 2 caps at two rows with the
    // scroll bar on.
    const int textHeight =
        fontMetrics()
            .boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, toPlainText())
            .height();
    // Empty text still counts as one row, and the divisor is kept above zero.
    const int rows = std::max(1, textHeight / std::max(1, fontMetrics().lineSpacing()));
    setVerticalScrollBarPolicy(rows > fRows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int height = HeightFor(std::min(rows, fRows));
    // Setting a height raises another resize and another FitRows; the comparison stops that second
    // pass from setting the height again.
    if (this->height() != height) setFixedHeight(height);
  }

  // The most rows the box grows to before it scrolls; 0 or less turns fitting off.
  int fRows;
};

}  // namespace

TEnginePanel::TEnginePanel(TEngineHost& host, TEnginePanelClient& client, Prompts& prompts,
                           Clipboard& clipboard, TRunner run, QWidget* parent)
    : QWidget(parent), fRun(std::move(run)) {
  // The view base is private, so only the controller reaches ShowEngineState and ShowAnalysis,
  // through this reference.
  TEnginePanelView& view = *this;
  fController = std::make_unique<TEnginePanelController>(host, client, view, prompts, clipboard);
  fRefreshTimer.setInterval(kRefreshMs);
  // The tick goes through fRun like a button click, so a failing Refresh is reported the same way.
  connect(&fRefreshTimer, &QTimer::timeout, this,
          [this] { fRun([this] { fController->Refresh(); }); });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  fSplitter = new QSplitter(Qt::Horizontal, this);
  // Neither half can be dragged down to nothing.
  fSplitter->setChildrenCollapsible(false);
  fSplitter->setHandleWidth(6);
  fSplitter->addWidget(BuildControls());
  fSplitter->addWidget(BuildVariations());
  // Extra width goes to the variations; the controls keep their own width.
  fSplitter->setStretchFactor(0, 0);
  fSplitter->setStretchFactor(1, 1);
  layout->addWidget(fSplitter);
  // The panel starts stopped and empty: only Start is visible, the timer is off and every label
  // and box is cleared.
  ShowEngineState(false);
  ShowAnalysis(TEngineDisplay{});
}

TEnginePanel::~TEnginePanel() {
  // Stopped first, so no tick can call Refresh while the panel is being torn down.
  fRefreshTimer.stop();
  // The engine lets go of this panel before its controls go.
  fController->WindowClosing();
}

void TEnginePanel::SetSettings(const TEngineDisplaySettings& settings,
                               const TPieceLetters& letters) {
  fController->SetSettings(settings);
  // The new letters show from the next ShowAnalysis on; text already in the boxes is not rewritten
  // here.
  fLetters = letters;
}

QWidget* TEnginePanel::BuildControls() {
  auto* panel = new QWidget(fSplitter);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(2, 0, 2, 0);
  column->setSpacing(3);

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
    // Clicking a play button leaves keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b);
  }
  connect(fPlayMove, &QToolButton::clicked, this,
          [this] { fRun([this] { fController->PlayBestMove(); }); });
  connect(fPlayLine, &QToolButton::clicked, this,
          [this] { fRun([this] { fController->PlayBestLine(); }); });
  buttons->addStretch();
  column->addLayout(buttons);

  auto* score = new QHBoxLayout;
  score->setSpacing(4);
  fNickname = new QLineEdit(panel);
  // Used as a one-line display: it can be scrolled but not edited or focused.
  fNickname->setReadOnly(true);
  fNickname->setFocusPolicy(Qt::NoFocus);
  score->addWidget(fNickname, 1);
  fScore = new QLabel(panel);
  fScore->setToolTip("Score in hundredths of a pawn, White's view");
  QFont bold = fScore->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  fScore->setFont(bold);
  fScore->setMinimumWidth(44);
  fScore->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  score->addWidget(fScore);
  fGlyph = new TRateGlyphLabel(panel);
  score->addWidget(fGlyph);
  fMate = new QLabel(panel);
  fMate->setFont(bold);
  fMate->setToolTip("Moves to mate");
  score->addWidget(fMate);
  column->addLayout(score);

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
  column->addLayout(numbers);

  fCredit = new QLabel(panel);
  fCredit->setWordWrap(true);
  QFont small = fCredit->font();
  small.setPixelSize(11);
  fCredit->setFont(small);
  // The placeholder-text role draws the credit in the palette's muted colour.
  fCredit->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(fCredit);
  column->addStretch();
  return panel;
}

QWidget* TEnginePanel::BuildVariations() {
  auto* panel = new QWidget(fSplitter);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // The principal box takes every row left over (rows 0, stretch 1); the other-lines box grows to
  // one row per further line; the previous box to at most two.
  fPrincipal = new TVariationBox(panel, 16, "The engine's line", 0);
  fOtherLines =
      new TVariationBox(panel, 13, "The engine's next best lines", kMaxShownEngineLines - 1);
  fPrevious = new TVariationBox(panel, 14, "The line before the engine changed its mind", 2);
  column->addWidget(fPrincipal, 1);
  column->addWidget(fOtherLines);
  column->addWidget(fPrevious);
  return panel;
}

void TEnginePanel::SetVariation(QPlainTextEdit* box, const std::string& text) {
  // The cast holds because each of the three boxes passed here is built as a TVariationBox in
  // BuildVariations.
  static_cast<TVariationBox*>(box)->SetText(Q(FigurineNotation(text, fLetters)));
}

// ---- TEnginePanelView ----------------------------------------------------------

void TEnginePanel::ShowEngineState(bool running) {
  // Running shows Pause, both play buttons and the nickname; stopped shows Start alone.
  fStart->setVisible(!running);
  fPause->setVisible(running);
  fPlayMove->setVisible(running);
  fPlayLine->setVisible(running);
  fNickname->setVisible(running);
  if (running) {
    fRefreshTimer.start();
  } else {
    fRefreshTimer.stop();
    // Emptying the name means that after a restart the next analysis differs from it and sets the
    // name and its width again.
    fNickname->clear();
  }
}

void TEnginePanel::ShowAnalysis(const TEngineDisplay& d) {
  // With no score text the previous score stays shown; every other field is always overwritten.
  if (d.ScoreText) fScore->setText(Q(*d.ScoreText));
  fMate->setText(Q(d.MateText));
  fGlyph->SetRate(d.Glyph);
  // The "Depth:" caption appears only when there is a depth to follow it.
  fDepthCaption->setText(d.DepthText.empty() ? QString() : QString("Depth:"));
  fDepth->setText(Q(d.DepthText));
  fNodes->setText(Q(d.NodesText));
  fSpeed->setText(Q(d.SpeedText));
  fCredit->setText(Q(d.Credit));
  fCredit->setToolTip(fCredit->text());
  // The splitters size the panel by its minimum, which knows nothing of
  // wrapped lines: the credit line asks for the rows it takes at its width.
  fCredit->setMinimumHeight(d.Credit.empty() ? 0 : fCredit->heightForWidth(fCredit->width()));
  // isVisibleTo asks about this panel, not the screen, so the name is kept up to date even while
  // the panel itself is hidden.
  if (fNickname->isVisibleTo(this) && fNickname->text() != Q(d.Nickname)) {
    fNickname->setText(Q(d.Nickname));
    fNickname->setToolTip(fNickname->text());
    fNickname->setCursorPosition(0);
    // The box is as wide as the name: the panel's half never hides a part of it.
    QStyleOptionFrame option;
    option.initFrom(fNickname);
    // The text's advance plus 8 pixels; sizeFromContents then adds the style's frame and margins,
    // so the minimum width holds the whole name.
    const QSize text(fNickname->fontMetrics().horizontalAdvance(fNickname->text()) + 8,
                     fNickname->fontMetrics().height());
    fNickname->setMinimumWidth(fNickname->style()
                                   ->sizeFromContents(QStyle::CT_LineEdit, &option, text, fNickname)
                                   .width());
  }
  SetVariation(fPrincipal, d.PrincipalVariation);
  std::string others;
  // Joins the lines with newlines and no trailing one; e.g. "a" and "b" become "a\nb", two rows in
  // the box.
  for (const std::string& line : d.OtherLines) others += (others.empty() ? "" : "\n") + line;
  SetVariation(fOtherLines, others);
  // With no further lines the box is hidden and its room goes to the principal variation.
  fOtherLines->setVisible(!others.empty());
  SetVariation(fPrevious, d.PreviousVariation);
}

}  // namespace tav
