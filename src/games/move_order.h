#pragma once
// The move-order window ("Select Move Order") without its window: a line
// played on its own board from the standard starting position, the game
// tree's candidates of the line's position with their statistics and
// order, and on OK either the one move order of the line or every move
// order by which the tree's games reach the line's final position.
//
// Move orders are handed over as two parallel lists: encoded (per ply the
// characters 48 + from-square and 48 + to-square, no promotion mark, at
// most 255 characters), the keys the game search looks games up by, and
// readable ("1.e4 e5 2.Nf3 Nc6 ", at most 255 characters).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "core/parser.h"
#include "games/tree_book.h"

namespace tav::games {

// The orders of the tree's candidates ("Sort By:"), as the preference
// SortZovuVedadiTreeCandidatesBy keeps them.
enum TTreeCandidateOrder : std::uint8_t {
  kSortTreeByNumberOfGames = 0,
  kSortTreeByYear = 1,
  kSortTreeByBestWins = 2,
  kSortTreeByBestWinDraw = 3,
};
inline constexpr std::array<const char*, 4> kTreeCandidateOrderNames = {
    "Number of Games", "Year", "Best Wins", "Best Win/Draw"};

// The exchange pass: for each position j and each later position k, the two
// records are swapped when k ranks strictly above j (ties never swap). The
// statistics are those of the position each candidate leads to; wins count
// for the side to move in the position the candidates are played from.
void SortTreeCandidates(TZovuVedadiTreeCandidate* candidates, int count, int order,
                        bool whiteOnMove);

// A line of the window, ply 1 first; Boards has one more entry than the
// line has plies (Boards[0] is the starting position).
struct TMoveOrderLine {
  std::vector<ChessMoveType> Moves;
  std::vector<TUnMove> UnMoves;  // what steps back from each ply
  std::vector<std::string> Notations;
  std::vector<ChessBoardType> Boards{InitialBoard()};
  std::vector<std::array<SquareType, 2>> RefreshSquares;  // castling rook, pawn taken en passant

  int Plies() const { return int(Moves.size()); }
  const ChessBoardType& Current() const { return Boards.back(); }
  // Every field alike, moves in all four bytes.
  friend bool operator==(const TMoveOrderLine& a, const TMoveOrderLine& b);
};

// The encoded move order of moves from the starting position.
std::string EncodeMoveOrderSquares(const std::vector<ChessMoveType>& moves);
// Appends one ply to a readable move order: before the 1st, 3rd, 5th ... ply
// the move number and "."; then the notation and one blank.
void AppendReadablePly(std::string& text, int ply, const std::string& notation);

// The walk's limits. Each is shown with the result.
struct TMoveOrderBounds {
  int MaxPlies = 0;  // longest move order; 0: the line's plies + 20 (at most 499)
  int MaxMoveOrders = 2000;
};
// The longest move order the walk follows from a line of this many plies.
int WalkMaxPlies(const TMoveOrderBounds& bounds, int plies);

struct TMoveOrders {
  std::vector<std::string> Encoded;
  std::vector<std::string> Literal;
  bool Stopped = false;            // the user stopped the walk: what was found stays
  bool DepthBoundReached = false;  // some branch was cut at MaxPlies
  bool CountBoundReached = false;  // the walk ended at MaxMoveOrders
  int MaxPlies = 0;                // the bounds used
  int MaxMoveOrders = 0;
  std::int64_t Steps = 0;  // positions stepped to

