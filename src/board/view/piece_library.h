#pragma once
// The images every board diagram draws with: the twelve pieces of the chosen
// set, the light square, dark square and frame textures, and the board
// display settings. One library is shared by all diagrams.
#include <QImage>
#include <array>
#include <cstdint>

#include "board/diagram_preferences.h"
#include "core/board.h"

namespace tav {

class T2DPieceLibraryPNG {
 public:
  // Default settings, 10 x 10 placeholder textures, no piece images yet.
  T2DPieceLibraryPNG();

  // Loads the piece set and the three textures the settings name. A missing
  // image throws EAssertionFailed.
  void Setup();
  void SetPieceType(int kind);
  // Texture numbers 1..kMaximumTextures; another number throws
  // EAssertionFailed and keeps the texture in use.
  void SetLightSquareTexture(int number);
  void SetDarkSquareTexture(int number);
  void SetFrameTexture(int number);

  TDiagram2DPreferences GetPreferences() const { return fPreferences; }
  // Copies every field, then reloads the textures and the piece set.
  void SetPreferences(const TDiagram2DPreferences& preferences);
  void SwitchPreferencesToDefaults();

  // Plain field access; nothing is reloaded.
  std::uint32_t GetAnimationSpeed() const { return fPreferences.AnimationSpeed; }
  void SetAnimationSpeed(std::uint32_t speed) { Change(fPreferences.AnimationSpeed, speed); }
  int GetSpaceAroundDiagram() const { return fPreferences.SpaceAroundDiagram; }
  void SetSpaceAroundDiagram(int space) { Change(fPreferences.SpaceAroundDiagram, space); }
  bool GetShowAlgebraicHints() const { return fPreferences.ShowAlgebraicHints; }
  void SetShowAlgebraicHints(bool b) { Change(fPreferences.ShowAlgebraicHints, b); }
  void ToggleShowAlgebraicHints() { SetShowAlgebraicHints(!GetShowAlgebraicHints()); }
  bool GetShowFrame() const { return fPreferences.ShowFrame; }
  void SetShowFrame(bool b) { Change(fPreferences.ShowFrame, b); }
  bool GetDrawShadows() const { return fPreferences.DrawShadows; }
  void SetDrawShadows(bool b) { Change(fPreferences.DrawShadows, b); }
  bool GetUniformFrame() const { return fPreferences.UniformFrameAroundDiagram; }
  void SetUniformFrame(bool b) { Change(fPreferences.UniformFrameAroundDiagram, b); }
  bool GetArrowsAfterMove() const { return fPreferences.DrawLastMoveArrows; }
  void SetArrowsAfterMove(bool b) { Change(fPreferences.DrawLastMoveArrows, b); }
  bool GetUseSquareBitmaps() const { return fPreferences.UseSquareBitmaps; }
  void SetUseSquareBitmaps(bool b) { Change(fPreferences.UseSquareBitmaps, b); }
  bool GetUseFrameBitmaps() const { return fPreferences.UseFrameBitmaps; }
  void SetUseFrameBitmaps(bool b) { Change(fPreferences.UseFrameBitmaps, b); }
  std::uint32_t GetLightSquareColor() const { return fPreferences.LightSquareColor; }
  void SetLightSquareColor(std::uint32_t c) { Change(fPreferences.LightSquareColor, c); }
  std::uint32_t GetDarkSquareColor() const { return fPreferences.DarkSquareColor; }
  void SetDarkSquareColor(std::uint32_t c) { Change(fPreferences.DarkSquareColor, c); }
  std::uint32_t GetFrameColor() const { return fPreferences.FrameColor; }
  void SetFrameColor(std::uint32_t c) { Change(fPreferences.FrameColor, c); }
  std::uint32_t GetHighlightOneColor() const { return fPreferences.HighlightOneColor; }
  void SetHighlightOneColor(std::uint32_t c) { Change(fPreferences.HighlightOneColor, c); }
  std::uint32_t GetHighlightTwoColor() const { return fPreferences.HighlightTwoColor; }
  void SetHighlightTwoColor(std::uint32_t c) { Change(fPreferences.HighlightTwoColor, c); }
  int GetLightSquareTexture() const { return fPreferences.LightSquareTexture; }
  int GetDarkSquareTexture() const { return fPreferences.DarkSquareTexture; }
  int GetFrameTexture() const { return fPreferences.FrameTexture; }
  int GetChessPieceKind() const { return fPreferences.ChessPieceKind; }
  static int GetMaximumTextures() { return kMaximumTextures; }

  bool HasPieceImages() const { return !fChessPieceBitmaps[1].isNull(); }
  // Piece codes 1..12; a null image before the first load.
  const QImage& PieceImage(PieceType piece) const;
  const QImage& LightSquareImage() const { return fLightSquareBitmap; }
  const QImage& DarkSquareImage() const { return fDarkSquareBitmap; }
  const QImage& FrameImage() const { return fFrameBitmap; }

  // Changes whenever an image or a setting changes, so diagrams know when to
  // rebuild what they derived from the library.
  std::uint64_t Generation() const { return fGeneration; }

  // The named image from the embedded data ("148PIEC5", "150TEX009"), or a
  // null image when there is none.
  static QImage LoadImage(const std::string& name);

 private:
  template <typename T, typename V>
  void Change(T& field, V value) {
    field = static_cast<T>(value);
    ++fGeneration;
  }
  QImage LoadTexture(int number) const;
  static std::array<QImage, 13> LoadPieces(int kind);

  std::array<QImage, 13> fChessPieceBitmaps;        // index = piece code, 0 unused
  std::array<QImage, 13> fChessPieceShadowBitmaps;  // reserved; never filled
  QImage fLightSquareBitmap, fDarkSquareBitmap, fFrameBitmap;
  TDiagram2DPreferences fPreferences;
  std::uint64_t fGeneration = 0;
};

}  // namespace tav
