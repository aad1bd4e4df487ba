// Temporary: placeholders until the rules land.
#include "core/errors.h"
#include "core/fen.h"
#include "core/notation.h"
#include "core/parser.h"
#include "core/position.h"

namespace tav {
namespace {
// Each function below except the TChessParser constructor throws EAssertionFailed through this
// helper; being [[noreturn]] lets bodies with a return type end without a return statement.
[[noreturn]] void Todo() { throw EAssertionFailed("not yet available", "Chess"); }
}  // namespace
bool PrepareSetUpBoard(ChessBoardType&, std::string*) { Todo(); }
bool CheckPlayablePosition(const ChessBoardType&, std::string*) { Todo(); }
std::string GetEPDString(const ChessBoardType&) { Todo(); }
bool MakeBoardFromEPD(const std::string&, ChessBoardType&, std::string*) { Todo(); }
std::string SquareName(int) { Todo(); }
SquareType SquareFromName(const std::string&) { Todo(); }
bool IsCoordinateMove(const std::string&) { Todo(); }
std::string CoordinateMove(const ChessMoveType&) { Todo(); }
std::string CleanNotation(const std::string&, int, const std::string&, const std::string&,
                          const std::string&, const std::string&, const std::string&) { Todo(); }
std::string CleanNotation(const std::string&, const TPieceLetters&, int) { Todo(); }
DiacriticType DiacriticFromText(const std::string&) { Todo(); }
void AppendDiacritic(std::string&, int) { Todo(); }
// The constructor does not throw, so a parser gets its members' defaults: itsPosition at the
// initial position, itsNotation "Error", no resolved move, captures and checks indicated.
TChessParser::TChessParser() {}
// Setting a board, letters or notation throws, so a constructed parser can be read only through
// the inline accessors in parser.h, which use itsPosition and the stored fields directly.
void TChessParser::SetBoard(const ChessBoardType&) { Todo(); }
void TChessParser::SetPieceLetters(const TPieceLetters&) { Todo(); }
void TChessParser::SetPieceLetters(const std::string&, const std::string&, const std::string&,
                                   const std::string&, const std::string&) { Todo(); }
void TChessParser::SetNotation(const std::string&) { Todo(); }
bool TChessParser::NotationIsLegal() { Todo(); }
ChessMoveType TChessParser::GetChessMove() const { Todo(); }
void TChessParser::MakeMoveNotation() { Todo(); }
std::string TChessParser::NotationFor(const ChessMoveType&) { Todo(); }
std::string TChessParser::ShortAlgebraicNotationFor(const std::string&) { Todo(); }
void TChessParser::GetMoveList(int&, NotationArrayType&) { Todo(); }
std::vector<std::string> TChessParser::MoveList() { Todo(); }
std::vector<ChessMoveType> TChessParser::LegalMoves() { Todo(); }
bool TChessParser::SideOnMoveIsInCheck() { Todo(); }
bool TChessParser::IsCheckmate() { Todo(); }
bool TChessParser::IsStalemate() { Todo(); }
bool TChessParser::PlayMove(const std::string&) { Todo(); }
bool TChessParser::PlayMove(const ChessMoveType&) { Todo(); }
// The free helpers for stepping boards forward and back and for perft counts throw the same way.
ChessBoardType BoardAfterMove(const ChessBoardType&, const ChessMoveType&) { Todo(); }
TUnMove MakeUnMove(const ChessBoardType&, const ChessMoveType&) { Todo(); }
ChessBoardType ApplyUnMove(const ChessBoardType&, const TUnMove&) { Todo(); }
std::uint64_t Perft(const ChessBoardType&, int) { Todo(); }
std::vector<PerftDivideEntry> PerftDivide(const ChessBoardType&, int) { Todo(); }
}  // namespace tav
