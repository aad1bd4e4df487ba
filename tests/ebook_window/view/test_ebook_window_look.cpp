// The ebook window's look: a dozen annotated candidates rendered at two
// screen sizes (the pictures are left in the build folder to be looked at),
// and the parts of a candidate row where they belong.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "ebook_window/view/rate_glyphs.h"
#include "window_rig.h"

namespace tav::test {
namespace {

// 1.e4 with twelve answers, rates, assessments, marks, symbols and a name.
void BuildAnnotatedPosition(WindowRig& rig) {
  rig.Type("e4");
  const struct {
    const char* move;
    int rateItem;  // informant-rate box item (0: none)
    int assessment;
    const char* mark;
  } answers[] = {
      {"c5!", 5, 25, "Mark Green"},
      {"e5", 4, 20, "Mark Green"},
      {"e6", 3, 30, ""},
      {"c6", 4, 28, "Mark Yellow"},
      {"d5", 3, 45, ""},
      {"Nf6?!", 2, 60, "Mark Red"},
      {"d6", 3, 40, ""},
      {"g6", 5, 35, "Mark Yellow"},
      {"Nc6!?", 6, 38, ""},
      {"b6", 2, 70, ""},
      {"a6?", 2, 90, "Mark Red"},
      {"g5??", 1, 250, "Mark Red"},
  };
  for (const auto& a : answers) {
    rig.Type(a.move);
    if (a.rateItem) rig.w->RateBox()->activated(a.rateItem);
    rig.dialogs.assessments.push_back(a.assessment);
    rig.Menu("Numeric Assessment...");
    rig.Menu("Back One Ply");
    if (*a.mark) rig.Menu(a.mark);
  }
  rig.dialogs.names.push_back("King's Pawn Opening");
  rig.Menu("Position Name...");
  rig.w->RateBox()->activated(3);
  rig.dialogs.assessments.push_back(30);
  rig.Menu("Numeric Assessment...");
  QTest::keyClicks(rig.w->CommentEditor(),
                   "The most popular first move. Black's main answers are the open "
                   "games (1...e5) and the Sicilian (1...c5).");
}

TEST(EbookWindowLook, RendersAtCommonScreenSizes) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  BuildAnnotatedPosition(rig);
  rig.Menu("Back One Ply");
  rig.Type("e4");  // the list now shows the twelve rows from the top
  rig.w->RunPendingTimers();
  for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
    rig.w->resize(size);
    QTest::qWait(0);
    const QImage image = rig.w->grab().toImage();
    ASSERT_EQ(image.size(), size);
    const QString name = QString("ebook_window_%1x%2.png").arg(size.width()).arg(size.height());
    EXPECT_TRUE(image.save(QString::fromStdString((BinaryDir() / name.toStdString()).string())));
    // The board fills most of the left panel's height.
    EXPECT_GT(rig.w->Diagram()->height(), size.height() / 2);
  }
  EXPECT_EQ(rig.w->CandidateList()->Count(), 12);
  // The ebook stays in the build folder too, for looking at it in the program.
  rig.Close();
  std::filesystem::copy_file(rig.file, BinaryDir() / "ebook_window_look.4MD",
                             std::filesystem::copy_options::overwrite_existing);
}