  // "Move orders of at most 40 plies, at most 2,000 move orders." and, when
  // a bound cut the walk short or the user stopped it, a second line saying so.
  std::string BoundsText() const;
};

// Walks the tree backwards from the line's final position through the moves
// that lead into each position, depth first, down to the standard starting
// position, and lists every move order found there. A position stands on
// the walk's stack at most three times; a level of the walk whose position
// the tree does not hold steps back along the line itself when the position
// is the line's own. Of two move orders where one begins with the other
// only the shorter is kept. Stop is polled at least every 50 ms of the
// clock and whenever a move order is added; Report gets the count found.
TMoveOrders FindAllMoveOrders(TTreeBook01& tree, const TMoveOrderLine& line,
                              const TMoveOrderBounds& bounds, Progress& progress, Clock& clock);

// A row of the past-moves grid: "1.e4" and "e5".
struct TMoveOrderGridRow {
  std::string White;
  std::string Black;
};

class TMoveOrderController {
 public:
  TMoveOrderController(Prompts& prompts, Clock& clock, TProgramGameTree& tree)
      : fPrompts(prompts), fClock(clock), fTree(tree) {}

  // Execute, up to showing the window: keeps the line for Cancel, takes the
  // candidate order, and with an ebook window's line (moves from the
  // standard starting position; empty when that line starts elsewhere)
  // replays it in place of the window's line. An illegal move in that line
  // is an EAssertionFailed.
  void Begin(int order, const std::vector<ChessMoveType>* ebookLine);
  // OK: the one move order of the line, or with allMoveOrders (and a tree)
  // the walk's move orders. The line played stays.
  const TMoveOrders& Accept(bool allMoveOrders, Progress& progress,
                            const TMoveOrderBounds& bounds = {});
  // Cancel: the line as Begin found it, un-moves included.
  void Cancel();
  const TMoveOrders& Result() const { return fResult; }

  // With no tree open the candidate list is empty, the results read 0 and
  // "All Possible Move Orders" and "Sort By:" are disabled.
  bool TreeOptionsEnabled() { return fTree.Tree() != nullptr; }
  // "Select ZovuVedadi File...": the question, the open dialog, and the tree
  // opened in place of the current one. The chosen file becomes
  // `treeFileName` (the preference). True when a tree was opened.
  bool SelectTreeFile(FileDialogs& dialogs, const std::string& folder, std::string& treeFileName);

  // A move dragged on the board; false (the board is redrawn as it was)
  // when it is not legal or the line is full.
  bool PlayDraggedMove(const ChessMoveType& move);
  // Plays the candidate at `index` of the shown order; beeps for -1.
  bool PlayCandidate(int index);
  // "Back" and Left arrow: one ply back (a beep with none).
  bool Back();
  // "Reset": back to the starting position (a beep with no ply).
  bool Reset();
  // A click on the grid cell at row, column: plies taken back until 2 row +
  // column remain; never forward.
  void ClickGrid(int row, int column);
  // "Sort By:" changed: the candidates are ordered again. The caller keeps
  // the value in the preference.
  void SetOrder(int order);
  int Order() const { return fOrder; }
  // "UnMoves...": the count of the last lookup's uncandidates, then each one.
  void ShowUnMoves();

  const TMoveOrderLine& Line() const { return fLine; }
  int NumberOfCandidates() const { return fNumberOfCandidates; }
  const TZovuVedadiTreeCandidate& Candidate(int i) const { return fCandidates->at(std::size_t(i)); }
  const TTreeResults& Results() const { return fResults; }
  // The three result labels, with thousands separators.
  std::string WhiteWinsText() const;
  std::string BlackWinsText() const;
  std::string DrawsText() const;
  std::vector<TMoveOrderGridRow> Grid() const;

 private:
  bool PlayNotation(const std::string& notation);
  void RecordPly(const ChessBoardType& before, const ChessMoveType& move,
                 const std::string& notation);
  void TakeBackTo(int plies);
  void FillCandidates();

  Prompts& fPrompts;
  Clock& fClock;
  TProgramGameTree& fTree;
  TChessParser fParser;  // default piece letters
  TMoveOrderLine fLine;
  TMoveOrderLine fHold;
  int fOrder = kSortTreeByNumberOfGames;
  std::unique_ptr<TTreeCandidateArray> fCandidates = std::make_unique<TTreeCandidateArray>();
  int fNumberOfCandidates = 0;
  std::vector<TUnMove> fUnCandidates;
  TTreeResults fResults;
  TMoveOrders fResult;
};

}  // namespace tav::games
