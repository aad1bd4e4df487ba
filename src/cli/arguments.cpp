/*
 * Turns command-line words into positions, played moves, an opened ebook and bounded numbers,
 * reporting bad input as UsageError so every command handles it alike.
 */
#include "cli/arguments.h"

#include <charconv>
#include <filesystem>

#include "cli/command.h"
#include "core/fen.h"
#include "core/notation.h"

namespace tav::cli {

ChessBoardType ReadPosition(const std::string& text) {
  if (text == "startpos") return InitialBoard();
  ChessBoardType board;
  std::string reason;
  if (!MakeBoardFromEPD(text, board, &reason)) throw UsageError("bad position: " + reason);
  return board;
}

ChessMoveType ReadMove(TChessParser& parser, const std::string& text, std::size_t ply) {
  // Coordinate moves resolve through ShortAlgebraicNotationFor, where an empty result counts as
  // unresolved; other text is set as notation and checked with NotationIsLegal.
  const bool resolved = IsCoordinateMove(text)
                            ? !parser.ShortAlgebraicNotationFor(text).empty()
                            : (parser.SetNotation(text), parser.NotationIsLegal());
  if (!resolved) throw UsageError("illegal move \"" + text + "\" at ply " + std::to_string(ply));
  ChessMoveType move = parser.GetChessMove();
  move.Diacritic = DiacriticFromText(text);
  return move;
}

std::vector<ChessMoveType> PlayMoves(TChessParser& parser, const std::vector<std::string>& moves) {
  std::vector<ChessMoveType> played;
  played.reserve(moves.size());
  for (const std::string& text : moves) {
    // The ply is counted before the push, so the first move is ply 1; MakeMoveNotation then plays
    // it so the next move is read in the new position.
    played.push_back(ReadMove(parser, text, played.size() + 1));
    parser.MakeMoveNotation();
  }
  return played;
}

ChessBoardType ReadPositionAndMoves(const std::vector<std::string>& words) {
  TChessParser parser;
  // at(0) throws std::out_of_range on empty words rather than reading past the end.
  parser.SetBoard(ReadPosition(words.at(0)));
  PlayMoves(parser, {words.begin() + 1, words.end()});
  return parser.GetBoard();
}

void OpenEbook(TBook45& book, const std::string& file, bool readOnly) {
  if (!std::filesystem::is_regular_file(file)) throw UsageError("no such ebook: " + file);
  try {
    if (readOnly) {
      book.OpenDatabaseReadOnly(file);
    } else {
      book.OpenDatabase(file);
    }
  } catch (const ENotAnEbook& e) {
    throw UsageError(e.what());
  }
  // The read-only flag is known only after opening, so the ebook is closed again before it is
  // refused.
  if (!readOnly && book.GetReadOnly()) {
    book.CloseDatabase();  // closing now also skips the preferences save
    throw std::runtime_error("the ebook " + file + " is read-only");
  }
}

int ReadNumber(const std::string& text, const std::string& what, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be read: "12x" stops at x, and an empty text or a leading + or space fails
  // to parse.
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    throw UsageError(what + " must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + text + "\"");
  }
  return value;
}

}  // namespace tav::cli
