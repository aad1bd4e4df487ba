#pragma once
// The opening book as the command loop sees it.
#include "position.h"

namespace corvane {

// Opens the book file; false when it cannot be used.
bool OpenBook(const char* name);
// A book move for the position, 0 when the book has none.
MoveCode BookMove(Position& p);
// Learns from the result of the game just ended (result code of the game
// record).
void LearnFromResult(int result);
// Builds a book from a PGN file; returns the exit status.
int BuildBook(const char* pgnFile, int cutDepth);

}  // namespace corvane
