/*
 * Reads and writes chess moves as text against a current position. TChessParser keeps the position
 * as a record (itsPosition) together with a cached fast board (fFast) built from it and a legal
 * move list (fLegal) that is generated only when needed; SyncBoard rebuilds the cache only when
 * the record has changed. Text goes in through SetNotation, which cleans it, then NotationIsLegal,
 * which finds the move, then GetChessMove or MakeMoveNotation; NotationFor and NotationOf go the
 * other way, from a move to text. Resolve is the one place that records a found move and sets
 * itsNotationIsOK. The free functions below give the board after a move, undo records and move
 * counts.
 */
#include "core/parser.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/errors.h"
#include "core/utils.h"

namespace tav {

namespace {

constexpr const char* kUnit = "ChessParser";

bool IsCastling(const movegen::Board& b, const movegen::Move& m) {
  // A king moving two squares along a rank is the only king move whose index difference is 2.
  return WhiteCodeOf(b.sq[m.from]) == kWhiteKing && std::abs(int(m.to) - int(m.from)) == 2;
}

ChessMoveType ToChessMove(const movegen::Move& m) {
  // The promotion code is copied as movegen gives it, in the mover's colour.
  return ChessMoveType{SquareType(movegen::SquareOfIndex(m.from)),
                       SquareType(movegen::SquareOfIndex(m.to)), m.promo, 1};
}

}  // namespace

TChessParser::TChessParser() {
  // Builds the fast board and the legal list of the position held at construction.
  Sync();
}

void TChessParser::SetBoard(const ChessBoardType& board) {
  std::string reason;
  // On a throw the position is left unchanged; the messages for a missing king name FindKings.
  if (!CheckPlayablePosition(board, &reason)) {
    if (reason == "White has no king.") {
      throw EDatabaseProblem("TChessParser.FindKings() has a position with no white king.");
    }
    if (reason == "Black has no king.") {
      throw EDatabaseProblem("TChessParser.FindKings() has a position with no black king.");
    }
    throw EDatabaseProblem("TChessParser.SetBoard() has an impossible position: " + reason);
  }
  itsPosition.SetBoard(board);
  // The fast board is not rebuilt here; the next SyncBoard sees that the record differs from
  // fSyncedBoard and rebuilds it.
  itsNotationIsOK = false;
}

void TChessParser::SetPieceLetters(const TPieceLetters& letters) {
  // One character each; an empty letter keeps the standard one, so pieces
  // never lose their letter in written notation.
  const TPieceLetters standard;
  const auto pick = [](const std::string& given, const std::string& fallback) {
    // Only the first character of a given letter is kept, encoded again as UTF-8.
    return given.empty() ? fallback : EncodeUtf8(FirstCharacter(given));
  };
  fLetters = TPieceLetters{pick(letters.King, standard.King), pick(letters.Queen, standard.Queen),
                           pick(letters.Rook, standard.Rook), pick(letters.Bishop, standard.Bishop),
                           pick(letters.Knight, standard.Knight)};
}

void TChessParser::SetPieceLetters(const std::string& king, const std::string& queen,
                                   const std::string& knight, const std::string& bishop,
                                   const std::string& rook) {
  // The parameters come in a different order from the struct's fields (king, queen, rook, bishop,
  // knight), so they are placed in field order here.
  SetPieceLetters(TPieceLetters{king, queen, rook, bishop, knight});
}

void TChessParser::SyncBoard() {
  const ChessBoardType& board = itsPosition.GetBoard();
  // Compares the whole record, so any change, including a flag, forces a rebuild, and the legal
  // list is marked stale.
  if (fSynced && board == fSyncedBoard) return;
  fSyncedBoard = board;
  fFast = movegen::FromRecord(board);
  fSynced = true;
  fLegalReady = false;
}

void TChessParser::Sync() {
  SyncBoard();
  if (!fLegalReady) {
    fLegalCount = movegen::GenerateLegal(fFast, fLegal);
    fLegalReady = true;
  }
}

void TChessParser::SetNotation(const std::string& text) {
  // Without a comma, find returns npos and substr keeps the whole text.
  const std::string beforeComma = text.substr(0, text.find(','));
  itsNotation = CleanNotation(beforeComma, fLetters);
  itsNotationIsOK = false;
}

void TChessParser::Resolve(const movegen::Move& m) {
  itsChessMove = ToChessMove(m);
  const bool pawn = WhiteCodeOf(fFast.sq[m.from]) == kWhitePawn;
  // A pawn that changes file onto an empty square is taking en passant, so it still counts as a
  // capture.
  itsMoveIsCapturing = fFast.sq[m.to] != 0 || (pawn && (m.from & 7) != (m.to & 7));
  // The board and move are kept so MoveIsChecking can play the move later, only when asked.
  fResolvedFrom = fFast;
  fResolved = m;
  fCheckKnown = false;
  itsNotationIsOK = true;
}

bool TChessParser::MoveIsChecking() const {
  if (!fCheckKnown) {
    // Plays the move on a copy, so the cached board stays the position before the move; the result
    // is cached until the next Resolve.
    movegen::Board after = fResolvedFrom;
    movegen::MakeMove(after, fResolved);
    itsMoveIsChecking = movegen::InCheck(after);
    fCheckKnown = true;
  }
  return itsMoveIsChecking;
}

bool TChessParser::NotationIsLegal() {
  itsNotationIsOK = false;
  // Clears the results so a failed lookup leaves no old move behind; fCheckKnown with a false
  // value makes MoveIsChecking answer false without playing anything.
  itsMoveIsCapturing = itsMoveIsChecking = false;
  fCheckKnown = true;
  itsChessMove = ChessMoveType{0, 0, 0, 1};
  // Only the board is synced: piece and pawn moves use GenerateLegalTo, and castling calls Sync
  // for the full list itself.
  SyncBoard();
  return ResolveText();
}

// Splits the canonical text into piece, target and origin hints and finds the
// one legal move they describe.
bool TChessParser::ResolveText() {
  // Code points of the text; short ASCII texts (nearly all) without a copy
  // on the heap.
  char32_t ascii[16];
  std::u32string decoded;
  std::u32string_view t;
  // Texts of up to 16 ASCII characters are widened into the stack buffer; anything longer or
  // non-ASCII is decoded.
  if (itsNotation.size() <= std::size(ascii) &&
      std::all_of(itsNotation.begin(), itsNotation.end(),
                  [](char c) { return (unsigned char)c < 0x80; })) {
    std::copy(itsNotation.begin(), itsNotation.end(), ascii);
    t = std::u32string_view(ascii, itsNotation.size());
  } else {
    decoded = DecodeUtf8(itsNotation);
    t = decoded;
  }
  if (t.size() <= 1) return false;
  movegen::Move candidates[movegen::kMaxMoves];
  const bool white = fFast.white;
  // Adding this offset to a white piece code gives the mover's piece code.
  const std::uint8_t base = white ? 0 : 6;
  const int lastRank = white ? 7 : 0;

  // A file letter first means a pawn move; CleanNotation leaves lower-case file letters alone, so
  // a bishop must be written with its capital letter.
  if (IsFileLetter(t[0])) {
    const int fromFile = int(t[0] - U'a');
    int toFile = -1, fixedRank = -1;
    bool capture = false;
    // Capture form, after cleaning "exd5" -> "ed5": fromFile 4, toFile 3, fixedRank 4. Without a
    // rank ("ed"), every rank is tried.
    if (IsFileLetter(t[1])) {
      capture = true;
      toFile = int(t[1] - U'a');
      if (std::abs(toFile - fromFile) != 1) return false;  // pawns take on an adjacent file
      if (t.size() >= 3 && IsRankDigit(t[2])) fixedRank = int(t[2] - U'1');
    } else if (IsRankDigit(t[1])) {
      toFile = fromFile;
      fixedRank = int(t[1] - U'1');
    } else {
      return false;
    }
    // The promotion piece is named by the last character.
    std::uint8_t promo = 0;
    // For "e8Q" the last character names the queen; in an ordinary "e4" the last character is a
    // digit and matches no piece letter.
    const char32_t last = t.back();
    const char32_t q = FirstCharacter(fLetters.Queen), r = FirstCharacter(fLetters.Rook),
                   b = FirstCharacter(fLetters.Bishop), n = FirstCharacter(fLetters.Knight);
    if (last == q)
      promo = kWhiteQueen;
    else if (last == r)
      promo = kWhiteRook;
    else if (last == b)
      promo = kWhiteBishop;
    else if (last == n)
      promo = kWhiteKnight;
    for (int rank = 0; rank < 8; ++rank) {
      if (fixedRank >= 0 && rank != fixedRank) continue;
      const int to = rank * 8 + toFile;
      const int count = movegen::GenerateLegalTo(fFast, to, base + kWhitePawn, candidates);
      for (int i = 0; i < count; ++i) {
        const movegen::Move& m = candidates[i];
        // The origin file must match, capture moves must change file, and pushes must keep it.
        if (int(m.from & 7) != fromFile || capture == ((m.from & 7) == (m.to & 7))) continue;
        if (rank == lastRank) {
          // Each promotion choice is a separate candidate, so only the one with the named piece is
          // taken.
          if (promo == 0) return false;  // a pawn reaching the last rank must name its piece
          if (m.promo != base + promo) continue;
        }
        // The first match wins, so for a rankless capture the lowest matching target rank is
        // chosen.
        Resolve(m);
        return true;
      }
    }
    return false;
  }

  // In the order of the piece codes from kWhiteKnight up, so kWhiteKnight + k gives the code of
  // the matched letter.
  const char32_t letters[5] = {FirstCharacter(fLetters.Knight), FirstCharacter(fLetters.Bishop),
                               FirstCharacter(fLetters.Rook), FirstCharacter(fLetters.Queen),
                               FirstCharacter(fLetters.King)};
  int kind = 0;
  for (int k = 0; k < 5; ++k) {
    if (letters[k] != 0 && t[0] == letters[k]) {
      kind = kWhiteKnight + k;
      break;
    }
  }
  if (kind != 0) {
    char32_t targetFile, targetRank, hint1 = 0, hint2 = 0;
    // Three layouts: "Ng1f3" (file and rank hints), "Nbd7" or "N1f3" (one hint), "Nf3" (no hint).
    if (t.size() >= 5 && IsRankDigit(t[4])) {
      targetFile = t[3], targetRank = t[4], hint1 = t[1], hint2 = t[2];
    } else if (t.size() >= 4 && IsRankDigit(t[3])) {
      targetFile = t[2], targetRank = t[3], hint1 = t[1];
    } else if (t.size() >= 3) {
      targetFile = t[1], targetRank = t[2];
    } else {
      return false;
    }
    if (!IsFileLetter(targetFile) || !IsRankDigit(targetRank)) return false;
    int originFile = -1, originRank = -1;
    // A hint may be a file, a rank or one of each; each hint narrows the origin.
    for (char32_t h : {hint1, hint2}) {
      if (IsFileLetter(h)) originFile = int(h - U'a');
      if (IsRankDigit(h)) originRank = int(h - U'1');
    }
    const int to = int(targetRank - U'1') * 8 + int(targetFile - U'a');
    const int count = movegen::GenerateLegalTo(fFast, to, std::uint8_t(base + kind), candidates);
    int found = -1;
    for (int i = 0; i < count; ++i) {
      const movegen::Move& m = candidates[i];
      if (originFile >= 0 && (m.from & 7) != originFile) continue;
      if (originRank >= 0 && (m.from >> 3) != originRank) continue;
      // A second matching move means the text is ambiguous and is rejected.
      if (found >= 0) return false;  // ambiguous
      found = i;
    }
    if (found < 0) return false;
    Resolve(candidates[found]);
    return true;
  }

  if (t[0] == U'O') {
    const std::string text = itsNotation;
    int direction = 0;
    // "O-O-O" is tested first because "O-O" is its prefix.
    if (text.rfind("O-O-O", 0) == 0) {
      direction = -1;
    } else if (text.rfind("O-O", 0) == 0) {
      direction = 1;
    }
    if (direction == 0) return false;
    // GenerateLegalTo leaves castling out, so the full legal list is needed here.
    Sync();
    for (int i = 0; i < fLegalCount; ++i) {
      const movegen::Move& m = fLegal[i];
      // Kingside moves the king two indices up, queenside two down.
      if (IsCastling(fFast, m) && int(m.to) - int(m.from) == 2 * direction) {
        Resolve(m);
        return true;
      }
    }
  }
  return false;
}

ChessMoveType TChessParser::GetChessMove() const {
  // from != to rules out the empty move that NotationIsLegal stores before resolving.
  TAV_ASSERT(itsNotationIsOK && itsChessMove.FromSquare != itsChessMove.ToSquare,
             "TChessParser.GetChessMove() has no resolved move.", kUnit);
  return itsChessMove;
}

void TChessParser::MakeMoveNotation() {
  TAV_ASSERT(itsNotationIsOK, "TChessParser.MakeMoveNotation() has no resolved move.", kUnit);
  SyncBoard();
  // The promotion code came from movegen and is already in the mover's colour.
  const movegen::Move m{std::uint8_t(movegen::IndexOf(itsChessMove.FromSquare)),
                        std::uint8_t(movegen::IndexOf(itsChessMove.ToSquare)),
                        itsChessMove.PromotionPiece};
  movegen::Board after = fFast;
  int changed1 = -1, changed2 = -1;
  movegen::MakeMove(after, m, &changed1, &changed2);
  // The record is rebuilt from the fast board after the move, so both always describe the same
  // position.
  itsPosition.SetBoard(movegen::ToRecord(after));
  // The fast board after the move is the one the next Sync would build.
  fSyncedBoard = itsPosition.GetBoard();
  // Taking the board after the move as the synced one saves the rebuild; only the legal list needs
  // generating again.
  fFast = after;
  fLegalReady = false;
  // The extra squares the move changed (rook squares, the pawn taken en passant) are kept in
  // fRefreshSquare1 and fRefreshSquare2.
  fRefreshSquare1 = changed1 < 0 ? kNoSquare : SquareType(movegen::SquareOfIndex(changed1));
  fRefreshSquare2 = changed2 < 0 ? kNoSquare : SquareType(movegen::SquareOfIndex(changed2));
  itsNotationIsOK = false;
  itsNotation.clear();
}

// Short algebraic notation of legal move i: the shortest unambiguous form,
// disambiguating by file, then rank, then both; pinned pieces are no rivals.
std::string TChessParser::NotationOf(int i) {
  // Needs a current legal list (Sync) and i below fLegalCount.
  const movegen::Move& m = fLegal[i];
  const std::uint8_t piece = fFast.sq[m.from];
  const int kind = WhiteCodeOf(piece);
  const std::string target = SquareName(movegen::SquareOfIndex(m.to));
  const bool capture = fFast.sq[m.to] != 0 || (kind == kWhitePawn && (m.from & 7) != (m.to & 7));
  std::string text;
  if (IsCastling(fFast, m)) {
    text = m.to > m.from ? "O-O" : "O-O-O";
  } else if (kind == kWhitePawn) {
    // A pawn capture always names its origin file, even without 'x'.
    if (capture) text += char('a' + (m.from & 7));
    if (capture && fIndicateCaptures) text += 'x';
    text += target;
    if (m.promo != 0) {
      const int promo = WhiteCodeOf(m.promo);
      text += "=";
      // Any promotion that is not a queen, rook or bishop gets the knight letter.
      text += promo == kWhiteQueen    ? fLetters.Queen
              : promo == kWhiteRook   ? fLetters.Rook
              : promo == kWhiteBishop ? fLetters.Bishop
                                      : fLetters.Knight;
    }
  } else {
    // Indexed by white piece code; pawns are handled above, so only entries 2..6 are read.
    static const std::string TPieceLetters::*const kLetter[7] = {nullptr,
                                                                 nullptr,
                                                                 &TPieceLetters::Knight,
                                                                 &TPieceLetters::Bishop,
                                                                 &TPieceLetters::Rook,
                                                                 &TPieceLetters::Queen,
                                                                 &TPieceLetters::King};
    text = fLetters.*kLetter[kind];
    bool rivals = false, sameFile = false, sameRank = false;
    for (int j = 0; j < fLegalCount; ++j) {
      const movegen::Move& o = fLegal[j];
      // Only legal moves of the same piece code to the same square count as rivals, so a pinned
      // piece never forces a disambiguation.
      if (j == i || o.to != m.to || o.from == m.from || fFast.sq[o.from] != piece) continue;
      rivals = true;
      sameFile |= (o.from & 7) == (m.from & 7);
      sameRank |= (o.from >> 3) == (m.from >> 3);
    }
    const std::string origin = SquareName(movegen::SquareOfIndex(m.from));
    // Example: rooks on a1 and a5 both reaching a3 share a file, so the rank is used: "R1a3".
    if (rivals) {
      if (!sameFile)
        text += origin[0];
      else if (!sameRank)
        text += origin[1];
      else
        text += origin;
    }
    if (capture && fIndicateCaptures) text += 'x';
    text += target;
  }
  // Leaves this move resolved; the check test runs only when check suffixes are wanted.
  Resolve(fLegal[i]);
  if (fIndicateChecks && MoveIsChecking()) text += '+';
  return text;
}

std::string TChessParser::NotationFor(const ChessMoveType& move) {
  itsNotationIsOK = false;
  itsNotation.clear();
  itsMoveIsCapturing = itsMoveIsChecking = false;
  fCheckKnown = true;
  if (move.FromSquare == move.ToSquare || IsOffBoard(move.FromSquare) ||
      IsOffBoard(move.ToSquare)) {
    return "";
  }
  Sync();
  const int from = movegen::IndexOf(move.FromSquare), to = movegen::IndexOf(move.ToSquare);
  // A promotion candidate is taken only when its piece kind equals the requested one; codes above
  // 12 request none.
  const std::uint8_t promoKind = move.PromotionPiece <= 12 ? WhiteCodeOf(move.PromotionPiece) : 0;
  for (int i = 0; i < fLegalCount; ++i) {
    const movegen::Move& m = fLegal[i];
    if (m.from != from || m.to != to) continue;
    if (m.promo != 0 && WhiteCodeOf(m.promo) != promoKind) continue;
    itsNotation = NotationOf(i);
    return itsNotation;
  }
  return "";
}

std::string TChessParser::ShortAlgebraicNotationFor(const std::string& coordinates) {
  if (!IsCoordinateMove(coordinates)) return "";
  ChessMoveType move{SquareFromName(coordinates.substr(0, 2)),
                     SquareFromName(coordinates.substr(2, 2)), 0, 1};
  if (coordinates.size() >= 5) {
    // Letters are read without regard to case; any other fifth character leaves the move with no
    // promotion.
    switch (coordinates[4]) {
      case 'q':
      case 'Q':
        move.PromotionPiece = kWhiteQueen;
        break;
      case 'r':
      case 'R':
        move.PromotionPiece = kWhiteRook;
        break;
      case 'b':
      case 'B':
        move.PromotionPiece = kWhiteBishop;
        break;
      case 'n':
      case 'N':
        move.PromotionPiece = kWhiteKnight;
        break;
      default:
        break;
    }
  }
  return NotationFor(move);
}

void TChessParser::GetMoveList(int& count, NotationArrayType& moves) {
  Sync();
  count = 0;
  // At most kMaxPlies moves are written; any further moves are left out.
  for (int i = 0; i < fLegalCount && count < kMaxPlies; ++i) moves[count++] = NotationOf(i);
  // NotationOf resolved each move in turn, so the flag is cleared to leave no move looking
  // resolved.
  itsNotationIsOK = false;
}

std::vector<std::string> TChessParser::MoveList() {
  Sync();
  std::vector<std::string> list;
  list.reserve(fLegalCount);
  for (int i = 0; i < fLegalCount; ++i) list.push_back(NotationOf(i));
  itsNotationIsOK = false;
  return list;
}

std::vector<ChessMoveType> TChessParser::LegalMoves() {
  Sync();
  std::vector<ChessMoveType> list;
  list.reserve(fLegalCount);
  // Gives moves only, without notation, so the resolved move is left alone.
  for (int i = 0; i < fLegalCount; ++i) list.push_back(ToChessMove(fLegal[i]));
  return list;
}

bool TChessParser::SideOnMoveIsInCheck() {
  Sync();
  return movegen::InCheck(fFast);
}

bool TChessParser::IsCheckmate() {
  Sync();
  return fLegalCount == 0 && movegen::InCheck(fFast);
}

bool TChessParser::IsStalemate() {
  Sync();
  return fLegalCount == 0 && !movegen::InCheck(fFast);
}

bool TChessParser::PlayMove(const std::string& text) {
  if (IsCoordinateMove(text)) {
    // Coordinate text is resolved through NotationFor; any other text goes through the
    // cleaned-notation lookup.
    if (ShortAlgebraicNotationFor(text).empty()) return false;
  } else {
    SetNotation(text);
    if (!NotationIsLegal()) return false;
  }
  MakeMoveNotation();
  return true;
}

bool TChessParser::PlayMove(const ChessMoveType& move) {
  if (NotationFor(move).empty()) return false;
  MakeMoveNotation();
  return true;
}

ChessBoardType BoardAfterMove(const ChessBoardType& board, const ChessMoveType& move) {
  movegen::Board b = movegen::FromRecord(board);
  PieceType promo = move.PromotionPiece;
  // Codes 1..6 are treated as white and 7..12 as black; the promotion is turned to the mover's
  // colour before MakeMove, which expects a legal move.
  if (promo != 0 && !board.WhiteOnMove && promo <= 6) promo = SwapPieceColor(promo);
  if (promo != 0 && board.WhiteOnMove && promo > 6) promo = SwapPieceColor(promo);
  movegen::MakeMove(b, movegen::Move{std::uint8_t(movegen::IndexOf(move.FromSquare)),
                                     std::uint8_t(movegen::IndexOf(move.ToSquare)), promo});
  return movegen::ToRecord(b);
}

TUnMove MakeUnMove(const ChessBoardType& before, const ChessMoveType& move) {
  TUnMove u;
  u.FromSquare = move.FromSquare;
  u.ToSquare = move.ToSquare;
  u.FromSquarePiece = GetPiece(before, move.FromSquare);
  u.ToSquarePiece = GetPiece(before, move.ToSquare);
  const int kind = WhiteCodeOf(u.FromSquarePiece);
  const int fileStep = FileOf(move.ToSquare) - FileOf(move.FromSquare);
  if (kind == kWhiteKing && (fileStep == 2 || fileStep == -2)) {
    const int home = move.FromSquare;
    // Square codes step by 1 per file, so for a king on e1 castling kingside the rook squares are
    // f1 (home + 1) and h1 (home + 3); queenside they are a1 (home - 4) and d1 (home - 1).
    u.OtherSquare1 = SquareType(fileStep > 0 ? home + 1 : home - 4);
    u.OtherSquare2 = SquareType(fileStep > 0 ? home + 3 : home - 1);
  } else if (kind == kWhitePawn && fileStep != 0 && u.ToSquarePiece == 0) {
    u.OtherSquare1 = before.EnPassantSquare;  // the pawn taken en passant
  }
  if (u.OtherSquare1 != kNoSquare) u.OtherSquare1Piece = GetPiece(before, u.OtherSquare1);
  if (u.OtherSquare2 != kNoSquare) u.OtherSquare2Piece = GetPiece(before, u.OtherSquare2);
  u.WhiteOnMove = before.WhiteOnMove;
  u.WhiteCanCastleKingside = before.WhiteCanCastleKingside;
  u.WhiteCanCastleQueenside = before.WhiteCanCastleQueenside;
  u.BlackCanCastleKingside = before.BlackCanCastleKingside;
  u.BlackCanCastleQueenside = before.BlackCanCastleQueenside;
  u.EnPassantSquare = before.EnPassantSquare;
  return u;
}

ChessBoardType ApplyUnMove(const ChessBoardType& after, const TUnMove& u) {
  ChessBoardType b = after;
  // The saved pieces overwrite the board after the move, and the side to move, castling rights and
  // en passant square are restored with them.
  SetPiece(b, u.ToSquare, u.ToSquarePiece);
  SetPiece(b, u.FromSquare, u.FromSquarePiece);
  if (u.OtherSquare1 != kNoSquare) SetPiece(b, u.OtherSquare1, u.OtherSquare1Piece);
  if (u.OtherSquare2 != kNoSquare) SetPiece(b, u.OtherSquare2, u.OtherSquare2Piece);
  b.WhiteOnMove = u.WhiteOnMove;
  b.WhiteCanCastleKingside = u.WhiteCanCastleKingside;
  b.WhiteCanCastleQueenside = u.WhiteCanCastleQueenside;
  b.BlackCanCastleKingside = u.BlackCanCastleKingside;
  b.BlackCanCastleQueenside = u.BlackCanCastleQueenside;
  b.EnPassantSquare = u.EnPassantSquare;
  return b;
}

std::uint64_t Perft(const ChessBoardType& board, int depth) {
  return movegen::Perft(movegen::FromRecord(board), depth);
}

std::vector<PerftDivideEntry> PerftDivide(const ChessBoardType& board, int depth) {
  const movegen::Board b = movegen::FromRecord(board);
  movegen::Move moves[movegen::kMaxMoves];
  // Each root move is paired with the count of positions depth - 1 moves below it.
  const int n = movegen::GenerateLegal(b, moves);
  std::vector<PerftDivideEntry> out;
  for (int i = 0; i < n; ++i) {
    movegen::Board c = b;
    movegen::MakeMove(c, moves[i]);
    out.push_back({ToChessMove(moves[i]), movegen::Perft(c, depth - 1)});
  }
  return out;
}

}  // namespace tav
