/*
 * Draws and drives a scrollable list of move candidates, one custom-painted row each.
 * TCandidateListBox owns a vector of TCandidateListBoxItem values that SetRows builds from
 * controller row data. Each item keeps its own height and width, which SetRowHeight and
 * resizeEvent copy in, and derives a TCandidateRowLayout of part rectangles from them. Paint,
 * ToolTipAt and EditButtonRect all call the same Layout, so what is drawn, what gets a tooltip and
 * what counts as the edit button agree. Scrolling is done by hand: a row's y is row times row
 * height minus the scroll bar value, and UpdateScrollBar must run whenever the row count, row
 * height or viewport size changes.
 */
#include "ebook_window/view/candidate_list.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

#include "core/codes.h"
#include "core/errors.h"
#include "core/utils.h"
#include "ebook_window/figurines.h"
#include "ebook_window/view/rate_glyphs.h"

namespace tav {

namespace {

// Every font in a row is built from this family, including the one that draws the figurine
// notation.
constexpr const char* kFigurineFamily = "DejaVu Sans";

// Rounds half away from zero (2.5 gives 3, -2.5 gives -3), as std::lround does, then narrows to
// int.
int Round(double v) {
  return int(std::lround(v));
}

// Builds a pixel-sized font whose size is rounded and held at 1 or more, since QFont needs a
// positive pixel size. For example, 17.2 gives 17 and 0.3 gives 1.
QFont PixelFont(double size, bool bold = false) {
  QFont font(kFigurineFamily);
  font.setPixelSize(std::max(1, Round(size)));
  font.setBold(bold);
  return font;
}

}  // namespace

// Layout scales every part from the height and fits the parts to the width, so both must be set.
TCandidateListBoxItem::TCandidateListBoxItem(float height, float width)
    : fItemHeight(height), fItemWidth(width) {
  TAV_ASSERT(fItemHeight > 0 && fItemWidth > 0,
             "TCandidateListBoxItem.fItemHeight or Width not set.", "EbookForm");
}

// Copies every shown value from the row data and converts the notation to figurine text once here,
// so Paint and NotationText read the cached string instead of converting on each repaint.
// fMoveNotation must be set before the conversion, which reads it.
void TCandidateListBoxItem::Fill(const TCandidateRowData& row, const TPieceLetters& letters) {
  fMoveNotation = row.MoveNotation;
  fNumericAssessment = row.NumericAssessment;
  fBacksolvedVariations = row.BacksolvedVariations;
  fBacksolvedInformantRateSymbol = row.BacksolvedRate;
  fColorCodeRed = row.Red;
  fColorCodeYellow = row.Yellow;
  fColorCodeGreen = row.Green;
  fZovuVedadiWhiteWins = row.ZovuVedadiWhiteWins;
  fZovuVedadiDraws = row.ZovuVedadiDraws;
  fZovuVedadiBlackWins = row.ZovuVedadiBlackWins;
  fZovuVedadiLatestYear = row.ZovuVedadiLatestYear;
  fIsInLoadedGame = row.InLoadedGame;
  fFigurineText = QString::fromStdString(FigurineNotation(fMoveNotation, letters));
}

namespace {
// Notation box width in multiples of the row height: 4.1 when the row has room, shrinking to no
// less than 2.5. kRowEndMargin is the pixel gap kept after the last part.
constexpr double kFullNotationWidth = 4.1;  // in row heights
constexpr double kLeastNotationWidth = 2.5;
constexpr int kRowEndMargin = 6;
}  // namespace

// Lays the row out with the full notation width first. If the last part plus the margin runs past
// the width, the overshoot is taken out of the notation, which moves every later part left by the
// same amount. Example at height 43 without the loaded-game mark: the full layout ends at 621.6.
// In a 600-wide row the notation shrinks from 176.3 to 154.7 and the row ends at exactly 600. At
// width 500 the notation stops at 107.5, the row still ends at 552.8, and the statistics are
// dropped.
TCandidateRowLayout TCandidateListBoxItem::Layout() const {
  const double full = kFullNotationWidth * fItemHeight;
  TCandidateRowLayout l = LayoutWithNotation(full);
  const auto end = [](const TCandidateRowLayout& r) {
    return std::max(r.EditButton.right(), r.Statistics.right()) + kRowEndMargin;
  };
  const double over = end(l) - fItemWidth;
  if (over > 0) l = LayoutWithNotation(std::max(kLeastNotationWidth * fItemHeight, full - over));
  // Statistics that would still be cut are left out of a narrow row.
  if (end(l) > fItemWidth) l.Statistics = QRectF();
  return l;
}

// Measured to the edit button with the smallest notation box, so the statistics, which Layout
// drops when they do not fit, never widen it. At height 43 with the loaded-game mark this is
// ceil(422.4) + 6 = 429.
int TCandidateListBoxItem::MinimumWidth() const {
  return int(std::ceil(LayoutWithNotation(kLeastNotationWidth * fItemHeight).EditButton.right())) +
         kRowEndMargin;
}

// Places the parts left to right from x = 6, each after the previous one plus the gap m (0.1 h,
// rounded). Every size scales with the row height h. Example at h = 43: m = 4 and g = 2, the
// ribbon is 68 by 34, each colour square is 11, and the edit button is 34 by 17.
TCandidateRowLayout TCandidateListBoxItem::LayoutWithNotation(double notationWidth) const {
  const double h = fItemHeight;
  const int m = Round(0.1 * h), g = Round(0.05 * h);
  TCandidateRowLayout l;
  l.NotationFontSize = 0.9 * h;
  // Below 24 pixels the small text is 0.7 h instead of 0.4 h; at h = 20 that is 14 pixels against
  // 8.
  l.SmallFontSize = h < 24 ? 0.7 * h : 0.4 * h;
  l.Notation = QRectF(6, 0.6, notationWidth, 0.98 * h);
  const int ribbonHeight = Round(0.8 * h);
  // The ribbon starts 0.4 h before the notation box ends, so the two overlap. Paint draws the
  // ribbon after the text, on top of it.
  l.Ribbon = QRectF(l.Notation.right() - Round(0.4 * h), 0.1 * h, 2.0 * ribbonHeight, ribbonHeight);
  // Three squares and four gaps of g fill the height, and integer division floors the side. At h =
  // 43, (43 - 8) / 3 = 11, which puts the squares at y = 2, 15 and 28 and leaves 4 pixels below.
  const int side = Round(h - 4 * g) / 3;
  double x = l.Ribbon.right() + m;
  l.Red = QRectF(x, g, side, side);
  l.Yellow = QRectF(x, side + 2 * g, side, side);
  l.Green = QRectF(x, 2 * side + 3 * g, side, side);
  x += side + m;
  l.Assessment = QRectF(x, 0.1 * h, 1.3 * h, 0.8 * h);
  x = l.Assessment.right() + m;
  l.RateGlyph = QRectF(x, 0, h, Round(0.9 * h));
  x = l.RateGlyph.right();
  // Only rows in the loaded game reserve the mark's slot. In other rows the later parts sit 0.8 h
  // plus m further left, and LoadedGame stays a null rectangle.
  if (fIsInLoadedGame) {
    l.LoadedGame = QRectF(x + m, 0.1 * h, 0.8 * h, 0.8 * h);
    x = l.LoadedGame.right();
  }
  l.Variations = QRectF(x + m, 0.1 * h, 1.2 * h, 0.8 * h);
  // Uses the same switch at 24 pixels as the small font, so the button follows the text size. The
  // button is twice as wide as it is high and is centred vertically.
  const int buttonHeight = h < 24 ? Round(0.7 * h) : Round(0.4 * h);
  l.EditButton = QRectF(l.Variations.right() + 2 * m, Round((h - buttonHeight) / 2.0),
                        2.0 * buttonHeight, buttonHeight);
  // The statistics come last, so rows with and without them line up.
  if (RibbonVisible())
    l.Statistics = QRectF(l.EditButton.right() + 2 * m, 0.05 * h, 3.6 * h, 0.9 * h);
  return l;
}

QString TCandidateListBoxItem::NotationText() const {
  return fFigurineText;
}

QString TCandidateListBoxItem::AssessmentText() const {
  // The no-assessment sentinel is shown as a single space rather than a number.
  if (fNumericAssessment == kNoNumericAssessment) return " ";
  return QString::fromStdString(NumericAssessmentText(fNumericAssessment));
}

QString TCandidateListBoxItem::VariationsText() const {
  // Counts of 1 or less show as a single space; larger counts get thousands separators.
  if (fBacksolvedVariations <= 1) return " ";
  return QString::fromStdString(ThousandsSeparated(fBacksolvedVariations));
}

// The three counts default to -1 and sum to -3, so a row whose statistics were never filled in
// shows no ribbon. Any total of 1 or more shows it.
bool TCandidateListBoxItem::RibbonVisible() const {
  return fZovuVedadiWhiteWins + fZovuVedadiDraws + fZovuVedadiBlackWins >= 1;
}

QString TCandidateListBoxItem::StatisticsCountsText() const {
  if (!RibbonVisible()) return {};
  return QString::fromStdString(ThousandsSeparated(fZovuVedadiWhiteWins) + " / " +
                                ThousandsSeparated(fZovuVedadiDraws) + " / " +
                                ThousandsSeparated(fZovuVedadiBlackWins));
}

QString TCandidateListBoxItem::StatisticsGamesText() const {
  if (!RibbonVisible()) return {};
  const std::int64_t games =
      std::int64_t(fZovuVedadiWhiteWins) + fZovuVedadiDraws + fZovuVedadiBlackWins;
  // The sum is taken in 64 bits so three large int counts cannot overflow. A single game reads "1
  // game", and the year is appended only when it is above 0.
  std::string text = ThousandsSeparated(games) + (games == 1 ? " game" : " games");
  if (fZovuVedadiLatestYear > 0) text += ", " + std::to_string(fZovuVedadiLatestYear);
  return QString::fromStdString(text);
}

// Paints in a fixed order inside save/restore, so pen, brush and font changes never leak into the
// next row. The order is highlight, notation, ribbon, colour marks, small texts, edit button,
// statistics and separator line. Coordinates are row-local; the caller translates the painter.
void TCandidateListBoxItem::Paint(QPainter& p, bool highlighted) const {
  const TCandidateRowLayout l = Layout();
  const QRectF row(0, 0, fItemWidth, fItemHeight);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The highlight is a tinted background plus a 3-pixel bar along the left edge.
  if (highlighted) {
    p.fillRect(row, QColor(0xEE, 0xDD, 0xC6));
    p.fillRect(QRectF(0, 0, 3, fItemHeight), QColor(0x8B, 0x5A, 0x2B));
  }
  const QColor ink(0x20, 0x1A, 0x14), soft(0x55, 0x4C, 0x44);

  p.setFont(PixelFont(l.NotationFontSize));
  p.setPen(ink);
  const QFontMetricsF notationMetrics(p.font());
  // Text too long for the notation box is cut with an ellipsis at the box's width.
  p.drawText(l.Notation, Qt::AlignLeft | Qt::AlignVCenter,
             notationMetrics.elidedText(fFigurineText, Qt::ElideRight, l.Notation.width()));

  // Splits the ribbon into white, grey and black bands in proportion to White wins, draws and
  // Black wins, with band edges rounded to whole pixels. The black band takes whatever width is
  // left. Example: 6, 2 and 2 games across 68 pixels give a grey band from 41, 14 wide, and a
  // black band from 55, 13 wide.
  if (RibbonVisible()) {
    const double sum = fZovuVedadiWhiteWins + fZovuVedadiDraws + fZovuVedadiBlackWins;
    const QRectF bar = l.Ribbon;
    const double greyStart = Round(fZovuVedadiWhiteWins / sum * bar.width());
    const double greyWidth = Round(fZovuVedadiDraws / sum * bar.width());
    p.fillRect(bar, Qt::white);
    p.fillRect(QRectF(bar.left() + greyStart, bar.top(), greyWidth, bar.height()),
               QColor(0xFF808080));
    p.fillRect(QRectF(bar.left() + greyStart + greyWidth, bar.top(),
                      bar.width() - greyStart - greyWidth, bar.height()),
               Qt::black);
    p.setPen(QColor(0xFF808080));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
  }

  // The corner radius is a quarter of the square's side, at least 1. Each set mark is filled with
  // its colour and given a darker outline; an unset mark draws nothing and leaves its slot blank.
  const double radius = std::max(1.0, l.Red.width() / 4);
  const std::pair<bool, QColor> marks[] = {{fColorCodeRed, QColor(0xFFFF0000)},
                                           {fColorCodeYellow, QColor(0xFFFFFF00)},
                                           {fColorCodeGreen, QColor(0xFF008000)}};
  const QRectF squares[] = {l.Red, l.Yellow, l.Green};
  for (int i = 0; i < 3; ++i) {
    if (!marks[i].first) continue;
    p.setPen(QPen(marks[i].second.darker(140), 1));
    p.setBrush(marks[i].second);
    p.drawRoundedRect(squares[i], radius, radius);
  }

  const QFont small = PixelFont(l.SmallFontSize);
  p.setFont(small);
  p.setPen(soft);
  p.drawText(l.Assessment, Qt::AlignLeft | Qt::AlignVCenter, AssessmentText());
  PaintInformantRateGlyph(p,
                          l.RateGlyph.adjusted(0.12 * fItemHeight, 0.1 * fItemHeight,
                                               -0.12 * fItemHeight, -0.05 * fItemHeight),
                          fBacksolvedInformantRateSymbol, ink);
  // The mark is drawn bold in the darker ink. The small font and soft pen are then restored for
  // the variations text that follows.
  if (fIsInLoadedGame) {
    p.setFont(PixelFont(l.SmallFontSize, true));
    p.setPen(ink);
    p.drawText(l.LoadedGame, Qt::AlignCenter, "G");
    p.setFont(small);
    p.setPen(soft);
  }
  p.drawText(l.Variations, Qt::AlignLeft | Qt::AlignVCenter, VariationsText());

  // The edit button: a small rounded button with a drop-down mark.
  const QRectF b = l.EditButton;
  p.setPen(QColor(0xB5, 0xA8, 0x98));
  p.setBrush(QColor(0xF7, 0xF3, 0xEE));
  p.drawRoundedRect(b, b.height() / 4, b.height() / 4);
  QPainterPath arrow;
  const QPointF c = b.center();
  // The arrow is a downward triangle 2.6 a wide around the button's centre, where a is 0.22 of the
  // button height (3.74 for a 17-pixel button).
  const double a = b.height() * 0.22;
  arrow.moveTo(c.x() - a * 1.3, c.y() - a * 0.5);
  arrow.lineTo(c.x() + a * 1.3, c.y() - a * 0.5);
  arrow.lineTo(c.x(), c.y() + a * 0.8);
  arrow.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(soft);
  p.drawPath(arrow);

  // Statistics is empty either when the row has no statistics or when Layout dropped them for lack
  // of width. The box is split into halves: counts on top in ink, games and year below in the soft
  // colour. Both use a font of 0.36 h, never under 7 pixels.
  if (!l.Statistics.isEmpty()) {
    const QRectF top(l.Statistics.left(), l.Statistics.top(), l.Statistics.width(),
                     l.Statistics.height() / 2);
    const QRectF bottom = top.translated(0, top.height());
    p.setFont(PixelFont(std::max(7.0, 0.36 * fItemHeight)));
    const QFontMetricsF metrics(p.font());
    p.setPen(ink);
    p.drawText(top, Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(StatisticsCountsText(), Qt::ElideRight, top.width()));
    p.setPen(soft);
    p.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(StatisticsGamesText(), Qt::ElideRight, bottom.width()));
  }

