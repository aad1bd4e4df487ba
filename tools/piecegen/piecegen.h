#pragma once
// Drawing of the board images: piece sets from the chess glyphs of a font,
// and seamless square and frame textures from seeded noise.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <vector>

namespace piecegen {

// How one piece set looks. Sizes are fractions of the image side so a set
// looks the same whatever its pixel size.
struct PieceStyle {
  QString prefix;  // image names are prefix + piece code 1..12
  int size;        // square images of size x size pixels
  double height;   // height of the king as a fraction of the side
  QColor whiteTop, whiteBottom, whiteLine;
  QColor blackTop, blackBottom, blackDetail, blackLine;
  double outline;                         // outer outline width
  double lineWeight;                      // extra weight of the inner drawing lines
  double shadowDx, shadowDy, shadowBlur;  // drop shadow (blur 0 = none)
  double shadowAlpha;
  double halo;  // light rim around black pieces (0 = none)
  bool sheen;   // a soft highlight on the upper left of each body
};

const std::vector<PieceStyle>& PieceSets();

// piece: 1..6 white pawn, knight, bishop, rook, queen, king; 7..12 black.
QImage DrawPiece(const PieceStyle& style, int piece, const QFont& font);

constexpr int kTextureCount = 34;
constexpr int kTextureSize = 150;
// number: 1..kTextureCount. Opaque, tiles without seams.
QImage DrawTexture(int number);

}  // namespace piecegen
