#pragma once
// The board display settings shared by every board diagram: colours,
// textures, piece set, frame, coordinates and animation. A plain record
// without Qt, so the program preferences can hold one and pass it by value.
#include <cstdint>
#include <string>

namespace tav {

// Piece sets. Any value outside 0..5 loads the set of kChessGraphicsKrillBig.
enum T2DChessGraphicsKind : std::uint8_t {
  kChessGraphicsLinaresSmall = 0,
  kChessGraphicsKrillBig = 1,
  kChessGraphicsMeridaBig = 2,
  kChessGraphicsLinaresBig = 3,
  kChessGraphicsHastingsBig = 4,
  kChessGraphicsZurichBig = 5,
};

constexpr int kMaximumTextures = 34;

struct TDiagram2DPreferences {
  bool ShowAlgebraicHints = true;
  bool ShowFrame = true;
  bool DrawShadows = false;  // kept for the preferences file; nothing draws it
  bool UseSquareBitmaps = true;
  bool UseFrameBitmaps = true;
  std::int32_t SpaceAroundDiagram = 6;  // pixels around the board
  bool UniformFrameAroundDiagram = true;
  std::uint32_t AnimationSpeed = 3000;  // 0 = no animation
  bool DrawLastMoveArrows = true;
  std::uint32_t LightSquareColor = 0xFFE6CFA5;  // ARGB
  std::uint32_t DarkSquareColor = 0xFFA57D5A;
  std::uint32_t FrameColor = 0xFF7D4100;
  std::int32_t LightSquareTexture = 9;  // 1..kMaximumTextures
  std::int32_t DarkSquareTexture = 16;
  std::int32_t FrameTexture = 30;
  T2DChessGraphicsKind ChessPieceKind = kChessGraphicsLinaresBig;
  std::uint32_t HighlightOneColor = 0xFFFFFF00;
  std::uint32_t HighlightTwoColor = 0xFFADFF2F;

  friend bool operator==(const TDiagram2DPreferences&, const TDiagram2DPreferences&) = default;
};

// Resets the fields whose stored value the board cannot use (a texture number
// outside 1..34, a negative margin or one above 200 pixels) to their
// defaults. Returns true when anything was changed.
bool ResetUnusableDiagramPreferences(TDiagram2DPreferences& preferences);

// Image names: "148PIEC5" is the white queen of kChessGraphicsLinaresBig,
// "150TEX009" texture 9.
std::string PieceImageName(int kind, int piece);
std::string TextureImageName(int number);
// Side in pixels of the piece images of a set: 80 for
// kChessGraphicsLinaresSmall, 150 for the others.
int PieceImageSize(int kind);

}  // namespace tav