  p.setPen(QColor(0xE8, 0xE1, 0xD8));
  // The line sits half a pixel above the row's bottom, so a 1-pixel line falls on the last pixel
  // row instead of straddling two.
  p.drawLine(QPointF(0, fItemHeight - 0.5), QPointF(fItemWidth, fItemHeight - 0.5));
  p.restore();
}

// ---------------------------------------------------------------------------

TCandidateListBox::TCandidateListBox(QWidget* parent) : QAbstractScrollArea(parent) {
  // Strong focus lets the list receive the arrow keys handled in keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  // Rows are laid out to the list's width, which is never less than a
  // row needs (minimumSizeHint), so nothing hides behind a scroll bar.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  // The viewport fills itself with the palette's Base colour before each paint, so paintEvent only
  // draws rows or the empty-list text.
  viewport()->setAutoFillBackground(true);
}

// The height is kept at 1 or more, since RowAt, paintEvent and the scroll range divide or multiply
// by it. updateGeometry is needed because both size hints derive from the row height. Every item
// gets the new height so its Layout matches.
void TCandidateListBox::SetRowHeight(int height) {
  fRowHeight = std::max(1, height);
  updateGeometry();
  for (TCandidateListBoxItem& item : fItems) item.fItemHeight = float(fRowHeight);
  UpdateScrollBar();
  viewport()->update();
}

