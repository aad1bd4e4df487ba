#pragma once
// The command loop: the console, xboard and UCI dialects, the decision to
// move (time allocation, pondering, draw offers, resignation) and the input
// read while a search runs.
#include <cstdint>

#include "input.h"
#include "types.h"

namespace corvane {

struct Engine;

// What the command loop remembers between commands.
struct LoopState {
  // A line read during a search that the loop executes next.
  char pendingLine[kMaxLine + 1] = {};
  bool linePending = false;
  // UCI: the current "go" gave no clock and no time per move, so the search
  // runs until its depth or "stop".
  bool untimedGo = false;
  // The last ponder search (xboard and console play): the move pondered on,
  // the reply found to it with its score, the search's duration and whether
  // its last iteration completed.
  MoveCode predictedMove = 0;
  MoveCode ponderReply = 0;
  MoveCode ponderReplyPonder = 0;
  int ponderScore = 0;
  int64_t ponderDuration = 0;
  bool ponderComplete = false;
  // Plies of the game at the previous UCI "position startpos".
  int startposPlies = 0;
  // UCI: the last "position" could not be set up as sent (an illegal move, a
  // bad FEN, a line too long to read), so "go" searches nothing rather than
  // some other position.
  bool positionRefused = false;
  bool fritz = false;  // "new" keeps the hash and history tables
};

// Reads the commands of standard input until "quit" or its end; returns the
// exit status.
int MainLoop(Engine& e);
// Executes one command line.
void ExecuteCommand(Engine& e, const char* line);
// Called from the search every few thousand nodes: handles the lines that
// can be answered during a search and stops the search for any other.
void PollInputDuringSearch(Engine& e);
// Sets up the initial position or a FEN position as a new game; false (with
// the error logged) for a bad FEN, leaving the position as it was.
bool SetUpGame(Engine& e, const char* fen);
// Initialises the tablebases from a directory list; when none are found they
// stay unused until a later initialisation finds some.
void InitTablebasesFrom(Engine& e, const char* directories);
// Allocates the hash tables for the configured size (ending the process
// when the memory cannot be had).
void AllocateHash(Engine& e);

}  // namespace corvane
