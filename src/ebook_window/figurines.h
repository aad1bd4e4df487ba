#pragma once
// Move text as the figurine displays show it (the candidate rows, the
// past-moves grid): the piece letters become chess figurines.
#include <string>

#include "core/notation.h"

namespace tav {

// Each of the five piece letters becomes its figurine (♚ ♛ ♜ ♝ ♞); every
// other character stays.
std::string FigurineNotation(const std::string& notation, const TPieceLetters& letters);

}  // namespace tav
