/*
 * Converts a position's candidate moves and uncandidate take-back records to and from the
 * printable texts kept in an ebook row. Each value passes through MapMove or MapUnMove between the
 * shown frame and the normalised stored frame. Encoders check their input with TAV_ASSERT.
 * Decoders check the stored text and report damage through Damaged, which throws EDatabaseProblem.
 * SnippetCount and NextSnippet split a text on '~' for both decoders. The file also has lookups
 * over decoded arrays, CR LF line joining and splitting, and clamping of counts and assessments
 * into 16 bits.
 */
#include "store/record_codec.h"

#include <algorithm>

#include "core/errors.h"

namespace tav {

namespace {

// Ends the four move characters of a candidate snippet; DecodeCandidates expects it at index 4,
// and the mark digits follow it.
constexpr char kCandidateEnd = '}';
// A candidate's encoded characters are at most 77 + 33 = 110, below '~' (126) and '}' (125), so
// neither of these occurs inside a candidate's move characters.
constexpr char kSnippetSeparator = '~';

// 0 means no promotion. For 1..12 the piece is turned into its White code first, so a
// knight-to-queen code of either colour passes.
bool IsPromotionCode(std::int64_t piece) {
  if (piece == 0) return true;
  // The range is checked before the int64 is cast to PieceType and passed to WhiteCodeOf.
  if (piece < 0 || piece > 12) return false;
  const PieceType kind = WhiteCodeOf(PieceType(piece));
  return kind >= kWhiteKnight && kind <= kWhiteQueen;
}

// The range 0..77 is tested on the 64-bit value before narrowing to int, so a huge value cannot
// wrap into a valid square; IsOffBoard then rejects the remaining gaps.
bool OnBoard(std::int64_t square) {
  return square >= 0 && square <= 77 && !IsOffBoard(int(square));
}

// The shift keeps small values printable: 0 becomes '!' (33) and square 12 becomes '-' (45).
char Encode(int value) {
  return char(value + 33);
}
// Going through unsigned char keeps bytes above 127 positive, so they decode to large values that
// validation rejects, not to negatives.
int Decode(char c) {
  return int(static_cast<unsigned char>(c)) - 33;
}

[[noreturn]] void Damaged(const std::string& text) {
  throw EDatabaseProblem(text);
}

// Snippets are separated by "~"; an empty text has none.
std::size_t SnippetCount(std::string_view text) {
  // "a~b" gives 2 and "" gives 0. "~" gives 2 empty snippets, which the decoders then reject by
  // their length.
  return text.empty() ? 0
                      : std::size_t(std::count(text.begin(), text.end(), kSnippetSeparator)) + 1;
}

// The snippet that begins at `start`; `start` moves on to the next one.
std::string_view NextSnippet(std::string_view text, std::size_t& start) {
  // When no separator is left, the snippet runs to the end of the text and `start` becomes
  // text.size(), so further calls return empty views.
  const std::size_t end = text.find(kSnippetSeparator, start);
  const std::string_view part =
      text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  start = end == std::string_view::npos ? text.size() : end + 1;
  return part;
}

char YesNo(bool b) {
  return b ? 'y' : 'n';
}

}  // namespace

// All four values are checked as int64 before any narrowing cast; the diacritic must be 1..7.
bool IsValidStoredMove(std::int64_t from, std::int64_t to, std::int64_t promotion,
                       std::int64_t diacritic) {
  return OnBoard(from) && OnBoard(to) && IsPromotionCode(promotion) && diacritic >= 1 &&
         diacritic <= 7;
}

// Only the squares, and the promotion piece under a colour reversal, are mapped; the diacritic is
// copied unchanged.
ChessMoveType MapMove(const ChessMoveType& move, const TNormalization& n) {
  if (!n.Any()) return move;
  ChessMoveType m = move;
  m.FromSquare = MapSquare(move.FromSquare, n);
  m.ToSquare = MapSquare(move.ToSquare, n);
  if (n.ColorReversal) m.PromotionPiece = SwapPieceColor(move.PromotionPiece);
  return m;
}

TUnMove MapUnMove(const TUnMove& u, const TNormalization& n) {
  if (!n.Any()) return u;
  TUnMove m = u;
  m.FromSquare = MapSquare(u.FromSquare, n);
  m.ToSquare = MapSquare(u.ToSquare, n);
  m.OtherSquare1 = MapSquare(u.OtherSquare1, n);
  m.OtherSquare2 = MapSquare(u.OtherSquare2, n);
  // 0 means "no en passant square", not a1.
  m.EnPassantSquare = u.EnPassantSquare == 0 ? 0 : MapSquare(u.EnPassantSquare, n);
  // A colour reversal exchanges the sides, so each piece, castling right and the side to move are
  // swapped along with the squares.
  if (n.ColorReversal) {
    m.FromSquarePiece = SwapPieceColor(u.FromSquarePiece);
    m.ToSquarePiece = SwapPieceColor(u.ToSquarePiece);
    m.OtherSquare1Piece = SwapPieceColor(u.OtherSquare1Piece);
    m.OtherSquare2Piece = SwapPieceColor(u.OtherSquare2Piece);
    m.WhiteCanCastleKingside = u.BlackCanCastleKingside;
    m.BlackCanCastleKingside = u.WhiteCanCastleKingside;
    m.WhiteCanCastleQueenside = u.BlackCanCastleQueenside;
    m.BlackCanCastleQueenside = u.WhiteCanCastleQueenside;
    m.WhiteOnMove = !u.WhiteOnMove;
  }
  return m;
}

// Reserves 9 characters per candidate: 4 move characters, '}', up to 3 marks and 1 separator.
std::string EncodeCandidates(const TCandidateRecord* candidates, int count,
                             const TNormalization& n) {
  TAV_ASSERT(count >= 0 && count <= kMaxCandidates,
             "UpdateEverything() has an invalid number of candidates: " + std::to_string(count),
             "Book45");
  std::string text;
  text.reserve(std::size_t(count) * 9);
  for (int i = 0; i < count; ++i) {
    const TCandidateRecord& c = candidates[i];
    const ChessMoveType& m = c.Move;
    // Validation is done on the shown-frame move, before mapping into the stored frame.
    TAV_ASSERT(IsValidStoredMove(m.FromSquare, m.ToSquare, m.PromotionPiece, m.Diacritic),
               "UpdateEverything() was given an invalid candidate move.", "Book45");
    const ChessMoveType s = MapMove(m, n);
    // The separator goes only between snippets, so there is no trailing '~' and zero candidates
    // give "".
    if (i > 0) text += kSnippetSeparator;
    text += Encode(s.FromSquare);
    text += Encode(s.ToSquare);
    text += Encode(s.PromotionPiece);
    text += Encode(s.Diacritic);
    text += kCandidateEnd;
    // Marks are written in the fixed order 1, 2, 3. The reader accepts any order, and a repeated
    // digit simply sets the same mark again.
    if (c.GreenHighlight) text += '1';
    if (c.YellowHighlight) text += '2';
    if (c.RedHighlight) text += '3';
  }
  return text;
}

int DecodeCandidates(std::string_view text, const TNormalization& n, TCandidateArray& candidates) {
  // The count comes from the separators and is checked against the array size before any entry is
  // written.
  const std::size_t count = SnippetCount(text);
  if (count > candidates.size())
    Damaged("TBook45.FillInEverything() found " + std::to_string(count) +
            " candidates, more than " + std::to_string(candidates.size()) +
            ". The database is damaged.");
  std::size_t start = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view p = NextSnippet(text, start);
    // A snippet shorter than 5 characters, or without '}' right after the 4 move characters, is
    // rejected before indexing into it.
    if (p.size() < 5 || p[4] != kCandidateEnd)
      Damaged("TBook45.FillInEverything() is missing a delimiter in the candidate field.");
    TCandidateRecord& c = candidates[i];
    ChessMoveType m;
    // Decoded values lie in -33..222; IsValidStoredMove rejects the bad ones before the casts
    // below narrow them.
    const int from = Decode(p[0]), to = Decode(p[1]), promotion = Decode(p[2]),
              diacritic = Decode(p[3]);
    if (!IsValidStoredMove(from, to, promotion, diacritic))
      Damaged("TBook45.FillInEverything() has an invalid candidate move. The database is damaged.");
    m.FromSquare = SquareType(from);
    m.ToSquare = SquareType(to);
    m.PromotionPiece = PieceType(promotion);
    m.Diacritic = DiacriticType(diacritic);
    // Entries of the array are reused, so the marks are cleared before this snippet's digits set
    // them.
    c.GreenHighlight = c.YellowHighlight = c.RedHighlight = false;
    for (std::size_t k = 5; k < p.size(); ++k) {
      switch (p[k]) {
        case '1':
          c.GreenHighlight = true;
          break;
        case '2':
          c.YellowHighlight = true;
          break;
        case '3':
          c.RedHighlight = true;
          break;
        default:
          Damaged("TBook45.FillInEverything() has an invalid color code.");
      }
    }
    // The move is mapped out of the stored frame only after it has been validated in that frame.
    c.Move = MapMove(m, n);
    c.Notation.clear();
    c.Rate = kNoRate;
    c.TotalPositions = 0;
    c.NumericAssessment = kNoNumericAssessment;
    c.TrainingHowManyInARowCorrect = 0;
  }
  return int(count);
}

