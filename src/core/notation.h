#pragma once
// Square names, coordinate moves, the canonical form of move text and the
// annotation symbols of moves.
#include <string>

#include "core/board.h"

namespace tav {

// The five letters used to read and write notation. Each is one character
// (UTF-8 text of one code point); defaults K, Q, R, B, N.
struct TPieceLetters {
  std::string King = "K";
  std::string Queen = "Q";
  std::string Rook = "R";
  std::string Bishop = "B";
  std::string Knight = "N";
  friend bool operator==(const TPieceLetters&, const TPieceLetters&) = default;
};

constexpr bool IsFileLetter(char32_t c) {
  return c >= U'a' && c <= U'h';
}
constexpr bool IsRankDigit(char32_t c) {
  return c >= U'1' && c <= U'8';
}

// "e4" for 34; "" for an off-board square.
std::string SquareName(int square);
// "e4" -> 34. A text that is not exactly two characters is an
// EAssertionFailed; characters outside a..h / 1..8 give kNoSquare.
SquareType SquareFromName(const std::string& name);
// Characters 1..4 are file, rank, file, rank ("e2e4", "e7e8q").
bool IsCoordinateMove(const std::string& text);
// "e2e4", promotions with a lower-case letter: "e7e8q".
std::string CoordinateMove(const ChessMoveType& move);

// The canonical short form of move text: trailing "ep"/"EP" dropped, a
// leading lower-case piece letter made upper-case ("nf3" -> "Nf3"), only
// file letters, rank digits, "O" (also from "0" and "o") and the five piece
// letters kept, "OO" -> "O-O", "OOO" -> "O-O-O"; at most maxLength characters.
// Examples: "Nxf3+" -> "Nf3", "exd8=Q#" -> "ed8Q", "0-0-0" -> "O-O-O".
std::string CleanNotation(const std::string& text, int maxLength, const std::string& kingLetter,
                          const std::string& knightLetter, const std::string& bishopLetter,
                          const std::string& rookLetter, const std::string& queenLetter);
std::string CleanNotation(const std::string& text, const TPieceLetters& letters = {},
                          int maxLength = kMaxNotationLength);

// The first of "??", "!!", "!?", "?!", "?", "!" found in the text, as a code
// (7, 4, 3, 6, 5, 2); 1 when none.
DiacriticType DiacriticFromText(const std::string& text);
// Appends the symbol of codes 1..7 (nothing for 1). Any other code is a
// damaged value: EDatabaseProblem.
void AppendDiacritic(std::string& text, int code);

}  // namespace tav
