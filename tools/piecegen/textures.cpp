// Seamless textures: every pattern is built from value noise on a lattice
// that wraps at the tile's edges, so the tiles join without seams.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "piecegen.h"

namespace piecegen {
namespace {

constexpr double kTwoPi = 6.283185307179586;

double Fract(double x) {
  return x - std::floor(x);
}
double Smooth(double t) {
  return t * t * t * (t * (t * 6 - 15) + 10);
}

// Value noise in 0..1 over a lattice of periodX x periodY cells that wraps.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : fSeed(seed) {}

  // u, v in tile units (0..1 covers the tile once).
  double Value(double u, double v, int periodX, int periodY, std::uint32_t layer = 0) const {
    const double x = Fract(u) * periodX, y = Fract(v) * periodY;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = Smooth(x - x0), fy = Smooth(y - y0);
    auto at = [&](int i, int j) {
      return Lattice((i % periodX + periodX) % periodX, (j % periodY + periodY) % periodY, layer);
    };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
  }

  // Sum of octaves, each with twice the cells and `gain` times the weight.
  double Fbm(double u, double v, int periodX, int periodY, int octaves, double gain = 0.5) const {
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
      sum += weight * Value(u, v, periodX << o, periodY << o, o + 1);
      total += weight;
      weight *= gain;
    }
    return sum / total;
  }

 private:
  double Lattice(int i, int j, std::uint32_t layer) const {
    std::uint32_t h = fSeed * 0x9E3779B9u ^ (std::uint32_t(i) * 0x85EBCA6Bu) ^
                      (std::uint32_t(j) * 0xC2B2AE35u) ^ (layer * 0x27D4EB2Fu);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / double(0x1000000);
  }
  std::uint32_t fSeed;
};

struct Rgb {
  double r, g, b;
};
Rgb FromHex(unsigned hex) {
  return {double((hex >> 16) & 255), double((hex >> 8) & 255), double(hex & 255)};
}
Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

enum class Kind { kWood, kMarble, kGranite, kBrushed, kLinen, kCloud };

struct TextureSpec {
  Kind kind;
  unsigned base, second, accent;
  double contrast;  // how far the pattern swings from the base colour
  int scale;        // rings, veins or cells across the tile
  std::uint32_t seed;
};

// clang-format off
const TextureSpec kTextures[kTextureCount] = {
  {Kind::kWood,    0xF0D9B5, 0xDDBE8E, 0xC9A46E, 0.55, 5, 101},  //  1 maple
  {Kind::kWood,    0xF4E6CC, 0xE6D2AE, 0xD5BC92, 0.50, 6, 102},  //  2 birch
  {Kind::kWood,    0xE3C28F, 0xCFA56C, 0xB98B52, 0.60, 4, 103},  //  3 light oak
  {Kind::kMarble,  0xF2F0EB, 0xD6D3CC, 0xB8B4AC, 0.55, 2, 104},  //  4 white marble
  {Kind::kMarble,  0xF1E7D0, 0xDCCCA8, 0xC4AF86, 0.55, 2, 105},  //  5 cream marble
  {Kind::kGranite, 0xE2D6BF, 0xCBBC9F, 0xA89878, 0.45, 6, 106},  //  6 sandstone
  {Kind::kCloud,   0xD5D9DD, 0xC2C8CE, 0xAEB5BC, 0.45, 4, 107},  //  7 light slate
  {Kind::kLinen,   0xF3EEE2, 0xE4DCCB, 0xD2C8B3, 0.45, 30, 108}, //  8 linen
  {Kind::kWood,    0xEED7B0, 0xE0C293, 0xCDA877, 0.50, 5, 109},  //  9 boxwood
  {Kind::kMarble,  0xDCE8D8, 0xC4D6BE, 0xA5BD9C, 0.55, 2, 110},  // 10 pale green marble
  {Kind::kMarble,  0xDCE6F0, 0xC3D2E2, 0xA3B8CF, 0.55, 2, 111},  // 11 pale blue marble
  {Kind::kCloud,   0xF2E8CF, 0xE6D7B4, 0xD3BF94, 0.50, 3, 112},  // 12 parchment
  {Kind::kWood,    0xC99A62, 0xB3834F, 0x9A6C3C, 0.60, 5, 113},  // 13 light walnut
  {Kind::kWood,    0xB8874F, 0xA1713E, 0x87592D, 0.60, 4, 114},  // 14 oak
  {Kind::kWood,    0x8E4A2E, 0x7A3C23, 0x612D19, 0.60, 5, 115},  // 15 mahogany
  {Kind::kWood,    0xA97C52, 0x946744, 0x7A5235, 0.60, 5, 116},  // 16 walnut
  {Kind::kWood,    0x7E3F33, 0x6A3128, 0x53241D, 0.60, 6, 117},  // 17 rosewood
  {Kind::kWood,    0x3A3230, 0x2E2725, 0x221C1B, 0.55, 7, 118},  // 18 ebony
  {Kind::kMarble,  0x5D8A6A, 0x4A7357, 0x2F5A3E, 0.55, 2, 119},  // 19 green marble
  {Kind::kMarble,  0x5B7BA6, 0x48668F, 0x324E74, 0.55, 2, 120},  // 20 blue marble
  {Kind::kGranite, 0x8F8D8A, 0x77756F, 0x5C5A55, 0.55, 7, 121},  // 21 grey granite
  {Kind::kCloud,   0x5E6670, 0x4F5660, 0x3F454D, 0.50, 4, 122},  // 22 dark slate
  {Kind::kMarble,  0x9C7657, 0x865F44, 0x6A4832, 0.55, 2, 123},  // 23 brown marble
  {Kind::kLinen,   0x6F8A5A, 0x60794D, 0x50663F, 0.45, 30, 124}, // 24 green baize
  {Kind::kCloud,   0x4E8A8C, 0x417577, 0x335E60, 0.50, 4, 125},  // 25 teal
  {Kind::kGranite, 0x7D3440, 0x6A2B35, 0x55212A, 0.45, 8, 126},  // 26 burgundy leather
  {Kind::kCloud,   0x454545, 0x3A3A3A, 0x2E2E2E, 0.45, 4, 127},  // 27 charcoal
  {Kind::kWood,    0xD79F78, 0xC58A62, 0xAE734C, 0.55, 5, 128},  // 28 light cherry
  {Kind::kWood,    0x8C4B36, 0x783D2B, 0x613021, 0.60, 5, 129},  // 29 dark cherry
  {Kind::kWood,    0x6B4226, 0x5A361E, 0x472915, 0.65, 4, 130},  // 30 dark walnut frame
  {Kind::kWood,    0x2A2320, 0x221C1A, 0x181413, 0.50, 6, 131},  // 31 black lacquer
  {Kind::kBrushed, 0x9EA3A8, 0x8A8F94, 0x767B80, 0.60, 1, 132},  // 32 brushed steel
  {Kind::kBrushed, 0xC8A456, 0xB38F45, 0x977634, 0.60, 1, 133},  // 33 brass
  {Kind::kGranite, 0x6F7C88, 0x5E6A75, 0x4C5760, 0.50, 6, 134},  // 34 blue stone
};
// clang-format on

