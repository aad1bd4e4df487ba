/*
 * Repairs diagram preferences that hold out-of-range values, and names the image resources for
 * pieces and textures. Each unusable field is set back to its value in a default-constructed
 * TDiagram2DPreferences, and the return value tells whether any field changed.
 */
#include "board/diagram_preferences.h"

#include <cstdio>

namespace tav {

bool ResetUnusableDiagramPreferences(TDiagram2DPreferences& preferences) {
  const TDiagram2DPreferences defaults;
  bool changed = false;
  auto reset = [&](auto& field, auto value, bool usable) {
    if (!usable) {
      field = value;
      changed = true;
    }
  };
  // Texture numbers count from 1 up to kMaximumTextures inclusive.
  auto textureOk = [](std::int32_t n) { return n >= 1 && n <= kMaximumTextures; };
  reset(preferences.LightSquareTexture, defaults.LightSquareTexture,
        textureOk(preferences.LightSquareTexture));
  reset(preferences.DarkSquareTexture, defaults.DarkSquareTexture,
        textureOk(preferences.DarkSquareTexture));
  reset(preferences.FrameTexture, defaults.FrameTexture, textureOk(preferences.FrameTexture));
  reset(preferences.SpaceAroundDiagram, defaults.SpaceAroundDiagram,
        preferences.SpaceAroundDiagram >= 0 && preferences.SpaceAroundDiagram <= 200);
  return changed;
}

std::string PieceImageName(int kind, int piece) {
  static const char* const kPrefix[] = {"88PIEC",  "150PIEC", "149PIEC",
                                        "148PIEC", "147PIEC", "146PIEC"};
  // Kinds outside 0 to 5 fall back to the second prefix; kind 0 with piece 3 gives "88PIEC3".
  const char* prefix = kind >= 0 && kind <= 5 ? kPrefix[kind] : "150PIEC";
  return prefix + std::to_string(piece);
}

std::string TextureImageName(int number) {
  char name[16];
  // %03d pads to three digits, so texture 7 becomes "150TEX007".
  std::snprintf(name, sizeof name, "150TEX%03d", number);
  return name;
}

int PieceImageSize(int kind) {
  return kind == kChessGraphicsLinaresSmall ? 80 : 150;
}

}  // namespace tav
