/*
 * Converts between move codes and text, and draws the board. ParseMove normalises its input,
 * recognises castling, long coordinates and short algebraic, and builds a code from the board's
 * pieces. Piece moves are narrowed by file or rank hints and by pins. ParseLegalMove then checks
 * that code with IsMovePlayable and IsLegal. MoveToSan needs a mutable position because it
 * generates legal moves to disambiguate and makes and unmakes the move to add a check or mate
 * mark.
 */
#include "notation.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "movegen.h"

namespace corvane {

// Indexed by rank * 8 + file, so a1 is 0 and h8 is 63.
const char* const kSquareNames[64] = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8"};

namespace {

bool IsFileChar(char c) {
  return c >= 'a' && c <= 'h';
}
bool IsRankChar(char c) {
  return c >= '1' && c <= '8';
}
int SquareAt(const std::string& s, size_t i) {
  // There is no bounds check; callers confirm the file letter and rank digit first.
  return (s[i + 1] - '1') * 8 + (s[i] - 'a');
}

// Promotion field for a letter, 0 if it is none.
int PromotionOfLetter(char c) {
  // Matching is case-insensitive, and codes 1 to 4 follow the order "nbrq" used when printing.
  switch (std::tolower(c)) {
    case 'n':
      return 1;
    case 'b':
      return 2;
    case 'r':
      return 3;
    case 'q':
      return 4;
    default:
      return 0;
  }
}

int TypeOfLetter(char c) {
  // Only capitals match, so a lowercase file letter such as b is never read as a bishop.
  switch (c) {
    case 'N':
      return kKnight;
    case 'B':
      return kBishop;
    case 'R':
      return kRook;
    case 'Q':
      return kQueen;
    case 'K':
      return kKing;
    default:
      return 0;
  }
}

// Whether moving the piece on from to `to` keeps it on its pin line (if any).
bool KeepsPin(const Position& p, int from, int to) {
  const int ksq = p.kingSquare[p.side];
  if (!IsPinned(p, from, ksq)) return true;
  // With the king on e1 and a pinned piece on d2, a move to c3 keeps the direction from the king,
  // while a move to e3 does not.
  return gDirection[ksq][to] == gDirection[ksq][from];
}

MoveCode CastlingFor(const Position& p, bool shortSide) {
  if (p.side == kWhite) return shortSide ? kWhiteShortCastle : kWhiteLongCastle;
  return shortSide ? kBlackShortCastle : kBlackLongCastle;
}

MoveCode ParsePawnMove(const Position& p, const std::string& s, int to, int promo) {
  const int us = p.side, pawn = MakePiece(us, kPawn);
  const int up = us == kWhite ? 8 : -8;
  int from = -1;
  // Example, white "e4": e3 is empty and e2 holds a pawn, so from is 12.
  if (s.size() == 2) {  // a step
    if (to - up >= 0 && to - up < 64 && p.board[to - up] == pawn) {
      from = to - up;
    } else if (to - 2 * up >= 0 && to - 2 * up < 64 && p.board[to - 2 * up] == pawn &&
               !p.board[to - up]) {
      from = to - 2 * up;
    }
  } else {  // a capture from the named file
    // Example, white "ed5": to is 35 and to - up is 27 (d4); adding 4 - 3 gives 28 (e4). The file
    // test rejects same-file and wrapped squares.
    from = to - up + (s[0] - 'a') - FileOf(to);
    if (from < 0 || from > 63 || p.board[from] != pawn ||
        (FileOf(from) - FileOf(to) != 1 && FileOf(to) - FileOf(from) != 1))
      return 0;
  }
  if (from < 0) return 0;
  int captured = p.board[to];
  // A diagonal pawn move onto an empty square is taken as en passant.
  if (!captured && FileOf(from) != FileOf(to)) captured = MakePiece(us ^ 1, kPawn);
  if (RankOf(to) == 0 || RankOf(to) == 7) {
    // Without a letter the promotion defaults to the queen (4); a letter on any other rank is
    // dropped.
    if (!promo) promo = 4;
  } else {
    promo = 0;
  }
  return MakeMove(from, to, pawn, captured, promo);
}

MoveCode ParsePieceMove(const Position& p, const std::string& s, int to) {
  const int us = p.side, type = TypeOfLetter(s[0]);
  // Hints between the piece letter and the destination: file and/or rank.
  int hintFile = -1, hintRank = -1;
  // Only the characters between the piece letter and the destination count, so in "Nbd7" the b
  // sets the file. An x there matches neither test.
  for (size_t i = 1; i + 2 < s.size(); ++i) {
    if (IsFileChar(s[i])) hintFile = s[i] - 'a';
    if (IsRankChar(s[i])) hintRank = s[i] - '1';
  }
  Bitboard candidates = 0;
  if (type == kKing) {
    candidates = Bit(p.kingSquare[us]);
  } else {
    candidates = Pieces(p, type, us);
  }
  Bitboard found = 0;
  for (Bitboard b = candidates; b;) {
    const int from = PopLowest(b);
    if (!(PieceAttacksFrom(p, type, from) & Bit(to))) continue;
    if (hintFile >= 0 && FileOf(from) != hintFile) continue;
    if (hintRank >= 0 && RankOf(from) != hintRank) continue;
    found |= Bit(from);
  }
  // If no candidate keeps its pin, the full set is kept, and the move stays ambiguous.
  if (PopCount(found) > 1) {  // prefer the pieces that may leave their square
    Bitboard free = 0;
    for (Bitboard b = found; b;) {
      const int from = PopLowest(b);
      if (KeepsPin(p, from, to)) free |= Bit(from);
    }
    if (free) found = free;
  }
  if (PopCount(found) != 1) return 0;  // none, or still ambiguous
  const int from = LowestSquare(found);
  return MakeMove(from, to, p.board[from], p.board[to]);
}

}  // namespace

int ParseSquare(const char* text) {
  if (!text || !IsFileChar(text[0]) || !IsRankChar(text[1])) return -1;
  return (text[1] - '1') * 8 + (text[0] - 'a');
}

std::string MoveToCoordinate(MoveCode m, bool uci) {
  if (!m) return "Nomove";
  std::string text = kSquareNames[MoveFrom(m)];
  if (!uci) text += '-';
  text += kSquareNames[MoveTo(m)];
  if (const int promo = MovePromotion(m)) {
    if (!uci) text += '=';
    text += "nbrq"[promo - 1];
  }
  return text;
}

std::string MoveToSan(Position& p, MoveCode m) {
  if (!m) return "Nomove";
  const int from = MoveFrom(m), to = MoveTo(m), mover = MoveMover(m);
  const int type = TypeOf(mover);
  std::string text;
  // A king moving two files is castling: e1 to g1 gives to - from = 2 and "O-O".
  if (type == kKing && (from - to == 2 || to - from == 2)) {
    text = to > from ? "O-O" : "O-O-O";
  } else if (type == kPawn) {
    if (MoveCaptured(m)) {
      text += char('a' + FileOf(from));
      text += 'x';
    }
    text += kSquareNames[to];
    if (const int promo = MovePromotion(m)) {
      text += '=';
      text += "NBRQ"[promo - 1];
    }
  } else {
    text += " PNBRQK"[type];
    // Other pieces of the same kind that can legally go to the destination.
    MoveCode list[kMaxMoves];
    const int n = GenerateLegal(p, list);
    bool clash = false, fileClash = false, rankClash = false;
    for (int i = 0; i < n; ++i) {
      const MoveCode other = list[i];
      if (MoveTo(other) != to || MoveMover(other) != mover || MoveFrom(other) == from) continue;
      clash = true;
      if (FileOf(MoveFrom(other)) == FileOf(from)) fileClash = true;
      if (RankOf(MoveFrom(other)) == RankOf(from)) rankClash = true;
    }
    if (clash) {
      // The file is added when it alone separates the pieces, otherwise the rank, otherwise the
      // full origin square.
      if (!fileClash) {
        text += char('a' + FileOf(from));
      } else if (!rankClash) {
        text += char('1' + RankOf(from));
      } else {
        text += kSquareNames[from];
      }
    }
    if (MoveCaptured(m)) text += 'x';
    text += kSquareNames[to];
  }
  MakeMove(p, m);
  // If the mover's king is attacked after the move, no check mark is added and the error text is
  // returned once the move has been taken back.
  const bool illegal = AttackedBy(p, p.kingSquare[p.side ^ 1], p.side);
  if (!illegal && InCheck(p)) text += HasLegalMove(p) ? '+' : '#';
  UnmakeMove(p, m);
  if (illegal) return "Illegal move: " + MoveToCoordinate(m, false);
  return text;
}

MoveCode ParseMove(const Position& p, const std::string& input) {
  std::string s;
  for (char c : input)
    if (!std::isspace(static_cast<unsigned char>(c))) s += c;
  // "e.p." and "ep" anywhere are noise.
  for (size_t at; (at = s.find("e.p.")) != std::string::npos;) s.erase(at, 4);
  for (size_t at; (at = s.find("ep")) != std::string::npos;) s.erase(at, 2);
  while (!s.empty() && std::strchr("+#?!", s.back())) s.pop_back();
  int promo = 0;
  // A promotion is given either as "=Q" or as a bare letter after the rank digit, as in "e7e8q";
  // either way only the squares remain in s.
  if (const size_t eq = s.find('='); eq != std::string::npos) {
    if (eq + 1 < s.size()) promo = PromotionOfLetter(s[eq + 1]);
    s.erase(eq);
  } else if (s.size() > 2 && std::strchr("QRBNqrbn", s.back()) && IsRankChar(s[s.size() - 2])) {
    promo = PromotionOfLetter(s.back());
    s.pop_back();
  }
  if (s == "O-O" || s == "0-0") return CastlingFor(p, true);
  if (s == "O-O-O" || s == "0-0-0") return CastlingFor(p, false);

  // Long coordinates: e2e4, e2-e4, e2xe4.
  if (s.size() == 5 && (s[2] == '-' || s[2] == 'x')) s.erase(2, 1);
  if (s.size() == 4 && IsFileChar(s[0]) && IsRankChar(s[1]) && IsFileChar(s[2]) &&
      IsRankChar(s[3])) {
    const int from = SquareAt(s, 0), to = SquareAt(s, 2);
    const int mover = p.board[from];
    if (!mover) return 0;
    const int rights = Castling(p);
    // A king on its start square that moves to a castling square becomes the castling code, but
    // only when the matching right is held.
    if (mover == WK && from == E1) {
      if (to == G1 && (rights & kCastleWK)) return kWhiteShortCastle;
      if (to == C1 && (rights & kCastleWQ)) return kWhiteLongCastle;
    }
    if (mover == BK && from == E8) {
      if (to == G8 && (rights & kCastleBK)) return kBlackShortCastle;
      if (to == C8 && (rights & kCastleBQ)) return kBlackLongCastle;
    }
    int captured = p.board[to];
    if (TypeOf(mover) == kPawn) {
      // An empty diagonal destination records an en passant capture, as in pawn SAN.
      if (!captured && FileOf(from) != FileOf(to)) captured = MakePiece(ColourOf(mover) ^ 1, kPawn);
      if (RankOf(to) == 0 || RankOf(to) == 7) {
        if (!promo) promo = 4;
      } else {
        promo = 0;
      }
    } else {
      promo = 0;
    }
    return MakeMove(from, to, mover, captured, promo);
  }

  // Short algebraic.
  if (s.size() < 2) return 0;
  if (!IsFileChar(s[s.size() - 2]) || !IsRankChar(s.back())) return 0;
  const int to = SquareAt(s, s.size() - 2);
  if (IsFileChar(s[0])) {
    // Dropping capture marks turns "exd5" into "ed5", while a push stays two characters long.
    std::string pawnText;  // "e4" or "ed5"
    for (char c : s)
      if (c != 'x') pawnText += c;
    if (pawnText.size() != 2 && pawnText.size() != 3) return 0;
    return ParsePawnMove(p, pawnText, to, promo);
  }
  if (!TypeOfLetter(s[0])) return 0;
  return ParsePieceMove(p, s, to);
}

MoveCode ParseLegalMove(Position& p, const std::string& text) {
  const MoveCode m = ParseMove(p, text);
  // The parsed code is compared with the board and then made and unmade to test legality.
  if (!m || !IsMovePlayable(p, m) || !IsLegal(p, m)) return 0;
  return m;
}

std::string Diagram(const Position& p, int pliesPlayed) {
  static const char* const kCells[] = {"   |", " P |", " N |", " B |", " R |", " Q |", " K |"};
  static const char* const kBlackCells[] = {"   |", " *p|", " *n|", " *b|", " *r|", " *q|", " *k|"};
  static const char* const kRule = "      +---+---+---+---+---+---+---+---+\n";
  char line[64];
  // The move number is (pliesPlayed + 1) / 2, so after 3 plies it shows (2).
  std::snprintf(line, sizeof line, "(%d) %s to move:\n", (pliesPlayed + 1) / 2,
                p.side == kWhite ? "White" : "Black");
  std::string text = line;
  text += kRule;
  for (int rank = 7; rank >= 0; --rank) {
    std::snprintf(line, sizeof line, "    %d |", rank + 1);
    text += line;
    for (int file = 0; file < 8; ++file) {
      const int piece = p.board[rank * 8 + file];
      // The piece test keeps an empty square out of the black table.
      text +=
          ColourOf(piece) == kBlack && piece ? kBlackCells[TypeOf(piece)] : kCells[TypeOf(piece)];
    }
    text += '\n';
    text += kRule;
  }
  text += "        a   b   c   d   e   f   g   h\n\n";
  return text;
}

}  // namespace corvane
