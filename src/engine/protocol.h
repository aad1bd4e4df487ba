#pragma once
// The command loop: the console, xboard and UCI dialects, the decision to
// move (time allocation, pondering, draw offers, resignation) and the input
// read while a search runs.

namespace corvane {

// Reads the commands of standard input until "quit" or its end; returns the
// exit status.
int MainLoop();
// Executes one command line.
void ExecuteCommand(const char* line);
// Called from the search every few thousand nodes: handles the lines that
// can be answered during a search and stops the search for any other.
void PollInputDuringSearch();
// Sets up the initial position or a FEN position as a new game; false (with
// the error logged) for a bad FEN, leaving the position as it was.
bool SetUpGame(const char* fen);
// Sets up a new game, resetting the counters the game record does not keep.
void ResetGameCounters();
// Initialises the tablebases from a directory list; when none are found they
// stay unused until a later initialisation finds some.
void InitTablebasesFrom(const char* directories);

}  // namespace corvane