// A take-back record is valid when: its "other" squares are kNoSquare or on the board; an en
// passant value of 0 means none; and every piece code is 0..12.
bool IsValidUnMove(const TUnMove& u) {
  auto otherOk = [](int s) { return s == kNoSquare || !IsOffBoard(s); };
  auto pieceOk = [](int p) { return p >= 0 && p <= 12; };
  return !IsOffBoard(u.FromSquare) && !IsOffBoard(u.ToSquare) && otherOk(u.OtherSquare1) &&
         otherOk(u.OtherSquare2) && pieceOk(u.FromSquarePiece) && pieceOk(u.ToSquarePiece) &&
         pieceOk(u.OtherSquare1Piece) && pieceOk(u.OtherSquare2Piece) &&
         (u.EnPassantSquare == 0 || !IsOffBoard(u.EnPassantSquare));
}

// Always appends exactly 14 characters. Positions 0 to 8 hold values shifted by 33 and positions 9
// to 13 hold 'y'/'n'. A missing other square is written as ' ' (32), which no shifted value can
// be, since the lowest is 33.
void AppendUnCandidateSnippet(std::string& text, const TUnMove& s) {
  text += Encode(s.FromSquare);
  text += Encode(s.ToSquare);
  text += s.OtherSquare1 == kNoSquare ? ' ' : Encode(s.OtherSquare1);
  text += s.OtherSquare2 == kNoSquare ? ' ' : Encode(s.OtherSquare2);
  text += Encode(s.FromSquarePiece);
  text += Encode(s.ToSquarePiece);
  text += Encode(s.OtherSquare1Piece);
  text += Encode(s.OtherSquare2Piece);
  text += Encode(s.EnPassantSquare);
  text += YesNo(s.WhiteCanCastleKingside);
  text += YesNo(s.WhiteCanCastleQueenside);
  text += YesNo(s.BlackCanCastleKingside);
  text += YesNo(s.BlackCanCastleQueenside);
  text += YesNo(s.WhiteOnMove);
}

