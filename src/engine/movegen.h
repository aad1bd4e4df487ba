#pragma once
// Move generation: captures and promotions, quiet moves, check evasions; the
// legal filter and the playability test for moves from the hash table or the
// killer list. Generators write into the caller's array and return counts.
#include "position.h"

namespace corvane {

// All captures and all promotions of the side to move (pseudo-legal).
int GenerateCaptures(const Position& p, MoveCode* list);
// Every other move, castling included (pseudo-legal).
int GenerateQuiets(const Position& p, MoveCode* list);
// Answers to a check; the side to move must be in check.
int GenerateEvasions(const Position& p, MoveCode* list);
// Captures followed by quiet moves.
int GenerateAll(const Position& p, MoveCode* list);

// Whether the mover's king is safe after the move (makes and takes it back).
bool IsLegal(Position& p, MoveCode m);
// Keeps the legal moves of the list in their order; returns the new count.
int LegalFilter(Position& p, MoveCode* list, int count);
// Every legal move: evasions when in check, else all moves, then filtered.
int GenerateLegal(Position& p, MoveCode* list);
bool HasLegalMove(Position& p);

// Whether a move remembered from elsewhere can be made here (pseudo-legal).
bool IsMovePlayable(const Position& p, MoveCode m);

}  // namespace corvane
