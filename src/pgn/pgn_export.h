#pragma once
// PGN export: the ebook tree below a position as one game (the first
// candidate of every position is the main line, every other candidate opens
// a variation), and a line of moves as one game.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "core/output_file.h"
#include "core/parser.h"
#include "pgn/pgn_options.h"
#include "store/book45.h"

namespace tav::pgn {

// Header helpers of both exports.
// The Date tag value "YYYY.MM.DD": a year of 1400 or later, a month 1..12
// and a day 1..31 as two digits; "????" or "??" for a part that is not one.
std::string ExportDate(const TPGNExportOptions& options);
// "1-0", "0-1", "1/2-1/2", or "*" for anything else.
std::string ExportResult(int gameResult);
// A tag line with its value cut to 80 characters, "\" and "\"" escaped and
// line breaks replaced by blanks: [Name "value"].
std::string TagLine(const std::string& name, const std::string& value);

class TPGNLineBuilder;

// Both exports write their file whole when they end (core/output_file.h):
// a failed export leaves the previous file as it was, and an appending one
// appends only once the whole game is there. An export file that is an open
// ebook (by identity: any name or link of it) is refused.

class TBookToPGNExporter {
 public:
  TBookToPGNExporter(TBook45& book, Prompts& prompts, Progress& progress);

  // Writes the tree of the ebook below theStartingBoard as one game to
  // options.PGNExportFileName (appended, or replacing the file when
  // PGNExportAppendOrErase is 1), with the header values of the options.
  // False, after a message, when the file cannot be opened. A damaged
  // record is reported with its position and left out with the moves after
  // it, and the walk goes on; a candidate that is no legal move is reported
  // and left out. Throws when the ebook cannot be read at all or the file
  // cannot be written (EDatabaseProblem, EFileProblem); the file is then as
  // it was.
  bool ExportToPGN(const ChessBoardType& theStartingBoard, const TPGNExportOptions& options);

  std::int64_t PositionsWritten() const { return fBoardsProcessedSoFar; }
  // Damaged records left out (with their subtrees), and candidate moves
  // that are not legal in their position.
  std::int64_t RecordsSkipped() const { return fDamaged.size(); }
  std::int64_t MovesSkipped() const { return fIllegalMoves; }
  bool Stopped() const { return fStopped; }

 private:
  struct Candidate {
    ChessMoveType move;
    std::string notation;
  };
  struct Node {
    ChessBoardType board;
    std::vector<Candidate> candidates;  // the legal ones, in the ebook's order
    int researched = 0;                 // walk state: 0 first arrival, 1 main line, 3.. variations
    bool startedVariation = false;
    InformantRateType rate = kNoRate;
    std::vector<std::string> comments;
    bool damaged = false;  // its record could not be read: written as a leaf
  };

  void WriteHeader(const ChessBoardType& startingBoard, const TPGNExportOptions& options);
  void LoadNode(Node& node);
  // Reads a record; false, once reported, when it is damaged.
  bool Read(TPositionInformation& info);
  bool DoANode();
  void WriteMove(const Candidate& c, bool opensVariation);
  void WriteRate(InformantRateType rate);
  void WriteComments(const std::vector<std::string>& lines);
  void Descend(const Candidate& c, bool writeRate);
  void Finished(const ChessBoardType& board);
  void UpdateProgress();

  TBook45& fBook;
  Prompts& fPrompts;
  Progress& fProgress;
  TChessParser fParser;
  TOutputFile* fFile = nullptr;
  TPGNLineBuilder* fLine = nullptr;
  bool fExportComments = true;
  bool fStopped = false;
  std::int64_t fBoardsProcessedSoFar = 0;
  std::int64_t fTotalPositions = 1;
  int fDepth = 0;
  std::vector<Node> fNodeArray;
  // Positions whose continuation has been written: a transposition is
  // written once.
  std::unordered_set<ChessBoardType, BoardHash> fFinished;
  std::unordered_set<ChessBoardType, BoardHash> fDamaged;
  std::int64_t fIllegalMoves = 0;
};

// Writes a line of moves played from startingBoard as one game, each move
// with its symbol as the ebook records it ("e4!"; a move the ebook lacks
// with its own), and the comments of the positions along it when
// options.PGNExportExportComments is set. Appends (after a blank line) or
// replaces the file as the options say. False, after a message, when the
// file cannot be opened. The comments of a damaged record are reported and
// left out (counted in *recordsSkipped when given); failures throw as in
// ExportToPGN.
bool ExportLineAsGame(TBook45& book, Prompts& prompts, const ChessBoardType& startingBoard,
                      const std::vector<ChessMoveType>& moves, const TPGNExportOptions& options,
                      std::int64_t* recordsSkipped = nullptr);

}  // namespace tav::pgn