// Pattern value in 0..1 at tile position (u, v).
double Pattern(const TextureSpec& style, const Noise& noise, double u, double v) {
  switch (style.kind) {
    case Kind::kWood: {
      // Growth rings across the tile, bent by low noise, with fine grain.
      const double bend = noise.Fbm(u, v, 2, 3, 3);
      const double rings = Fract(v * style.scale + 1.6 * bend);
      const double ring = std::pow(0.5 + 0.5 * std::sin(kTwoPi * rings), 3.0);
      const double grain = noise.Fbm(u, v, 3, 60, 2);
      return std::clamp(0.6 * ring + 0.4 * grain, 0.0, 1.0);
    }
    case Kind::kMarble: {
      // Soft clouds crossed by a few veins that wander with the noise.
      const double turbulence = noise.Fbm(u, v, 2, 2, 4, 0.5);
      const double wave = std::sin(kTwoPi * (style.scale * u + v + 2.0 * turbulence));
      const double vein = std::pow(1 - std::abs(wave), 12.0);
      return std::clamp(0.55 * noise.Fbm(u, v, 3, 3, 4) + 0.6 * vein, 0.0, 1.0);
    }
    case Kind::kGranite: {
      const double cloud = noise.Fbm(u, v, style.scale, style.scale, 3);
      const double speck = noise.Value(u, v, 75, 75, 9);
      return std::clamp(0.6 * cloud + (speck > 0.78 ? 0.5 : 0.0) - (speck < 0.12 ? 0.2 : 0.0), 0.0,
                        1.0);
    }
    case Kind::kBrushed: {
      const double streaks = noise.Fbm(u, v, 2, 75, 3, 0.6);
      return std::clamp(0.7 * streaks + 0.3 * noise.Fbm(u, v, 3, 3, 2), 0.0, 1.0);
    }
    case Kind::kLinen: {
      const double warp = 0.5 + 0.5 * std::sin(kTwoPi * u * style.scale);
      const double weft = 0.5 + 0.5 * std::sin(kTwoPi * v * style.scale);
      return std::clamp(0.25 * warp * weft + 0.35 * noise.Value(u, v, 75, 3, 4) +
                            0.35 * noise.Value(u, v, 3, 75, 5) + 0.2 * noise.Fbm(u, v, 4, 4, 3),
                        0.0, 1.0);
    }
    case Kind::kCloud:
      return noise.Fbm(u, v, style.scale, style.scale, 5, 0.55);
  }
  return 0;
}

}  // namespace

QImage DrawTexture(int number) {
  const TextureSpec& style = kTextures[number - 1];
  const Noise noise(style.seed);
  const Rgb base = FromHex(style.base), second = FromHex(style.second), accent = FromHex(style.accent);
  QImage image(kTextureSize, kTextureSize, QImage::Format_RGB32);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) {
      const double t = style.contrast *
                       Pattern(style, noise, (x + 0.5) / kTextureSize, (y + 0.5) / kTextureSize) /
                       0.6;
      const Rgb c = t < 0.5 ? Mix(base, second, t * 2) : Mix(second, accent, t * 2 - 1);
      image.setPixel(x, y, qRgb(int(c.r + 0.5), int(c.g + 0.5), int(c.b + 0.5)));
    }
  return image;
}

}  // namespace piecegen
