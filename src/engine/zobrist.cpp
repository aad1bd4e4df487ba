#include "zobrist.h"

namespace corvane {

Key gPieceKeys[64][64];
Key gEnPassantKeys[64];
Key gSideKey;
Key gPhaseKeys[4];
Key gEngineBlackKey;

namespace {

// Fixed seed words of the generator. Books hold positions by the keys drawn
// from them, so they must never change.
constexpr uint32_t kSeed[55] = {
    0xF3F4CC10, 0x3477537B, 0xACC1132C, 0x4AF3FCDE, 0xB40196C0, 0x834D2256, 0x6E450BBB, 0x4626C132,
    0x3F8CCB9D, 0x263959C3, 0xBE81850C, 0x52B4A2B9, 0xBEAEA8AA, 0x5511E05E, 0x185729CF, 0x94ACB387,
    0xC49B878F, 0x350FFEAB, 0xEF20ABBD, 0x9B1B7D90, 0x2989A0FB, 0x31F1F6F9, 0xA5B22D47, 0x7920AC0B,
    0xA9F26236, 0x4959957D, 0x0AD4976D, 0x682C6268, 0x60A1BC4B, 0xB2D21897, 0x393403A3, 0xCEF7D9CF,
    0xA8137C73, 0xAF063FCC, 0x8B06DCAA, 0x55EFA360, 0xF0DC9213, 0xB978C090, 0xEB63DDA9, 0x6AF40622,
    0xE1B81654, 0x6054AE85, 0x2C0914B4, 0x7F3BD6D4, 0x0CC95C4B, 0xAA8583C6, 0x089E1DA5, 0xD6BAF6CC,
    0x92951969, 0x823DF50F, 0x5DAF8372, 0xDC054CAD, 0xE216E52D, 0xFEE0D4FC, 0xE334B8E7};

// x[n] = x[n-24] + x[n-55] (mod 2^32); state[next] is x[n-55].
struct Generator {
  uint32_t state[55];
  int next = 0;

  Generator() {
    for (int i = 0; i < 55; ++i) state[i] = kSeed[i];
  }
  uint32_t Next32() {
    int lag24 = next + 31;
    if (lag24 >= 55) lag24 -= 55;
    const uint32_t value = state[next] + state[lag24];
    state[next] = value;
    if (++next == 55) next = 0;
    return value;
  }
  // A 64-bit key made of eight successive outputs.
  Key NextKey() {
    Key key = 0;
    for (int i = 0; i < 8; ++i) key = key * 256 + Next32();
    return key;
  }
};

constexpr int kPieceCodes[12] = {17, 18, 19, 20, 21, 22, 33, 34, 35, 36, 37, 38};

}  // namespace

void InitZobrist() {
  Generator random;
  for (auto& row : gPieceKeys)
    for (Key& k : row) k = 0;
  for (int piece : kPieceCodes)
    for (int sq = 0; sq < 64; ++sq) gPieceKeys[piece][sq] = random.NextKey();
  for (int sq = 0; sq < 64; ++sq) gEnPassantKeys[sq] = random.NextKey();
  gSideKey = random.NextKey();
  for (Key& k : gPhaseKeys) k = random.NextKey();
  gEngineBlackKey = random.NextKey();
}

}  // namespace corvane
