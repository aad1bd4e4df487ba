/*
 * Maps Windows-1252 bytes to Unicode. Bytes below 0x80 stand for themselves; the upper half comes
 * from a table that iconv fills once by converting each byte to UTF-32LE.
 */
#include "legacy/cp1252.h"

#include <iconv.h>

#include <array>

#include "core/utils.h"

namespace tav::legacy {

namespace {

// The upper half of the code page, taken from the C library's converter
// once, so the program carries no table of its own.
const std::array<char32_t, 128>& UpperHalf() {
  // The function-local static is built on first use, and its initialisation is thread-safe.
  static const std::array<char32_t, 128> table = [] {
    std::array<char32_t, 128> t{};
    iconv_t cd = iconv_open("UTF-32LE", "CP1252");
    for (int i = 0; i < 128; ++i) {
      // The byte's own value is kept when iconv cannot be opened or rejects the byte.
      t[i] = char32_t(0x80 + i);
      if (cd == iconv_t(-1)) continue;
      char in = char(0x80 + i);
      unsigned char out[4] = {};
      char* inPtr = &in;
      char* outPtr = reinterpret_cast<char*>(out);
      std::size_t inLeft = 1, outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // Only a full four-byte result, one code point, replaces the default.
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1) && outLeft == 0) {
        t[i] = char32_t(out[0]) | (char32_t(out[1]) << 8) | (char32_t(out[2]) << 16) |
               (char32_t(out[3]) << 24);
      }
    }
    if (cd != iconv_t(-1)) iconv_close(cd);
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp1252CodePoint(unsigned char byte) {
  return byte < 0x80 ? char32_t(byte) : UpperHalf()[byte - 0x80];
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += EncodeUtf8(Cp1252CodePoint(b));
    }
  }
  return out;
}

}  // namespace tav::legacy
