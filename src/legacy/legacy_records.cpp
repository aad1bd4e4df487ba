/*
 * Reads the byte layouts of older ebook records into structures, and converts boards both ways
 * between the 34-byte legacy form and ChessBoardType. Every multi-byte field is read little-endian
 * through Byte and Word. DecodePositionRecord first adds up all declared lengths and counts and
 * compares the sum with the record size, so the reads that follow stay inside the record. The
 * rights word packs the castling flags, the side to move and the en passant square; one template
 * applies it to boards and take-back records alike, and RightsWordFrom packs it back.
 * ConvertLegacyBoard checks each converted board before handing it out.
 */
#include "legacy/legacy_records.h"

#include <algorithm>

#include "core/position.h"
#include "core/utils.h"
#include "legacy/rtf_text.h"

namespace tav::legacy {

namespace {

// Precondition: at < r.size(); the callers' length checks keep it so.
std::uint8_t Byte(std::string_view r, std::size_t at) {
  return static_cast<std::uint8_t>(r[at]);
}

// Low byte first: bytes 0x34, 0x12 give 0x1234.
std::uint16_t Word(std::string_view r, std::size_t at) {
  return std::uint16_t(Byte(r, at) | (Byte(r, at + 1) << 8));
}

// Boards and take-back records name their flags alike.
template <class T>
void ApplyRightsWordTo(std::uint16_t word, T& target) {
  target.WhiteCanCastleKingside = word & 1;
  target.WhiteCanCastleQueenside = word & 2;
  target.BlackCanCastleKingside = word & 4;
  target.BlackCanCastleQueenside = word & 8;
  target.WhiteOnMove = word & 16;
  // The high byte goes through a signed 8-bit value before it becomes a SquareType.
  target.EnPassantSquare = SquareType(std::int8_t(word >> 8));
}

}  // namespace

std::string LegacyBoardKey(const TLegacyBoard& board) {
  return std::string(board.begin(), board.end());
}

// Any other length is rejected, and board is left untouched.
bool LegacyBoardFromKey(std::string_view key, TLegacyBoard& board) {
  if (key.size() != kLegacyBoardSize) return false;
  std::copy(key.begin(), key.end(), board.begin());
  return true;
}

// Bytes 32 and 33, low byte first, the same order as Word.
std::uint16_t RightsWordOf(const TLegacyBoard& board) {
  return std::uint16_t(board[32] | (board[33] << 8));
}

void ApplyRightsWord(std::uint16_t word, ChessBoardType& board) {
  ApplyRightsWordTo(word, board);
}

void ApplyRightsWord(std::uint16_t word, TUnMove& unMove) {
  ApplyRightsWordTo(word, unMove);
}

std::uint16_t RightsWordFrom(bool whiteOnMove, bool whiteKingside, bool whiteQueenside,
                             bool blackKingside, bool blackQueenside, SquareType enPassant) {
  return std::uint16_t((whiteKingside ? 1 : 0) | (whiteQueenside ? 2 : 0) |
                       (blackKingside ? 4 : 0) | (blackQueenside ? 8 : 0) | (whiteOnMove ? 16 : 0) |
                       (std::uint8_t(enPassant) << 8));
}

TBoardCheck ConvertLegacyBoard(const TLegacyBoard& legacy, ChessBoardType& board,
                               std::string* reason) {
  ChessBoardType b;
  // Square word w is built from bytes 2w (low) and 2w+1 (high).
  for (int w = 0; w < 16; ++w)
    b.Squares[w] = std::uint16_t(legacy[2 * w] | (legacy[2 * w + 1] << 8));
  ApplyRightsWord(RightsWordOf(legacy), b);
  const SquareType stored = b.EnPassantSquare;
  // stored keeps the raw value, so a square cleared here for being off the board is still counted
  // as dropped below.
  if (IsOffBoard(stored)) b.EnPassantSquare = 0;
  // The en passant rule of FEN reading decides; its castling corrections
  // are not applied, the stored rights stand.
  ChessBoardType checked = b;
  PrepareSetUpBoard(checked);
  b.EnPassantSquare = checked.EnPassantSquare;
  // True only when a square was stored and the result differs; a stored 0 is never counted.
  const bool dropped = stored != 0 && b.EnPassantSquare != stored;
  // The impossibility check wins: an impossible board returns kImpossible even if its en passant
  // square was dropped, and board is not written.
  if (!CheckPlayablePosition(b, reason)) return TBoardCheck::kImpossible;
  board = b;
  return dropped ? TBoardCheck::kEnPassantDropped : TBoardCheck::kAccepted;
}

// Packs the board the same way ConvertLegacyBoard unpacks it; the unused bits 5..7 are written as
// zero.
TLegacyBoard LegacyBoardFrom(const ChessBoardType& board) {
  TLegacyBoard legacy{};
  for (int w = 0; w < 16; ++w) {
    legacy[2 * w] = std::uint8_t(board.Squares[w] & 0xFF);
    legacy[2 * w + 1] = std::uint8_t(board.Squares[w] >> 8);
  }
  const std::uint16_t word = RightsWordFrom(
      board.WhiteOnMove, board.WhiteCanCastleKingside, board.WhiteCanCastleQueenside,
      board.BlackCanCastleKingside, board.BlackCanCastleQueenside, board.EnPassantSquare);
  legacy[32] = std::uint8_t(word & 0xFF);
  legacy[33] = std::uint8_t(word >> 8);
  return legacy;
}

bool DecodePositionRecord(std::string_view r, TPositionRecordLegacy& d,
                          std::vector<std::string>& comment, std::string& reason) {
  namespace L = position_layout;
  // Checked first, so the header bytes read next exist.
  if (r.size() < L::kFixedPart) {
    reason = "the record has " + std::to_string(r.size()) + " bytes, fewer than its fixed part";
    return false;
  }
  const std::size_t openingLength = Byte(r, L::kOpeningCodeLength);
  const std::size_t candidates = Byte(r, L::kCandidateCount);
  const std::size_t unCandidates = Byte(r, L::kUnCandidateCount);
  const std::size_t scriptLength = Word(r, L::kScriptLength);
  const std::size_t commentLength = Word(r, L::kCommentLength);
  // Example: opening 4, 2 candidates, 1 uncandidate, comment 20, script 6 give 53+4+10+10+20+6 =
  // 103 bytes needed. Every term comes from a byte or word field, so the sum stays small.
  const std::size_t needed = L::kFixedPart + openingLength + candidates * L::kCandidateSize +
                             unCandidates * L::kUnCandidateSize + commentLength + scriptLength;
  if (needed > r.size()) {
    reason = "its lengths and counts need " + std::to_string(needed) + " bytes, the record has " +
             std::to_string(r.size());
    return false;
  }
  TPositionRecordLegacy out;
  std::copy_n(r.begin() + L::kBoard, kLegacyBoardSize, out.Board.begin());
  const std::uint16_t rates = Word(r, L::kRates);
  // Rates word 0x5A20 gives static 5, backsolved 10 and certainty 2; the low four bits are
  // ignored.
  out.StaticInformantRate = std::uint8_t(rates >> 12);
  out.BacksolvedInformantRate = std::uint8_t((rates >> 8) & 15);
  out.Certainty = std::uint8_t((rates >> 4) & 15);
  out.TotalVariationsInTree = Word(r, L::kVariations);
  out.NumericAssessment = std::int16_t(Word(r, L::kAssessment));
  std::size_t at = L::kFixedPart;
  out.OpeningCode = Cp1252ToUtf8(r.substr(at, openingLength));
  at += openingLength;
  // Capped at 30: 35 stored entries give 30 kept and 5 left out.
  out.NumberOfCandidates = std::uint8_t(std::min<std::size_t>(candidates, kMaxLegacyMoves));
  out.CandidatesLeftOut = int(candidates) - out.NumberOfCandidates;
  // The loop still runs over every stored entry, so that at moves past the skipped ones to the
  // uncandidates.
  for (std::size_t i = 0; i < candidates; ++i, at += L::kCandidateSize) {
    if (i >= std::size_t(kMaxLegacyMoves)) continue;
    TLegacyCandidate& c = out.Candidates[i];
    c.Move.FromSquare = SquareType(std::int8_t(Byte(r, at)));
    c.Move.ToSquare = SquareType(std::int8_t(Byte(r, at + 1)));
    c.Move.PromotionPiece = Byte(r, at + 2);
    c.Move.Diacritic = Byte(r, at + 3);
    const std::uint8_t colours = Byte(r, at + 4);
    c.GreenHighlight = colours & 1;
    c.YellowHighlight = colours & 2;
    c.RedHighlight = colours & 4;
  }
  out.NumberOfUnCandidates = std::uint8_t(std::min<std::size_t>(unCandidates, kMaxLegacyMoves));
  out.UnCandidatesLeftOut = int(unCandidates) - out.NumberOfUnCandidates;
  for (std::size_t i = 0; i < unCandidates; ++i, at += L::kUnCandidateSize) {
    if (i >= std::size_t(kMaxLegacyMoves)) continue;
    TLegacyUnCandidate& u = out.UnCandidates[i];
    for (std::size_t k = 0; k < 8; ++k) u.Bytes[k] = Byte(r, at + k);
    u.RightsWord = Word(r, at + 8);
  }
  // Only the text is cut to 60000 bytes; at still advances by the full length, so the script is
  // read from the right place.
  comment = RtfToPlainLines(r.substr(at, std::min(commentLength, kMaxLegacyCommentLength)));
  at += commentLength;
  // Lines end at CR; bytes after the last CR are no line.
  std::string line;
  for (char c : r.substr(at, scriptLength)) {
    if (c == '\r') {
      // Each line is converted from Windows-1252 on its own.
      out.fScriptCommands.push_back(Cp1252ToUtf8(line));
      line.clear();
    } else {
      line += c;
    }
  }
  // d is written only here, after every read has passed; on a false return neither d nor comment
  // has been touched.
  d = std::move(out);
  return true;
}

bool DecodeNameRecord(std::string_view r, TLegacyBoard& board, std::string& name,
                      std::string& reason) {
  namespace L = name_layout;
  // An exact size is required, so the fixed offsets that follow are inside the record.
  if (r.size() != L::kRecordSize) {
    reason = "the name record has " + std::to_string(r.size()) + " bytes instead of " +
             std::to_string(L::kRecordSize);
    return false;
  }
  const std::size_t length = Byte(r, L::kNameLength);
  // The 200 limit keeps the name inside the record: 39 + 200 = 239.
  if (length > L::kMaxNameLength) {
    reason = "the name record says its name has " + std::to_string(length) + " characters";
    return false;
  }
  std::copy_n(r.begin() + L::kBoard, kLegacyBoardSize, board.begin());
  // The name is kept as raw bytes, without conversion.
  name.assign(r.substr(L::kName, length));
  return true;
}

}  // namespace tav::legacy