// Where a widget lies in the window.
QRect InWindow(const QWidget* widget, const QWidget* window) {
  return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

TEST(EbookWindowLook, EveryControlIsWholeFromSmallToLargeWindows) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  BuildAnnotatedPosition(rig);
  rig.Menu("Back One Ply");
  rig.Type("e4");
  rig.w->RunPendingTimers();
  TCandidateListBox* list = rig.w->CandidateList();
  int lastList = 0, lastGrid = 0;
  for (const QSize size :
       {QSize(640, 480), QSize(800, 600), QSize(1280, 800), QSize(1920, 1080), QSize(3840, 2160)}) {
    SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    rig.w->resize(size);
    QApplication::processEvents();
    // Below 800x600 the window may keep a few pixels more than asked.
    EXPECT_LE(rig.w->minimumSizeHint().width(), 660);
    EXPECT_LE(rig.w->minimumSizeHint().height(), 480);
    ASSERT_EQ(rig.w->size(), size.expandedTo(rig.w->minimumSizeHint()));
    const QRect window = rig.w->rect();

    // The five buttons under the board, side by side, under the board.
    const QWidget* boardPanel = rig.w->Diagram()->parentWidget();
    int right = -1;
    for (const QToolButton* b : rig.w->BoardButtons()) {
      EXPECT_TRUE(boardPanel->rect().contains(b->geometry()));
      EXPECT_TRUE(window.contains(InWindow(b, rig.w)));
      EXPECT_GT(b->y(), rig.w->Diagram()->geometry().bottom());
      EXPECT_GT(b->x(), right);
      right = b->geometry().right();
    }
    // Every control of the controls panel whole, its labels not squeezed.
    const QWidget* controls = rig.w->SideToMovePane()->parentWidget();
    EXPECT_TRUE(window.contains(InWindow(controls, rig.w)));
    for (const QWidget* c : controls->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!c->isVisible()) continue;
      EXPECT_TRUE(controls->rect().contains(c->geometry())) << c->metaObject()->className();
      if (c->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) {
        EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->metaObject()->className();
      }
    }
    // The candidate rows: no horizontal scroll bar, each row in sight with
    // its edit button whole, at least three of them.
    EXPECT_TRUE(window.contains(InWindow(list, rig.w)));
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    const QRect view = list->viewport()->rect();
    int whole = 0;
    for (int row = 0; row < list->Count(); ++row) {
      if (!view.contains(list->RowRect(row))) continue;
      EXPECT_TRUE(view.contains(list->EditButtonRect(row))) << "row " << row;
      ++whole;
    }
    EXPECT_GE(whole, 3);
    // The grid and the list take the height they are given.
    EXPECT_GE(rig.w->PastMovesGrid()->height(),
              2 * rig.w->PastMovesGrid()->verticalHeader()->defaultSectionSize());
    EXPECT_GE(list->height(), lastList);
    EXPECT_GE(rig.w->PastMovesGrid()->height(), lastGrid);
    lastList = list->height();
    lastGrid = rig.w->PastMovesGrid()->height();
    EXPECT_TRUE(window.contains(InWindow(rig.w->CommentEditor(), rig.w)));
    // From 1280×800 up, the board and its buttons fill most of their panel.
    if (size.width() >= 1280) {
      const int below = boardPanel->height() - rig.w->BoardButtons()[0]->geometry().bottom();
      EXPECT_LT(below, boardPanel->height() / 5);
    }
  }
}

TEST(EbookWindowLook, TheCandidateListShowsItsTopAfterAPositionChange) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  BuildAnnotatedPosition(rig);
  rig.w->resize(800, 600);
  rig.Menu("Back One Ply");
  rig.Type("e4");
  TCandidateListBox* list = rig.w->CandidateList();
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());  // the user scrolled down
  rig.Menu("Back One Ply");
  rig.Type("e4");
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(list->RowRect(0).top(), 0);
  // Rows without a highlight start at the top too.
  bar->setValue(bar->maximum());
  std::vector<TCandidateRowData> rows(12);
  for (TCandidateRowData& row : rows) row.MoveNotation = "a3";
  list->SetRows(rows, TPieceLetters{});
  list->SetHighlightedRow(-1);
  EXPECT_EQ(bar->value(), 0);
}

