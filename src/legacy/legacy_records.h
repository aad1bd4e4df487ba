#pragma once
// The records of older ebooks: the 34-byte board, the position record of the
// main file blocks and the name record of the name file block, with the
// checks that keep every read inside the record.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"

namespace tav::legacy {

// Board: bytes 0..31 the 64 squares as the 16 little-endian words of
// ChessBoardType::Squares; bytes 32..33 the rights word (little-endian):
// bit 0 White may castle kingside, 1 White queenside, 2 Black kingside,
// 3 Black queenside, 4 White to move, 5..7 unused, 8..15 the en passant
// square (0 = none).
constexpr std::size_t kLegacyBoardSize = 34;
using TLegacyBoard = std::array<std::uint8_t, kLegacyBoardSize>;

// Position record (variable length; the index key is the board at 6..39):
//   0 6 unused | 6 34 board | 40 2 rates word: bits 12..15 static rate,
//   8..11 backsolved rate, 4..7 certainty (0 = sure .. 3 = never rated) |
//   42 2 variations below (unsigned) | 44 2 numeric assessment (signed) |
//   46 1 opening code length | 47 1 candidates | 48 1 uncandidates |
//   49 2 script length | 51 2 comment length | 53 opening code, candidates
//   (5 bytes: from, to, promotion, symbol, colour bits green 0, yellow 1,
//   red 2), uncandidates (10 bytes: the first 8 bytes of a TUnMove and the
//   rights word of the position before the move), comment (RTF), script
//   (lines each ended by CR).
namespace position_layout {
constexpr std::size_t kBoard = 6;
constexpr std::size_t kRates = 40;
constexpr std::size_t kVariations = 42;
constexpr std::size_t kAssessment = 44;
constexpr std::size_t kOpeningCodeLength = 46;
constexpr std::size_t kCandidateCount = 47;
constexpr std::size_t kUnCandidateCount = 48;
constexpr std::size_t kScriptLength = 49;
constexpr std::size_t kCommentLength = 51;
constexpr std::size_t kFixedPart = 53;
constexpr std::size_t kCandidateSize = 5;
constexpr std::size_t kUnCandidateSize = 10;
}  // namespace position_layout

// Name record (239 bytes): 0 4 unused | 4 34 board as shown when named |
// 38 1 name length (at most 200) | 39 200 name. The index key is the first
// 41 characters of the name.
namespace name_layout {
constexpr std::size_t kBoard = 4;
constexpr std::size_t kNameLength = 38;
constexpr std::size_t kName = 39;
constexpr std::size_t kRecordSize = 239;
constexpr std::size_t kMaxNameLength = 200;
constexpr std::size_t kKeyLength = 41;
}  // namespace name_layout

// Comment lengths above this are cut to it.
constexpr std::size_t kMaxLegacyCommentLength = 60000;
// What one decoded record keeps of candidates and uncandidates.
constexpr int kMaxLegacyMoves = 30;

std::string LegacyBoardKey(const TLegacyBoard& board);
// False unless the key is exactly 34 bytes.
bool LegacyBoardFromKey(std::string_view key, TLegacyBoard& board);
std::uint16_t RightsWordOf(const TLegacyBoard& board);

// The flags and en passant square of a rights word onto a board or a
// take-back record.
void ApplyRightsWord(std::uint16_t word, ChessBoardType& board);
void ApplyRightsWord(std::uint16_t word, TUnMove& unMove);
std::uint16_t RightsWordFrom(bool whiteOnMove, bool whiteKingside, bool whiteQueenside,
                             bool blackKingside, bool blackQueenside, SquareType enPassant);

enum class TBoardCheck {
  kAccepted,
  kEnPassantDropped,  // the en passant square no double step can have left was dropped
  kImpossible,        // no play is possible from it (kings, pawns, check, piece codes)
};
// A legacy board as a ChessBoardType. The en passant square is kept only
// where FEN reading would keep it; castling rights are taken as stored.
TBoardCheck ConvertLegacyBoard(const TLegacyBoard& legacy, ChessBoardType& board,
                               std::string* reason = nullptr);
TLegacyBoard LegacyBoardFrom(const ChessBoardType& board);

struct TLegacyCandidate {
  ChessMoveType Move;  // as stored: not yet checked
  bool GreenHighlight = false;
  bool YellowHighlight = false;
  bool RedHighlight = false;
};

struct TLegacyUnCandidate {
  std::array<std::uint8_t, 8> Bytes{};  // squares and pieces of a TUnMove
  std::uint16_t RightsWord = 0;
};

// One decoded position record, as stored (rates and certainty are the raw
// four-bit values; text is UTF-8).
struct TPositionRecordLegacy {
  std::uint8_t NumberOfCandidates = 0;
  std::uint8_t NumberOfUnCandidates = 0;
  std::uint8_t StaticInformantRate = 9;
  std::uint8_t BacksolvedInformantRate = 9;
  std::uint16_t TotalVariationsInTree = 1;
  std::int16_t NumericAssessment = -32768;
  std::uint8_t Certainty = 3;
  TLegacyBoard Board{};
  std::array<TLegacyCandidate, kMaxLegacyMoves> Candidates{};
  std::array<TLegacyUnCandidate, kMaxLegacyMoves> UnCandidates{};
  std::string OpeningCode;
  std::vector<std::string> fScriptCommands;
  // Entries past the 30 the record keeps.
  int CandidatesLeftOut = 0;
  int UnCandidatesLeftOut = 0;
};

// Decodes a position record; the comment's plain lines go to `comment`.
// False with a reason when a length or count runs past the record's end;
// then nothing of the record is used.
bool DecodePositionRecord(std::string_view record, TPositionRecordLegacy& decoded,
                          std::vector<std::string>& comment, std::string& reason);

// The board and the name (raw bytes, Windows-1252) of a name record.
bool DecodeNameRecord(std::string_view record, TLegacyBoard& board, std::string& name,
                      std::string& reason);

}  // namespace tav::legacy
