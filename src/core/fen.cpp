/*
 * Converts between four-field FEN text and the board record. Writing walks the ranks from the
 * eighth down and packs runs of empty squares into digits. Reading splits the text into
 * whitespace-separated fields, fills a local board from the placement, then applies side, castling
 * and en passant before PrepareSetUpBoard vets the position. Every rejection goes through Fail,
 * and the caller's board is assigned only after all checks pass.
 */
#include "core/fen.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/notation.h"
#include "core/position.h"
#include "core/utils.h"

namespace tav {

namespace {

// A letter's index here is its PieceType: 'P' is 1 and 'k' is 12. The leading space takes index 0,
// the empty square.
constexpr const char* kPieceLetters = " PNBRQKpnbrqk";

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      if (!current.empty()) fields.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) fields.push_back(current);
  return fields;
}

bool Fail(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
  return false;
}

// The character that starts at `at`, for a message: a whole UTF-8
// character in quotes, or a byte that starts none by its value.
std::string QuotedCharacter(const std::string& text, std::size_t at) {
  // Decodes up to four bytes and encodes them again. Only when that encoding matches the text at
  // `at` is it a whole character; otherwise the single byte is shown as hex.
  const std::string c = EncodeUtf8(FirstCharacter(text.substr(at, 4)));
  if (text.compare(at, c.size(), c) == 0) return "character \"" + c + "\"";
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", unsigned(static_cast<unsigned char>(text[at])));
  return std::string("byte ") + hex;
}

bool ReadPlacement(const std::string& field, ChessBoardType& board, std::string* reason) {
  // Ranks run from 7 (the eighth) down to 0, and files run from 0. A record square is rank * 10 +
  // file.
  int rank = 7, file = 0;
  for (std::size_t at = 0; at < field.size(); ++at) {
    const char c = field[at];
    if (c == '/') {
      if (file != 8) {
        return Fail(reason, "Rank " + std::to_string(rank + 1) +
                                " of the FEN placement does not have 8 squares.");
      }
      if (--rank < 0) return Fail(reason, "The FEN placement has more than 8 ranks.");
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) {
        return Fail(reason, "Rank " + std::to_string(rank + 1) +
                                " of the FEN placement has more than 8 squares.");
      }
    } else {
      // The space is excluded because it fills kPieceLetters' empty-square slot, and '\0' because
      // strchr finds the terminator.
      const char* letter = c == ' ' ? nullptr : std::strchr(kPieceLetters, c);
      if (letter == nullptr || c == '\0') {
        return Fail(reason, "The FEN placement has an unknown " + QuotedCharacter(field, at) + ".");
      }
      if (file >= 8) {
        return Fail(reason, "Rank " + std::to_string(rank + 1) +
                                " of the FEN placement has more than 8 squares.");
      }
      SetPiece(board, rank * 10 + file, PieceType(letter - kPieceLetters));
      ++file;
    }
  }
  // Seven slashes followed by a full last rank end at rank 0, file 8. Fewer ranks or a short last
  // rank fail here.
  if (rank != 0 || file != 8) {
    return Fail(reason, "The FEN placement does not have 8 ranks of 8 squares.");
  }
  return true;
}

}  // namespace

std::string GetEPDString(const ChessBoardType& board) {
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const PieceType p = GetPiece(board, rank * 10 + file);
      // Values outside 1..12 are written as empty squares.
      if (p == 0 || p > 12) {
        ++empty;
        continue;
      }
      // A pending run of empties is written before each piece and at the end of the rank, as in
      // 4P3.
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += kPieceLetters[p];
    }
    if (empty) fen += char('0' + empty);
    if (rank > 0) fen += '/';
  }
  fen += board.WhiteOnMove ? " w " : " b ";
  std::string castling;
  if (board.WhiteCanCastleKingside) castling += 'K';
  if (board.WhiteCanCastleQueenside) castling += 'Q';
  if (board.BlackCanCastleKingside) castling += 'k';
  if (board.BlackCanCastleQueenside) castling += 'q';
  fen += castling.empty() ? "-" : castling;
  const int ep = board.EnPassantSquare;
  if (ep != 0 && !IsOffBoard(ep)) {
    fen += ' ';
    // The record holds the pawn that made the double step. The target is the square one rank
    // behind it: above a black pawn when White is to move.
    fen += SquareName(board.WhiteOnMove ? ep + 10 : ep - 10);
  } else {
    fen += " -";
  }
  return fen;
}

bool MakeBoardFromEPD(const std::string& text, ChessBoardType& result, std::string* reason) {
  const std::vector<std::string> fields = SplitFields(text);
  if (fields.empty()) return Fail(reason, "The FEN text is empty.");
  ChessBoardType board;
  if (!ReadPlacement(fields[0], board, reason)) return false;
  if (fields.size() < 2) return Fail(reason, "The FEN text has no side to move.");
  if (fields[1] != "w" && fields[1] != "b") {
    return Fail(reason, "The FEN side to move must be \"w\" or \"b\", not \"" + fields[1] + "\".");
  }
  board.WhiteOnMove = fields[1] == "w";
  const std::string castling = fields.size() > 2 ? fields[2] : "-";
  if (castling != "-") {
    for (char c : castling) {
      switch (c) {
        case 'K':
          board.WhiteCanCastleKingside = true;
          break;
        case 'Q':
          board.WhiteCanCastleQueenside = true;
          break;
        case 'k':
          board.BlackCanCastleKingside = true;
          break;
        case 'q':
          board.BlackCanCastleQueenside = true;
          break;
        default:
          return Fail(reason, "The FEN castling field \"" + castling + "\" is not valid.");
      }
    }
  }
  const std::string ep = fields.size() > 3 ? fields[3] : "-";
  if (ep != "-") {
    if (ep.size() != 2 || SquareFromName(ep) == kNoSquare) {
      return Fail(reason, "The FEN en passant field \"" + ep + "\" is not a square.");
    }
    // The record keeps the pawn's square; a target on the wrong rank is dropped.
    const int target = SquareFromName(ep);
    // With White to move, the target must be on the sixth rank (index 5), and the black pawn
    // stands one rank lower. A target on any other rank is ignored without an error.
    if (RankOf(target) == (board.WhiteOnMove ? 5 : 2)) {
      board.EnPassantSquare = SquareType(board.WhiteOnMove ? target - 10 : target + 10);
    }
  }
  if (!PrepareSetUpBoard(board, reason)) return false;
  // The result is assigned only here, so every failure above leaves the caller's board untouched.
  result = board;
  return true;
}

}  // namespace tav
