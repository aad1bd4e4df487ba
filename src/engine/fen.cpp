// FEN text in and out, with validation of the position before it replaces
// the current one.
#include <cctype>
#include <sstream>
#include <vector>

#include "notation.h"
#include "position.h"

namespace corvane {

// Only four fields; PositionToFen writes the same four, with no move counters.
const char* const kInitialFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

namespace {

// Any other character gives kEmpty, which ParsePlacement's if-test reads as false, so kEmpty must
// stay zero.
int PieceFromLetter(char c) {
  switch (c) {
    case 'P':
      return WP;
    case 'N':
      return WN;
    case 'B':
      return WB;
    case 'R':
      return WR;
    case 'Q':
      return WQ;
    case 'K':
      return WK;
    case 'p':
      return BP;
    case 'n':
      return BN;
    case 'b':
      return BB;
    case 'r':
      return BR;
    case 'q':
      return BQ;
    case 'k':
      return BK;
    default:
      return kEmpty;
  }
}

// TypeOf indexes a string with blanks at 0 and 7, so types 1 to 6 map to P, N, B, R, Q and K; any
// colour other than White is lower-cased.
char LetterOf(int piece) {
  static const char kLetters[] = " PNBRQK ";
  const char c = kLetters[TypeOf(piece)];
  return ColourOf(piece) == kWhite ? c : char(std::tolower(c));
}

std::string BadFen(const std::string& reason, const std::string& fen) {
  return "Bad FEN, " + reason + ": " + fen + "\n";
}

// Reads the placement into board; "" or the reason it is malformed.
std::string ParsePlacement(const std::string& text, uint8_t* board) {
  // Cleared first so that squares skipped by digits stay empty.
  for (int sq = 0; sq < 64; ++sq) board[sq] = kEmpty;
  // Text begins at rank 8 (index 7), file a; the square index is rank * 8 + file, so a1 is 0 and
  // h8 is 63.
  int rank = 7, file = 0;
  for (char c : text) {
    if (c == '/') {
      // A slash is accepted only after exactly eight squares while a lower rank remains, so the
      // standard placement ends at rank 0, file 8 after seven slashes.
      if (file != 8 || rank == 0) return "the placement needs 8 ranks of 8 squares";
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      // Digits 0 and 9 fall through to PieceFromLetter and are reported as unknown letters.
      file += c - '0';
      if (file > 8) return "the placement needs 8 ranks of 8 squares";
    } else if (int piece = PieceFromLetter(c)) {
      if (file >= 8) return "the placement needs 8 ranks of 8 squares";
      board[rank * 8 + file++] = uint8_t(piece);
    } else {
      return std::string("unknown piece letter '") + c + "'";
    }
  }
  // Catches fewer than eight ranks and a short last rank; for example, "8/8" stops at rank 6.
  if (rank != 0 || file != 8) return "the placement needs 8 ranks of 8 squares";
  return "";
}

}  // namespace

std::string SetupProblem(const Position& p) {
  int kings[2] = {0, 0}, pieces[2] = {0, 0}, pawns[2] = {0, 0};
  for (int sq = 0; sq < 64; ++sq) {
    const int piece = p.board[sq];
    if (!piece) continue;
    const int colour = ColourOf(piece);
    ++pieces[colour];
    if (TypeOf(piece) == kKing) ++kings[colour];
    if (TypeOf(piece) == kPawn) {
      ++pawns[colour];
      if (RankOf(sq) == 0 || RankOf(sq) == 7) return "pawns cannot stand on the first or last rank";
    }
  }
  if (kings[kWhite] != 1 || kings[kBlack] != 1) return "each side needs exactly one king";
  if (pieces[kWhite] > 16 || pieces[kBlack] > 16 || pawns[kWhite] > 8 || pawns[kBlack] > 8)
    return "a side has more than 16 pieces or more than 8 pawns";
  // If the side to move attacks the other king, the previous move left that king in check.
  if (AttackedBy(p, p.kingSquare[p.side ^ 1], p.side)) return "the side not to move is in check";
  return "";
}

std::string SetPositionFromFen(Position& p, const std::string& fen) {
  InitBoard();
  std::istringstream in(fen);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  // Only the placement and the side to move are required.
  if (words.size() < 2) return "Bad epd format: " + fen + "\n";

  // The position is assembled in scratch and copied into p only after every check passes, so a
  // rejected FEN leaves p unchanged.
  static Position scratch;
  const std::string placementProblem = ParsePlacement(words[0], scratch.board);
  if (!placementProblem.empty()) return BadFen(placementProblem, fen);

  int side;
  if (words[1] == "w" || words[1] == "W") {
    side = kWhite;
  } else if (words[1] == "b" || words[1] == "B") {
    side = kBlack;
  } else {
    return BadFen("the side to move must be w or b", fen);
  }

  int castle = 0;
  const std::string castling = words.size() > 2 ? words[2] : "-";
  if (castling != "-") {
    // Letters may repeat or come in any order; each one only sets its bit.
    for (char c : castling) {
      switch (c) {
        case 'K':
          castle |= kCastleWK;
          break;
        case 'Q':
          castle |= kCastleWQ;
          break;
        case 'k':
          castle |= kCastleBK;
          break;
        case 'q':
          castle |= kCastleBQ;
          break;
        default:
          return "Setboard: Bad castle info\n";
      }
    }
  }

  int enPassant = 0;
  const std::string ep = words.size() > 3 ? words[3] : "-";
  if (ep != "-") {
    enPassant = ParseSquare(ep.c_str());
    // Besides naming a valid square, the text must be exactly two characters.
    if (enPassant < 0 || ep.size() != 2) return BadFen("bad en passant square", fen);
  }

  RebuildPosition(scratch, side, castle, enPassant);
  const std::string problem = SetupProblem(scratch);
  if (!problem.empty()) return BadFen(problem, fen);
  p = scratch;
  return "";
}

void SetInitialPosition(Position& p) {
  SetPositionFromFen(p, kInitialFen);
}

// The output ends with a trailing space and has no halfmove or move counters.
std::string PositionToFen(const Position& p) {
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int piece = p.board[rank * 8 + file];
      if (!piece) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += LetterOf(piece);
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  fen += p.side == kWhite ? " w " : " b ";
  const int castle = Castling(p);
  if (castle & kCastleWK) fen += 'K';
  if (castle & kCastleWQ) fen += 'Q';
  if (castle & kCastleBK) fen += 'k';
  if (castle & kCastleBQ) fen += 'q';
  if (!castle) fen += '-';
  fen += ' ';
  // An en passant value of 0 is written as '-'.
  fen += EnPassant(p) ? kSquareNames[EnPassant(p)] : "-";
  fen += ' ';
  return fen;
}

}  // namespace corvane
