#pragma once
// The engine's random generator (additive lagged Fibonacci, lags 24 and 55,
// 32-bit words) and the hash keys drawn from it. Opening books store
// positions by these keys, so the seed table must never change.
#include "types.h"

namespace corvane {

extern Key gPieceKeys[64][64];  // [piece code][square]
extern Key gEnPassantKeys[64];
extern Key gSideKey;  // part of the key when White is to move

// Restarts the generator from its seed table and draws every hash key.
void InitZobrist();
// Next 32-bit output of the generator.
uint32_t Random32();
// A 64-bit key made of eight successive outputs.
Key RandomKey();

}  // namespace corvane
