#pragma once
// Text forms of squares and moves (coordinates, SAN), move parsing and the
// console diagram.
#include <string>

#include "position.h"

namespace corvane {

extern const char* const kSquareNames[64];
// "e4" -> 28; -1 when the text is not a square name.
int ParseSquare(const char* text);

// UCI form "e2e4", "e7e8q"; otherwise "e2-e4", "e7-e8=q". 0 prints "Nomove".
std::string MoveToCoordinate(MoveCode m, bool uci);
// Short algebraic notation with check and mate marks; a move that leaves the
// own king attacked gives "Illegal move: " and the coordinate text.
std::string MoveToSan(Position& p, MoveCode m);
// Coordinate or SAN text -> move code with the board's piece codes, or 0.
// The result is not yet tested for legality.
MoveCode ParseMove(const Position& p, const std::string& text);
// Parses and checks the move is legal here; 0 otherwise.
MoveCode ParseLegalMove(Position& p, const std::string& text);

// The console diagram; pliesPlayed is the game's ply count.
std::string Diagram(const Position& p, int pliesPlayed);

}  // namespace corvane