// Each lambda writes its output before reporting validity. Because && stops at the first failure,
// a false result leaves `u` partly filled.
bool ReadUnCandidateSnippet(std::string_view p, TUnMove& u) {
  if (p.size() != std::size_t(kUnCandidateSnippetLength)) return false;
  const auto square = [&](char c, bool mayBeBlank, SquareType& out) {
    if (mayBeBlank && c == ' ') {
      out = kNoSquare;
      return true;
    }
    const int s = Decode(c);
    out = SquareType(s);
    return !IsOffBoard(s);
  };
  const auto piece = [&](char c, PieceType& out) {
    const int v = Decode(c);
    out = PieceType(v);
    return v >= 0 && v <= 12;
  };
  const auto flag = [&](char c, bool& out) {
    out = c == 'y';
    return c == 'y' || c == 'n';
  };
  // The en passant character is decoded outside the chain so that its 0-or-on-board check can come
  // last.
  const int ep = Decode(p[8]);
  u.EnPassantSquare = SquareType(ep);
  return square(p[0], false, u.FromSquare) && square(p[1], false, u.ToSquare) &&
         square(p[2], true, u.OtherSquare1) && square(p[3], true, u.OtherSquare2) &&
         piece(p[4], u.FromSquarePiece) && piece(p[5], u.ToSquarePiece) &&
         piece(p[6], u.OtherSquare1Piece) && piece(p[7], u.OtherSquare2Piece) &&
         flag(p[9], u.WhiteCanCastleKingside) && flag(p[10], u.WhiteCanCastleQueenside) &&
         flag(p[11], u.BlackCanCastleKingside) && flag(p[12], u.BlackCanCastleQueenside) &&
         flag(p[13], u.WhiteOnMove) && (ep == 0 || !IsOffBoard(ep));
}

