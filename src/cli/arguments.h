#pragma once
// Reading command-line arguments shared by the commands.
#include <string>
#include <vector>

#include "core/board.h"
#include "core/parser.h"
#include "store/book45.h"

namespace tav::cli {

// "startpos" or a FEN text; anything else is a UsageError naming the reason.
ChessBoardType ReadPosition(const std::string& text);

// One move argument (short algebraic or coordinates) resolved in the
// parser's position, ready to be played; the symbol typed with it ("e4!")
// becomes its diacritic. An illegal move is a UsageError naming the ply.
ChessMoveType ReadMove(TChessParser& parser, const std::string& text, std::size_t ply);
// Reads and plays move arguments in the parser's position, the first being
// ply 1; returns the moves played.
std::vector<ChessMoveType> PlayMoves(TChessParser& parser, const std::vector<std::string>& moves);
// A position and the moves played from it ("startpos e4 e5", a FEN and
// moves): the position after them. words must not be empty.
ChessBoardType ReadPositionAndMoves(const std::vector<std::string>& words);

// Opens the ebook an argument names (read-only: OpenDatabaseReadOnly). A
// missing file or one that is not an ebook is a UsageError, so every
// command treats it as bad input. Opened for writing, an ebook that is
// read-only (its flag, a newer format) is refused as a failure, in the same
// words for every command.
void OpenEbook(TBook45& book, const std::string& file, bool readOnly);

// A whole number from low to high; anything else is a UsageError naming what.
int ReadNumber(const std::string& text, const std::string& what, int low, int high);

}  // namespace tav::cli
