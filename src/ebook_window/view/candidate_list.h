#pragma once
// The candidate list: one custom-drawn row per candidate (notation, game
// results ribbon, colour marks, numeric assessment, backsolved rate glyph,
// loaded-game mark, subtree size, edit button, and the game tree's counts
// and latest year when the tree holds the position the move leads to).
#include <QAbstractScrollArea>
#include <QFont>
#include <QRectF>
#include <vector>

#include "core/notation.h"
#include "ebook_window/ebook_controller.h"

namespace tav {

// Where the parts of a row of height H lie (see TCandidateListBoxItem).
struct TCandidateRowLayout {
  QRectF Notation;
  QRectF Ribbon;
  QRectF Red, Yellow, Green;
  QRectF Assessment;
  QRectF RateGlyph;
  QRectF LoadedGame;  // empty when the candidate is not in the loaded game
  QRectF Variations;
  QRectF EditButton;
  QRectF Statistics;  // empty without game statistics
  double NotationFontSize = 0;
  double SmallFontSize = 0;
};

// One row: the values it shows and how it draws them.
class TCandidateListBoxItem {
 public:
  // Both sizes must be positive (an assertion otherwise).
  TCandidateListBoxItem(float height, float width);

  // Fills the row from the controller's row data; `letters` turn the piece
  // letters of the notation into figurines.
  void Fill(const TCandidateRowData& row, const TPieceLetters& letters);
  // The notation gives up width, down to 2.5 row heights, when the row is
  // narrower than all its parts at their full widths.
  TCandidateRowLayout Layout() const;
  // The narrowest row that still shows every part whole.
  int MinimumWidth() const;
  // Draws the row with its top left at (0, 0).
  void Paint(QPainter& painter, bool highlighted) const;
  // Texts as drawn.
  QString NotationText() const;
  QString AssessmentText() const;  // " " for none, "+35"
  QString VariationsText() const;  // " " for 0 and 1, "12,345"
  bool RibbonVisible() const;
  // The game statistics: "1,204 / 980 / 716" (White wins / draws / Black
  // wins) and "2,900 games, 2023"; empty without statistics.
  QString StatisticsCountsText() const;
  QString StatisticsGamesText() const;

  std::string fMoveNotation;
  float fItemHeight;
  float fItemWidth;
  int fNumericAssessment = kNoNumericAssessment;
  int fBacksolvedVariations = 0;
  std::uint8_t fBacksolvedInformantRateSymbol = kNoRate;
  std::uint8_t fStaticInformantRateSymbol = kNoRate;
  bool fColorCodeRed = false;
  bool fColorCodeYellow = false;
  bool fColorCodeGreen = false;
  int fZovuVedadiWhiteWins = -1;
  int fZovuVedadiDraws = -1;
  int fZovuVedadiBlackWins = -1;
  int fZovuVedadiLatestYear = 0;
  bool fIsInLoadedGame = false;

 private:
  TCandidateRowLayout LayoutWithNotation(double notationWidth) const;

  QString fFigurineText;
};

class TCandidateListBox : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TCandidateListBox(QWidget* parent = nullptr);
  // Rows are |font size| × 10 / 8 pixels high.
  void SetRowHeight(int height);
  int RowHeight() const { return fRowHeight; }
  void SetRows(const std::vector<TCandidateRowData>& rows, const TPieceLetters& letters);
  const std::vector<TCandidateListBoxItem>& Items() const { return fItems; }
  int Count() const { return int(fItems.size()); }
  // -1: no row highlighted.
  void SetHighlightedRow(int row);
  int HighlightedRow() const { return fHighlighted; }
  // Viewport rectangle of a row, and of its edit button.
  QRect RowRect(int row) const;
  QRect EditButtonRect(int row) const;
  // What the row part under a point of the viewport is, for its tooltip.
  QString ToolTipAt(const QPoint& at) const;
  // Wide enough for every part of a row, high enough for three rows.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
  // Shown in place of the rows while there are none.
  static constexpr const char* kEmptyText = "Play a move on the board or type it in the Move box";

 signals:
  // A click or a double click on a row (not on its edit button).
  void rowClicked(int row);
  void editButtonClicked(int row, QPoint globalPos);
  // The user moved the highlight with the keyboard.
  void highlightMoved(int row);
  void playRequested();
  void backRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  int RowAt(int y) const;
  void Pressed(QMouseEvent* event);
  void UpdateScrollBar();
  void ScrollTo(int row);

  std::vector<TCandidateListBoxItem> fItems;
  int fRowHeight = 43;
  int fHighlighted = -1;
};

}  // namespace tav