// Rebuilds every item at the current row height and viewport width, so the layouts fit what is on
// screen. A highlight past the new last row moves to the last row, or to -1 when there are no
// rows.
void TCandidateListBox::SetRows(const std::vector<TCandidateRowData>& rows,
                                const TPieceLetters& letters) {
  fItems.clear();
  fItems.reserve(rows.size());
  const float width = float(std::max(1, viewport()->width()));
  for (const TCandidateRowData& row : rows) {
    fItems.emplace_back(float(fRowHeight), width);
    fItems.back().Fill(row, letters);
  }
  if (fHighlighted >= Count()) fHighlighted = Count() - 1;
  UpdateScrollBar();
  // New rows start at the top; the highlight scrolls them as it needs.
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void TCandidateListBox::SetHighlightedRow(int row) {
  // Any row outside 0 to Count() - 1 clears the highlight; a valid row is scrolled into view.
  fHighlighted = row >= 0 && row < Count() ? row : -1;
  if (fHighlighted >= 0) ScrollTo(fHighlighted);
  viewport()->update();
}

QRect TCandidateListBox::RowRect(int row) const {
  // Gives the row's top in viewport coordinates: row 3 at height 43, with the scroll bar at 100,
  // starts at y = 29.
  return QRect(0, row * fRowHeight - verticalScrollBar()->value(), viewport()->width(), fRowHeight);
}

QRect TCandidateListBox::EditButtonRect(int row) const {
  if (row < 0 || row >= Count()) return {};
  // The layout rectangle is rounded outward to whole pixels, then moved from row-local to viewport
  // coordinates. An out-of-range row gives an empty rectangle that contains no point.
  return fItems[row].Layout().EditButton.toAlignedRect().translated(RowRect(row).topLeft());
}

QSize TCandidateListBox::minimumSizeHint() const {
  // The widest row: one with the loaded-game mark.
  TCandidateListBoxItem widest(float(fRowHeight), 1);
  widest.fIsInLoadedGame = true;
  const int frame = 2 * frameWidth();
  // Adds room for the vertical scroll bar and for the frame on both sides, since the horizontal
  // scroll bar is off.
  return QSize(widest.MinimumWidth() + verticalScrollBar()->sizeHint().width() + frame,
               3 * fRowHeight + frame);
}

// Tests the parts in a fixed order and returns the first match, so the edit button wins over
// anything else. A point in the ribbon's overlap with the notation box reads as the ribbon. Space
// below the last row gives the empty-list text when there are no rows, and otherwise an empty
// string, which hides the tooltip.
QString TCandidateListBox::ToolTipAt(const QPoint& at) const {
  const int row = RowAt(at.y());
  if (row < 0) return Count() == 0 ? QString(kEmptyText) : QString();
  const TCandidateListBoxItem& item = fItems[row];
  const QPointF p = at - RowRect(row).topLeft();
  const TCandidateRowLayout l = item.Layout();
  if (l.EditButton.contains(p)) return "Edit this candidate: symbol, order, colour marks, delete";
  if (item.RibbonVisible() && l.Ribbon.contains(p))
    return QString("Games: %1 won by White, %2 drawn, %3 won by Black")
        .arg(item.fZovuVedadiWhiteWins)
        .arg(item.fZovuVedadiDraws)
        .arg(item.fZovuVedadiBlackWins);
  // The union of the red and green squares spans the whole column, so the yellow square and the
  // gaps between squares also match.
  if (l.Red.united(l.Green).contains(p)) return "Colour marks: red, yellow, green (Candidate menu)";
  if (l.Assessment.contains(p)) return "Numeric assessment after this move (backsolved)";
  if (l.RateGlyph.contains(p))
    return item.fBacksolvedInformantRateSymbol == kNoRate
               ? QString("Informant rate after this move: none")
               : "Informant rate after this move: " + QString::fromStdString(InformantRateMeaning(
                                                          item.fBacksolvedInformantRateSymbol));
  if (!l.LoadedGame.isNull() && l.LoadedGame.contains(p)) return "This move is in the loaded game";
  if (l.Variations.contains(p)) return "Positions in the ebook below this move";
  return "Click to play this move (or press the right arrow key)";
}

bool TCandidateListBox::viewportEvent(QEvent* event) {
  // Tooltips are answered here instead of by the default handling, and the event is always
  // consumed. An empty text hides any tooltip still showing.
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, viewport());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

QSize TCandidateListBox::sizeHint() const {
  // Twelve rows wide and six rows high at the current row height.
  return QSize(12 * fRowHeight, 6 * fRowHeight);
}

int TCandidateListBox::RowAt(int y) const {
  // Adds the scroll offset and divides by the row height: at height 43 with the bar at 100, y = 10
  // gives row 2. A negative y, or a point below the last row, gives -1.
  const int row = (y + verticalScrollBar()->value()) / fRowHeight;
  return y >= 0 && row < Count() ? row : -1;
}

void TCandidateListBox::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  if (fItems.empty()) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, kEmptyText);
    return;
  }
  // Paints only the rows that touch the viewport, from the one at its top edge to the one at its
  // bottom edge inclusive. Example: with the bar at 100, a 200-high viewport and rows of 43, rows
  // 2 to 6 are painted. Each row is drawn at its own origin through translate.
  const int first = verticalScrollBar()->value() / fRowHeight;
  const int last = (verticalScrollBar()->value() + viewport()->height()) / fRowHeight;
  for (int row = first; row <= last && row < Count(); ++row) {
    painter.save();
    painter.translate(RowRect(row).topLeft());
    fItems[row].Paint(painter, row == fHighlighted);
    painter.restore();
  }
}