TEST(EbookWindowLook, EachPaneSaysWhatItIs) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  TCandidateListBox* list = rig.w->CandidateList();
  ASSERT_EQ(list->Count(), 0);
  EXPECT_EQ(list->ToolTipAt(QPoint(10, 10)), "Play a move on the board or type it in the Move box");
  QStringList headings;
  for (const QLabel* label : rig.w->findChildren<QLabel*>()) headings << label->text();
  for (const char* heading : {"Moves played", "Candidate moves", "Comment", "Certainty", "Move"})
    EXPECT_TRUE(headings.contains(heading)) << heading;
  EXPECT_FALSE(rig.w->CommentEditor()->placeholderText().isEmpty());
  const QWidget* tipped[] = {
      rig.w->AssessmentPane(),    rig.w->CertaintyBar(),  rig.w->BacksolvedRateLabel(),
      rig.w->RateBox(),           rig.w->MoveBox(),       rig.w->CommentEditor(),
      rig.w->TakeBackIndicator(), rig.w->BoardNameLabel()};
  for (const QWidget* w : tipped)
    EXPECT_FALSE(w->toolTip().isEmpty()) << w->metaObject()->className();
  // One family across the window; the candidate rows keep the preference's size.
  EXPECT_EQ(rig.w->CommentEditor()->font().family(), rig.w->font().family());
  EXPECT_EQ(list->RowHeight(), std::abs(rig.settings.CandidateFont.Size) * 10 / 8);

  // Each part of a row says what it is.
  BuildAnnotatedPosition(rig);
  rig.Menu("Back One Ply");
  rig.Type("e4");
  const TCandidateRowLayout l = list->Items()[0].Layout();
  const QPoint row = list->RowRect(0).topLeft();
  QStringList tips;
  for (const QRectF part : {l.Notation.adjusted(0, 0, -l.Notation.width() / 2, 0), l.Red, l.Green,
                            l.Assessment, l.RateGlyph, l.Variations, l.EditButton})
    tips << list->ToolTipAt(row + part.center().toPoint());
  for (const QString& tip : tips) EXPECT_FALSE(tip.isEmpty());
  tips.removeDuplicates();
  EXPECT_EQ(tips.size(), 6);  // red and green share theirs
}

