#pragma once
// FEN as the program exchanges it: four fields (placement, side, castling,
// en passant), no move counters.
#include <string>

#include "core/board.h"

namespace tav {

constexpr const char* kStartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Four fields, e.g. "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -".
// The en passant field names the target square behind EnPassantSquare.
std::string GetEPDString(const ChessBoardType& board);

// Reads FEN or EPD text. Fields are split at runs of white space; the
// placement must be 8 ranks of 8 squares of piece letters and digits; the
// side field is required ("w" or "b"); a missing castling or en passant field
// counts as "-"; castling letters are read from the third field only;
// everything after the fourth field (counters, EPD operations) is ignored.
// Castling rights that the pieces contradict and an en passant square that no
// double step can have left are dropped (as PrepareSetUpBoard does).
// Returns false with a one-line reason, leaving `board` unchanged, for
// malformed text and for positions that cannot be played (see
// CheckPlayablePosition in core/position.h).
bool MakeBoardFromEPD(const std::string& text, ChessBoardType& board,
                      std::string* reason = nullptr);

}  // namespace tav
