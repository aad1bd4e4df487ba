#pragma once
// The reading skeleton shared by every PGN reader of the program: game by
// game, the header, the starting position, and the move text with its
// variations, comments and glyphs, played on a parser. What a reader does
// with the moves (store them, index them, load them) it does in a listener.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/parser.h"
#include "pgn/pgn_header.h"
#include "pgn/pgn_scanner.h"

namespace tav::pgn {

struct PGNReaderOptions {
  PGNScannerOptions scanner;
  // Variations nested deeper than this are read but have no effect.
  int maxVariationDepth = 120;
  // Main-line plies read per game; the rest of the game is skipped.
  int maxPlies = 500;
};

// What the reader reports while it reads one game's move text. Boards are
// the positions as played (not normalised). Each report does nothing unless
// a reader overrides it.
class PGNMoveListener {
 public:
  virtual ~PGNMoveListener() = default;
  // A legal move about to be played from `before`. depth 0 is the main line,
  // where ply counts the main-line plies from 1; in variations ply is 0.
  virtual void OnMove(const ChessBoardType& /*before*/, const ChessMoveType& /*move*/,
                      int /*depth*/, int /*ply*/) {}
  // A {...} comment; `board` is the position after the last move played (the
  // game's first position before any move). rawText is the bytes read.
  virtual void OnComment(const ChessBoardType& /*board*/, const std::string& /*rawText*/) {}
  // A glyph $0..$9 for the last move played, from the position before it.
  virtual void OnMoveGlyph(const ChessBoardType& /*before*/, const ChessMoveType& /*move*/,
                           int /*nag*/) {}
  // A glyph above $9 for the current position.
  virtual void OnPositionGlyph(const ChessBoardType& /*board*/, int /*nag*/) {}
  // A variation closes (also a ")" without its "(" and a variation the game
  // leaves open); `board` is its last position.
  virtual void OnVariationEnd(const ChessBoardType& /*board*/) {}
};

class TPGNGameReader {
 public:
  // Throws EFileProblem when the file cannot be opened.
  explicit TPGNGameReader(const std::filesystem::path& fileName, PGNReaderOptions options = {});

  TPGNScanner& Scanner() { return fScanner; }
  const PGNReaderOptions& Options() const { return fOptions; }

  // Moves to the next game and reads its header; false at the end of the file.
  bool NextGame();
  const PGNGameHeader& Header() const { return fHeader; }
  // Offset of the "[" that begins the game.
  std::int64_t GameStart() const { return fScanner.GameStart(); }

  // Puts the parser on the game's first position: the FEN tag's position, or
  // the initial position. False, with the reason, when the FEN tag gives no
  // playable position; the game's moves must then not be read.
  bool SetUpStartingBoard(std::string* reason = nullptr);
  const ChessBoardType& StartingBoard() const { return fStartingBoard; }

  // Reads the move text up to the next header, the end of the file, or the
  // main-line ply cap. Variations left open are closed at the end.
  void ReadMoves(PGNMoveListener& listener);

  // After ReadMoves: the position after the last main-line move read.
  const ChessBoardType& CurrentBoard() const { return fParser.GetBoard(); }
  // After ReadMoves: the main-line moves read, ply 1 first.
  const std::vector<ChessMoveType>& MainLine() const { return fMainLine; }

  // Totals over the whole file so far.
  std::int64_t MovesRead() const { return fMovesRead; }
  // Move text that is not a legal move (misspelt, illegal, "--").
  std::int64_t SkippedMoveTokens() const { return fSkippedMoveTokens; }
  // Variations a game left open, and ")" without a "(".
  std::int64_t UnbalancedVariations() const { return fUnbalancedVariations; }

 private:
  struct Level {
    ChessBoardType board;      // the position when the variation opened
    ChessBoardType lastBoard;  // and the last move of that moment
    ChessMoveType lastMove;
    bool hasLastMove;
  };
  void ProcessSymbol(const std::string& symbol, PGNMoveListener& listener);
  void StartVariation();
  void EndVariation(PGNMoveListener& listener);

  PGNReaderOptions fOptions;
  TPGNScanner fScanner;
  TChessParser fParser;
  PGNGameHeader fHeader;
  ChessBoardType fStartingBoard;
  ChessBoardType fLastBoard;
  ChessMoveType fLastMove;
  bool fHasLastMove = false;
  int fDepth = 0;
  std::vector<Level> fStack;
  std::vector<ChessMoveType> fMainLine;
  std::int64_t fMovesRead = 0;
  std::int64_t fSkippedMoveTokens = 0;
  std::int64_t fUnbalancedVariations = 0;
};

// Whether a token of move text can be a move at all: not empty, not a move
// number, a first character that begins a move, and at most 7 characters
// once check, mate and annotation marks are stripped.
bool MayBeMoveToken(const std::string& token);

}  // namespace tav::pgn