TEST(EbookWindowLook, CandidateRowParts) {
  TCandidateListBoxItem item(40, 600);
  TCandidateRowData row;
  row.MoveNotation = "Nf3!?";
  row.NumericAssessment = 35;
  row.BacksolvedVariations = 12345;
  row.BacksolvedRate = kWhiteAd;
  row.Red = row.Green = true;
  row.ZovuVedadiWhiteWins = 5;
  row.ZovuVedadiDraws = 3;
  row.ZovuVedadiBlackWins = 2;
  row.ZovuVedadiLatestYear = 2023;
  item.Fill(row, TPieceLetters{});
  EXPECT_EQ(item.AssessmentText(), "+35");
  EXPECT_EQ(item.VariationsText(), "12,345");
  EXPECT_TRUE(item.RibbonVisible());
  const TCandidateRowLayout l = item.Layout();
  // Height 40: gaps of 4 and 2, squares of 10, each part right of the one before.
  EXPECT_EQ(l.Notation, QRectF(6, 0.6, 164, 39.2));
  EXPECT_EQ(l.Ribbon, QRectF(154, 4, 64, 32));
  EXPECT_EQ(l.Red, QRectF(222, 2, 10, 10));
  EXPECT_EQ(l.Green, QRectF(222, 26, 10, 10));
  EXPECT_EQ(l.Assessment.left(), 236);
  EXPECT_EQ(l.RateGlyph.left(), l.Assessment.right() + 4);
  EXPECT_TRUE(l.LoadedGame.isNull());
  EXPECT_EQ(l.Variations.left(), l.RateGlyph.right() + 4);
  EXPECT_EQ(l.EditButton, QRectF(l.Variations.right() + 8, 12, 32, 16));
  EXPECT_DOUBLE_EQ(l.SmallFontSize, 16);
  // The game statistics come last: counts, then games and the latest year.
  EXPECT_EQ(l.Statistics.left(), l.EditButton.right() + 8);
  EXPECT_EQ(item.StatisticsCountsText(), "5 / 3 / 2");
  EXPECT_EQ(item.StatisticsGamesText(), "10 games, 2023");
  TCandidateListBoxItem many(40, 600);
  row.ZovuVedadiWhiteWins = 1204;
  row.ZovuVedadiDraws = 0;
  row.ZovuVedadiBlackWins = 1;
  row.ZovuVedadiLatestYear = 0;
  many.Fill(row, TPieceLetters{});
  EXPECT_EQ(many.StatisticsCountsText(), "1,204 / 0 / 1");
  EXPECT_EQ(many.StatisticsGamesText(), "1,205 games");
  // Without statistics (no tree, or a position it does not hold) nothing is
  // shown and the other parts keep their places.
  TCandidateListBoxItem none(40, 600);
  row.ZovuVedadiWhiteWins = row.ZovuVedadiDraws = row.ZovuVedadiBlackWins = -1;
  none.Fill(row, TPieceLetters{});
  EXPECT_TRUE(none.Layout().Statistics.isEmpty());
  EXPECT_EQ(none.StatisticsCountsText(), "");
  EXPECT_EQ(none.Layout().EditButton, l.EditButton);
  // No assessment and a subtree of one position show blanks.
  TCandidateListBoxItem blank(40, 600);
  row.NumericAssessment = kNoNumericAssessment;
  row.BacksolvedVariations = 1;
  blank.Fill(row, TPieceLetters{});
  EXPECT_EQ(blank.AssessmentText(), " ");
  EXPECT_EQ(blank.VariationsText(), " ");
  // A small row uses the larger small font and a taller button.
  TCandidateListBoxItem small(20, 300);
  EXPECT_DOUBLE_EQ(small.Layout().SmallFontSize, 14);
  EXPECT_EQ(small.Layout().EditButton.height(), 14);
  EXPECT_THROW(TCandidateListBoxItem(0, 100), EAssertionFailed);
  // A narrow row takes the room from its notation, down to its least width.
  TCandidateListBoxItem narrow(40, float(item.MinimumWidth()));
  const TCandidateRowLayout n = narrow.Layout();
  EXPECT_NEAR(n.Notation.width(), 100, 1);
  EXPECT_LE(n.EditButton.right(), narrow.fItemWidth);
  EXPECT_EQ(n.EditButton.width(), l.EditButton.width());

  // The painted row: red and green marks, no yellow, a white-grey-black ribbon.
  QImage image(600, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    item.Paint(p, false);
  }
  EXPECT_EQ(QColor(image.pixel(l.Red.center().toPoint())), QColor(0xFF, 0, 0));
  EXPECT_EQ(QColor(image.pixel(l.Green.center().toPoint())), QColor(0, 0x80, 0));
  EXPECT_EQ(QColor(image.pixel(l.Yellow.center().toPoint())), QColor(Qt::white));
  const QPointF mid = l.Ribbon.center();
  EXPECT_EQ(QColor(image.pixel(QPoint(int(l.Ribbon.left() + 5), int(mid.y())))), QColor(Qt::white));
  EXPECT_EQ(QColor(image.pixel(QPoint(int(l.Ribbon.left() + 40), int(mid.y())))),
            QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(QColor(image.pixel(QPoint(int(l.Ribbon.right() - 5), int(mid.y())))),
            QColor(Qt::black));
}

TEST(EbookWindowLook, EveryRateHasItsOwnGlyph) {
  std::vector<QImage> glyphs;
  for (int rate = 0; rate <= 10; ++rate) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintInformantRateGlyph(p, QRectF(0, 0, 40, 40), rate, Qt::black);
    p.end();
    glyphs.push_back(image);
  }
  QImage blank(40, 40, QImage::Format_RGB32);
  blank.fill(Qt::white);
  for (int rate = 0; rate <= 10; ++rate) {
    EXPECT_EQ(glyphs[rate] == blank, rate == kNoRate) << rate;
    for (int other = rate + 1; other <= 10; ++other)
      EXPECT_NE(glyphs[rate], glyphs[other]) << rate << " " << other;
  }
}

}  // namespace
}  // namespace tav::test
