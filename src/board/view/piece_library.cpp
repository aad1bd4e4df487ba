/*
 * Loads the board images from PNG data compiled in as Qt resources and keeps them with the display
 * settings that chose them. Setup reads every image the settings name, while SetPieceType and the
 * texture setters each reload one part. SetPreferences wraps Setup and restores the old settings
 * when a load fails. Each image or setting change bumps fGeneration, so diagrams can tell when to
 * rebuild.
 */
#include "board/view/piece_library.h"

#include <QFile>

#include "core/errors.h"

// The images are compiled into the library as Qt resources; referencing the
// initialiser keeps the linker from dropping them from the static library.
static void InitBoardImages() {
  // The function-local static runs the lambda once, on the first call, so repeated calls register
  // the resources only once.
  static const bool done = [] {
    Q_INIT_RESOURCE(board_images);
    return true;
  }();
  (void)done;
}

namespace tav {

T2DPieceLibraryPNG::T2DPieceLibraryPNG() {
  InitBoardImages();
  for (QImage* texture : {&fLightSquareBitmap, &fDarkSquareBitmap, &fFrameBitmap}) {
    *texture = QImage(10, 10, QImage::Format_RGB32);
    texture->fill(Qt::white);
  }
}

QImage T2DPieceLibraryPNG::LoadImage(const std::string& name) {
  InitBoardImages();
  // A name missing from the resources gives a null image, not an exception; callers check isNull.
  QImage image(QString(":/board/") + QString::fromStdString(name), "PNG");
  return image;
}

// Everything is loaded before anything is replaced, so a failed load leaves
// the library as it was.
void T2DPieceLibraryPNG::Setup() {
  QImage light = LoadTexture(fPreferences.LightSquareTexture);
  QImage dark = LoadTexture(fPreferences.DarkSquareTexture);
  QImage frame = LoadTexture(fPreferences.FrameTexture);
  // LoadPieces fills a temporary array, so fChessPieceBitmaps is replaced only when all twelve
  // pieces loaded.
  fChessPieceBitmaps = LoadPieces(fPreferences.ChessPieceKind);
  fLightSquareBitmap = std::move(light);
  fDarkSquareBitmap = std::move(dark);
  fFrameBitmap = std::move(frame);
  // Setup assigns the fields directly rather than through Change, so it bumps the generation
  // itself.
  ++fGeneration;
}

std::array<QImage, 13> T2DPieceLibraryPNG::LoadPieces(int kind) {
  std::array<QImage, 13> images;
  for (int piece = 1; piece <= 12; ++piece) {
    const std::string name = PieceImageName(kind, piece);
    images[piece] = LoadImage(name);
    TAV_ASSERT(!images[piece].isNull(), "The piece image " + name + " is missing.", "PieceLibrary");
  }
  return images;
}

void T2DPieceLibraryPNG::SetPieceType(int kind) {
  // Pieces load before the setting changes, so a missing image leaves both the kind and the images
  // as they were.
  fChessPieceBitmaps = LoadPieces(kind);
  Change(fPreferences.ChessPieceKind, kind);
}

QImage T2DPieceLibraryPNG::LoadTexture(int number) const {
  TAV_ASSERT(number >= 1 && number <= kMaximumTextures,
             "There is no texture number " + std::to_string(number) + ".", "PieceLibrary");
  const std::string name = TextureImageName(number);
  QImage image = LoadImage(name);
  TAV_ASSERT(!image.isNull(), "The texture image " + name + " is missing.", "PieceLibrary");
  return image;
}

void T2DPieceLibraryPNG::SetLightSquareTexture(int number) {
  fLightSquareBitmap = LoadTexture(number);
  Change(fPreferences.LightSquareTexture, number);
}

void T2DPieceLibraryPNG::SetDarkSquareTexture(int number) {
  fDarkSquareBitmap = LoadTexture(number);
  Change(fPreferences.DarkSquareTexture, number);
}

void T2DPieceLibraryPNG::SetFrameTexture(int number) {
  fFrameBitmap = LoadTexture(number);
  Change(fPreferences.FrameTexture, number);
}

void T2DPieceLibraryPNG::SetPreferences(const TDiagram2DPreferences& preferences) {
  const TDiagram2DPreferences previous = fPreferences;
  fPreferences = preferences;
  try {
    Setup();
  } catch (...) {
    // Setup replaces nothing when it throws, so restoring the settings keeps them matching the
    // images still in use.
    fPreferences = previous;
    throw;
  }
}

void T2DPieceLibraryPNG::SwitchPreferencesToDefaults() {
  SetPreferences(TDiagram2DPreferences{});
}

const QImage& T2DPieceLibraryPNG::PieceImage(PieceType piece) const {
  static const QImage none;
  // A static null image gives out-of-range codes a reference that stays valid.
  return piece >= 1 && piece <= 12 ? fChessPieceBitmaps[piece] : none;
}

}  // namespace tav