void TCandidateListBox::Pressed(QMouseEvent* event) {
  // Only the left button acts. The row is highlighted, and scrolled into view if needed, before
  // any signal, so receivers see it as the highlighted row. A press on the edit button emits
  // editButtonClicked with the global position; any other press emits rowClicked.
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const int row = RowAt(at.y());
  if (row < 0) return;
  SetHighlightedRow(row);
  if (EditButtonRect(row).contains(at))
    emit editButtonClicked(row, event->globalPosition().toPoint());
  else
    emit rowClicked(row);
}

void TCandidateListBox::mousePressEvent(QMouseEvent* event) {
  Pressed(event);
}

// A double click takes the same path, so it emits a second rowClicked or editButtonClicked after
// the one from its first press.
void TCandidateListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  Pressed(event);
}

void TCandidateListBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Right:
      emit playRequested();
      return;
    case Qt::Key_Left:
      emit backRequested();
      return;
    case Qt::Key_Up:
    // Up and Down with no highlight both go to row 0. At either end the row is clamped and the
    // same row is emitted again: row 0 with Up gives clamp(-1, 0, n - 1) = 0.
    case Qt::Key_Down: {
      if (Count() == 0) return;
      const int step = event->key() == Qt::Key_Up ? -1 : 1;
      const int row = std::clamp(fHighlighted < 0 ? 0 : fHighlighted + step, 0, Count() - 1);
      SetHighlightedRow(row);
      emit highlightMoved(row);
      return;
    }
    default:
      // Other keys go to the base class, which handles scrolling keys such as Page Up and Page
      // Down.
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void TCandidateListBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Items carry their own width, so each one is updated here for Layout to fit the new width. The
  // width is held at 1 or more to keep the item's size positive.
  for (TCandidateListBoxItem& item : fItems)
    item.fItemWidth = float(std::max(1, viewport()->width()));
  UpdateScrollBar();
}

void TCandidateListBox::UpdateScrollBar() {
  // The range runs from 0 to the rows' total height minus the viewport height, never below 0.
  // Example: 10 rows of 43 in a 300-high viewport give 0 to 130. A page step is one viewport and a
  // single step is one row.
  verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
  verticalScrollBar()->setSingleStep(fRowHeight);
  verticalScrollBar()->setRange(0, std::max(0, Count() * fRowHeight - viewport()->height()));
}

void TCandidateListBox::ScrollTo(int row) {
  // Scrolls as little as needed: a row above the view is brought to the top, a row below it is
  // brought to the bottom, and a fully visible row leaves the bar alone. Example: row 9 at height
  // 43 (y 387 to 430) in a 300-high view with the bar at 0 sets the bar to 130.
  const int top = row * fRowHeight, bottom = top + fRowHeight;
  QScrollBar* bar = verticalScrollBar();
  if (top < bar->value())
    bar->setValue(top);
  else if (bottom > bar->value() + viewport()->height())
    bar->setValue(bottom - viewport()->height());
}

}  // namespace tav
