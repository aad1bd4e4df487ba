#pragma once
// The command line: options, the usage text and their effects.

namespace corvane {

struct Engine;
struct Settings;

// What the command line asked for besides settings.
struct CommandLine {
  const char* configFile = "corvane.cfg";
  bool configNamed = false;         // -c: the file must exist
  const char* fen = nullptr;        // -b
  const char* testSuite = nullptr;  // -T
  const char* bookPgn = nullptr;    // -I
};

// Applies the options to the engine's settings and configuration keys.
// Returns -1 to go on, otherwise the exit status the program should end with
// (after -v, -C, or a bad option, for which the usage text was printed).
int ParseOptions(int argc, char** argv, CommandLine* cl, Engine& e);
void PrintUsage(const Settings& settings);

// A whole decimal number within [low, high]; false for anything else.
bool ParseNumber(const char* text, long low, long high, long* value);

}  // namespace corvane