std::string EncodeUnCandidates(const TUnMove* unMoves, int count, const TNormalization& n) {
  TAV_ASSERT(count >= 0 && count <= kMaxCandidates,
             "UpdateEverything() has an invalid number of uncandidates: " + std::to_string(count),
             "Book45");
  std::string text;
  // 15 characters per record: 14 for the snippet and 1 for the separator.
  text.reserve(std::size_t(count) * (kUnCandidateSnippetLength + 1));
  for (int i = 0; i < count; ++i) {
    TAV_ASSERT(IsValidUnMove(unMoves[i]), "UpdateEverything() was given an invalid uncandidate.",
               "Book45");
    if (i > 0) text += kSnippetSeparator;
    AppendUnCandidateSnippet(text, MapUnMove(unMoves[i], n));
  }
  return text;
}

int DecodeUnCandidates(std::string_view text, const TNormalization& n, TUnCandidateArray& unMoves) {
  // Without this early return, "" would give (0 + 1) % 15 = 1 and be reported as damaged.
  if (text.empty()) return 0;
  // n snippets take 14n + (n - 1) characters, so the length plus 1 is a multiple of 15. For
  // example, 29 characters gives 30 / 15 = 2 records.
  if ((text.size() + 1) % (kUnCandidateSnippetLength + 1) != 0)
    Damaged("UpdateEverything() theUnCandidateMovesString length is wrong.");
  const std::size_t count = (text.size() + 1) / (kUnCandidateSnippetLength + 1);
  if (count > unMoves.size())
    Damaged("TBook45.FillInEverything() found " + std::to_string(count) +
            " uncandidates, more than " + std::to_string(unMoves.size()) +
            ". The database is damaged.");
  // Even with a valid total length, the separators can be misplaced, so their count must match,
  // and each snippet's length is checked again below.
  if (SnippetCount(text) != count)
    Damaged("FillInEverything() - theCandidateSnippet is the wrong length.");
  std::size_t start = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view p = NextSnippet(text, start);
    if (p.size() != std::size_t(kUnCandidateSnippetLength))
      Damaged("FillInEverything() - theCandidateSnippet is the wrong length.");
    TUnMove u;
    if (!ReadUnCandidateSnippet(p, u))
      Damaged("TBook45.FillInEverything() has an invalid uncandidate. The database is damaged.");
    // Fills from index 0; entries past the returned count keep whatever they held before.
    unMoves[i] = MapUnMove(u, n);
  }
  return int(count);
}

int FindCandidate(const ChessMoveType& move, int count, const TCandidateArray& candidates) {
  // Clamping keeps a negative or oversized count from reading outside the array; a negative count
  // finds nothing.
  const int n = std::clamp(count, 0, int(candidates.size()));
  for (int i = 0; i < n; ++i)
    if (MovesAreEqual(candidates[i].Move, move)) return i;
  return -1;
}

bool CandidatesContainMove(const ChessMoveType& move, int count,
                           const TCandidateArray& candidates) {
  return FindCandidate(move, count, candidates) >= 0;
}

bool UnCandidatesContainUnMove(const TUnMove& unMove, int count,
                               const TUnCandidateArray& unCandidates) {
  const int n = std::clamp(count, 0, int(unCandidates.size()));
  // The comparison uses TUnMove's operator== over the first n entries.
  return std::find(unCandidates.begin(), unCandidates.begin() + n, unMove) !=
         unCandidates.begin() + n;
}

// An empty list gives ""; an empty line still adds its "\r\n", so SplitLines reads it back as an
// empty line.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// The loop ends when `start` reaches the end, so "a\r\nb\r\n" gives {"a","b"} and "a\n\nb" gives
// {"a","","b"}. Only a '\r' directly before '\n' or before the end of the text is removed.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::int16_t StoredNumericAssessment(std::int64_t value) {
  // The none value is passed through before clamping, so only "none" is ever stored as -32768.
  if (value == kNoNumericAssessment) return std::int16_t(kNoNumericAssessment);
  return std::int16_t(std::clamp<std::int64_t>(value, -32767, 32767));
}

std::uint16_t SaturatedVariations(std::int64_t value) {
  return std::uint16_t(std::clamp<std::int64_t>(value, 0, 65535));
}

// The sum is formed in 64 bits, so 65535 + 65535 = 131070 cannot wrap and saturates to 65535.
std::uint16_t AddVariations(std::uint16_t a, std::uint16_t b) {
  return SaturatedVariations(std::int64_t(a) + b);
}

}  // namespace tav
