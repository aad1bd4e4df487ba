/*
 * Checks the PNG piece and texture images that T2DPieceLibraryPNG loads by name, and how a library
 * object picks its images from its preferences. The image tests load each piece image of kinds 0
 * to 5 and each texture 1 to 34. They judge size, transparency, lightness and seams with the pixel
 * helpers OpaqueShare, LightShare and EdgeAndInnerDifference. The object tests cover several
 * things: nothing is loaded before Setup; Setup loads the default set and textures; setters and
 * SetPreferences change the images; and refused numbers leave the chosen images and preferences
 * untouched.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/view/piece_library.h"
#include "core/errors.h"
#include "qt_test_environment.h"

namespace tav::test {
namespace {

// Fraction of all pixels whose alpha is exactly 255, so partly transparent edge pixels count as
// uncovered; for example, 2,250 opaque pixels in a 150×150 image give 0.1.
double OpaqueShare(const QImage& image) {
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) == 255;
  return double(opaque) / (image.width() * image.height());
}

// The share of the piece's opaque pixels that are light.
double LightShare(const QImage& image) {
  int light = 0, count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) {
        // qGray folds red, green and blue into one 0–255 lightness, and anything above 170 counts
        // as light; only fully opaque pixels enter the count, so the transparent background does
        // not dilute the share.
        light += qGray(image.pixel(x, y)) > 170;
        ++count;
      }
  return double(light) / count;
}

TEST(PieceLibrary, EveryPieceImageIsPresentSquareAndTransparentAroundThePiece) {
  // Six kinds times twelve pieces gives 72 images, each checked under its own trace name so that a
  // failure names the file.
  for (int kind = 0; kind <= 5; ++kind)
    for (int piece = 1; piece <= 12; ++piece) {
      const std::string name = PieceImageName(kind, piece);
      SCOPED_TRACE(name);
      const QImage image = T2DPieceLibraryPNG::LoadImage(name);
      ASSERT_FALSE(image.isNull());
      // Kind 0 images are 80 pixels a side and all other kinds 150, which agrees with the 80×80
      // check after switching to kChessGraphicsLinaresSmall below.
      const int side = kind == 0 ? 80 : 150;
      EXPECT_EQ(image.width(), side);
      EXPECT_EQ(image.height(), side);
      EXPECT_TRUE(image.hasAlphaChannel());
      // All four corners must be fully transparent, so the piece never fills its tile edge to
      // edge.
      for (QPoint corner :
           {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0);
      // The piece itself is opaque: the middle of its lower half is covered.
      EXPECT_EQ(qAlpha(image.pixel(side / 2, side * 3 / 4)), 255);
      // At least a tenth of the tile must be covered, e.g. more than 640 opaque pixels in an 80×80
      // image.
      EXPECT_GT(OpaqueShare(image), 0.1);
      // A white piece is lighter than its black twin.
      if (piece <= 6)
        EXPECT_GT(LightShare(image),
                  LightShare(T2DPieceLibraryPNG::LoadImage(PieceImageName(kind, piece + 6))) + 0.2);
    }
}

TEST(PieceLibrary, TheSetsLookDifferent) {
  // Compares the ten pairs of kinds 1 to 5 through piece 5 only; kind 0 is left out because its
  // images have a different size anyway.
  for (int a = 1; a <= 5; ++a)
    for (int b = a + 1; b <= 5; ++b)
      EXPECT_NE(T2DPieceLibraryPNG::LoadImage(PieceImageName(a, 5)),
                T2DPieceLibraryPNG::LoadImage(PieceImageName(b, 5)))
          << a << " " << b;
}

// The mean colour difference between neighbouring pixel columns (or rows),
// inside the tile and across its wrap-around edge.
void EdgeAndInnerDifference(const QImage& image, bool columns, double& edge, double& inner) {
  // Textures are square, so the width also serves as the length of each column or row.
  const int n = image.width();
  // Swapping the coordinates lets rows be compared by the same code as columns: with columns
  // false, at(i, j) reads row i.
  auto at = [&](int i, int j) { return columns ? image.pixel(i, j) : image.pixel(j, i); };
  auto diff = [&](int i1, int i2) {
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      const QRgb a = at(i1, j), b = at(i2, j);
      // Sum of the absolute red, green and blue differences, 0 to 765 for one pixel pair, then
      // averaged over the n pixels of the line.
      sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
             std::abs(qBlue(a) - qBlue(b));
    }
    return sum / n;
  };
  // The last line against the first is the seam that shows when the tile is repeated side by side
  // or top to bottom.
  edge = diff(n - 1, 0);
  inner = 0;
  // Averages the n − 1 neighbouring pairs inside the tile, e.g. 149 pairs for a 150-pixel texture.
  for (int i = 0; i + 1 < n; ++i) inner += diff(i, i + 1);
  inner /= n - 1;
}

TEST(PieceLibrary, TexturesAreOpaqueTilesWithoutSeams) {
  EXPECT_EQ(T2DPieceLibraryPNG::GetMaximumTextures(), 34);
  for (int n = 1; n <= 34; ++n) {
    const std::string name = TextureImageName(n);
    SCOPED_TRACE(name);
    const QImage image = T2DPieceLibraryPNG::LoadImage(name);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(150, 150));
    // Textures must be fully opaque: unlike piece images they carry no alpha channel at all.
    EXPECT_FALSE(image.hasAlphaChannel());
    for (bool columns : {true, false}) {
      double edge, inner;
      EdgeAndInnerDifference(image, columns, edge, inner);
      // The seam may exceed the tile's usual neighbour step by a factor of 2.5 plus 3; with inner
      // 4.0, edge must stay below 13.0.
      EXPECT_LT(edge, 2.5 * inner + 3) << (columns ? "left/right" : "top/bottom");
    }
  }
  // Texture names pad the number to three digits after the size prefix.
  EXPECT_EQ(TextureImageName(9), "150TEX009");
  EXPECT_EQ(TextureImageName(34), "150TEX034");
}

TEST(PieceLibrary, LoadsNothingUntilSetUpThenFollowsTheSettings) {
  T2DPieceLibraryPNG library;
  EXPECT_FALSE(library.HasPieceImages());
  EXPECT_TRUE(library.PieceImage(5).isNull());
  // Before Setup no texture is loaded and the light square comes back as a 10×10 placeholder
  // image.
  EXPECT_EQ(library.LightSquareImage().size(), QSize(10, 10));
  EXPECT_EQ(library.GetPreferences(), TDiagram2DPreferences{});

  // Setup loads the default preferences: the set named with prefix 148 and textures 9, 16 and 30
  // for light squares, dark squares and frame.
  library.Setup();
  ASSERT_TRUE(library.HasPieceImages());
  EXPECT_EQ(library.PieceImage(5), T2DPieceLibraryPNG::LoadImage("148PIEC5"));
  EXPECT_EQ(library.LightSquareImage(), T2DPieceLibraryPNG::LoadImage("150TEX009"));
  EXPECT_EQ(library.DarkSquareImage(), T2DPieceLibraryPNG::LoadImage("150TEX016"));
  EXPECT_EQ(library.FrameImage(), T2DPieceLibraryPNG::LoadImage("150TEX030"));

  // kChessGraphicsLinaresSmall is kind 0, so its pieces come in the 80-pixel size.
  library.SetPieceType(kChessGraphicsLinaresSmall);
  EXPECT_EQ(library.PieceImage(12).size(), QSize(80, 80));
  EXPECT_EQ(library.GetChessPieceKind(), 0);
  // An unknown set number falls back to the set of kChessGraphicsKrillBig.
  library.SetPieceType(9);
  EXPECT_EQ(library.PieceImage(1), T2DPieceLibraryPNG::LoadImage("150PIEC1"));

  // A texture setter changes both the stored number and the loaded image at once.
  library.SetLightSquareTexture(34);
  EXPECT_EQ(library.GetLightSquareTexture(), 34);
  EXPECT_EQ(library.LightSquareImage(), T2DPieceLibraryPNG::LoadImage("150TEX034"));
}

TEST(PieceLibrary, BadTextureNumbersAreRefusedAndChangeNothing) {
  T2DPieceLibraryPNG library;
  library.Setup();
  const QImage before = library.DarkSquareImage();
  // Texture numbers run from 1 to 34, so 0 and 35 are just outside, and −1 checks a negative;
  // after each refusal the number stays at the default 16 and the image stays the same.
  for (int bad : {0, 35, -1}) {
    EXPECT_THROW(library.SetDarkSquareTexture(bad), EAssertionFailed);
    EXPECT_EQ(library.GetDarkSquareTexture(), 16);
    EXPECT_EQ(library.DarkSquareImage(), before);
  }
  // A preference set with one bad field is refused as a whole; the valid ChessPieceKind it carries
  // is not applied either, so the pieces stay those of set 148.
  TDiagram2DPreferences bad;
  bad.FrameTexture = 99;
  bad.ChessPieceKind = kChessGraphicsZurichBig;
  EXPECT_THROW(library.SetPreferences(bad), EAssertionFailed);
  EXPECT_EQ(library.GetPreferences(), TDiagram2DPreferences{});
  EXPECT_EQ(library.PieceImage(5), T2DPieceLibraryPNG::LoadImage("148PIEC5"));
}

TEST(PieceLibrary, SettingsRoundTripAndDefaults) {
  T2DPieceLibraryPNG library;
  TDiagram2DPreferences p;
  p.ShowAlgebraicHints = false;
  p.AnimationSpeed = 0;
  p.LightSquareTexture = 4;
  p.ChessPieceKind = kChessGraphicsMeridaBig;
  p.HighlightTwoColor = 0xFF123456;
  // SetPreferences works without an earlier Setup: piece 1 comes straight from set 149 afterwards.
  library.SetPreferences(p);
  EXPECT_EQ(library.GetPreferences(), p);
  EXPECT_EQ(library.PieceImage(1), T2DPieceLibraryPNG::LoadImage("149PIEC1"));
  // The toggle flips the false stored above to true.
  library.ToggleShowAlgebraicHints();
  EXPECT_TRUE(library.GetShowAlgebraicHints());
  // Back to defaults restores the whole default-constructed preference set, including the toggled
  // hint flag and the highlight colour.
  library.SwitchPreferencesToDefaults();
  EXPECT_EQ(library.GetPreferences(), TDiagram2DPreferences{});
}

}  // namespace
}  // namespace tav::test
