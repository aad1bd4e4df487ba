#pragma once
// The engine's random generator (additive lagged Fibonacci, lags 24 and 55,
// 32-bit words) and the hash keys drawn from it. Opening books store
// positions by these keys, so the seed table must never change.
#include "types.h"

namespace corvane {

extern Key gPieceKeys[64][64];  // [piece code][square]
extern Key gEnPassantKeys[64];
extern Key gSideKey;  // part of the key when White is to move
// Folded into the keys of the evaluation caches: the game phase, and the
// side the engine plays when it plays Black.
extern Key gPhaseKeys[4];
extern Key gEngineBlackKey;

// Draws every hash key from the seed table (the same keys every time).
void InitZobrist();

}  // namespace corvane
