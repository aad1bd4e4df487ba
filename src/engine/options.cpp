/*
 * Parses the command line in the getopt style: several flag letters can share one word, and an
 * option that takes an argument uses the rest of its word or else the next word. Each letter is
 * looked up in kOptionString, then its switch case sets engine settings, modes or configuration
 * keys, or keeps a pointer into argv in CommandLine for the caller. Parsing stops at the first
 * word that is not an option, or at "--". Number arguments pass through NumberOption and
 * ParseNumber with a range chosen per option. Any failure prints the usage and returns
 * kUsageStatus, while -v and -C print their text and return 0.
 */
#include "options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "version.h"

namespace corvane {

namespace {
// A letter followed by ':' takes an argument. A letter listed here that has no switch case still
// reaches the default case, which ends parsing with the usage text.
constexpr const char* kOptionString = "qdnHL:m:c:CaN:b:h:exT:t:p:B:I:D:oP:l:v";
constexpr int kUsageStatus = 2;

// The option's value is a number in [low, high]; stores it or reports it.
bool NumberOption(const char* program, char option, const char* text, long low, long high,
                  long* value) {
  // ParseNumber leaves *value untouched on failure, so callers read it only after a true result.
  if (ParseNumber(text, low, high, value)) return true;
  fprintf(stderr, "%s: invalid option -- %c\n", program, option);
  return false;
}
}  // namespace

// strtol reads base 10. The check rejects null and empty text (end == text), trailing characters
// such as "12k" (*end set), overflow (errno) and values outside [low, high]. strtol accepts
// leading blanks and a sign, so " 30" passes for [1, 86400] and stores 30.
bool ParseNumber(const char* text, long low, long high, long* value) {
  if (!text) return false;
  // strtol sets errno only on error, so a leftover value from an earlier call would reject good
  // input.
  errno = 0;
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (end == text || *end || errno || v < low || v > high) return false;
  *value = v;
  return true;
}

// The two %d fields show the current testSeconds and testExtraPlies, so a -t or -p read before a
// failing option is reflected in the text.
void PrintUsage(const Settings& settings) {
  Reply(
      "usage: corvane [options]\n"
      "   Book options:\n"
      "   -B FILE     Use FILE as opening book\n"
      "   -I PGN-file Build opening book from PGN-file\n"
      "   -D DEPTH    Cut book lines at DEPTH\n"
      "   -o          Disable opening book\n"
      "\n   Output options:\n"
      "   -v          Print the version number and exit\n"
      "   -d          Print diagram\n"
      "   -n          Print move number before whites move\n"
      "   -H          Print hash usage\n"
      "   -q          Suppress all output\n"
      "   -l FILE     Send log output to FILE\n"
      "\n   Search optins:\n"
      "   -a          Start in analyze mode\n"
      "   -N MOVES    Start in analyze mode and analyze N-best moves\n"
      "   -e          Disable Pondering\n"
      "   -m DEPTH    Max depth\n"
      "\n   Other optins:\n"
      "   -c FILE     Configuration file\n"
      "   -C          Print default configuration\n"
      "   -h SIZE     Hash size (xxM, xxK or bytes)\n"
      "   -b FEN      Load FEN position\n"
      "   -x          Disable endgame tables\n"
      "\n   Test suit:\n"
      "   -T FILE     Run an epd test suit from FILE\n"
      "   -t SEC      Test suit time (default %d seconds)\n"
      "   -p PLY      Extra test ply (default %d)\n",
      settings.testSeconds, settings.testExtraPlies);
}

int ParseOptions(int argc, char** argv, CommandLine* cl, Engine& e) {
  const char* program = argc > 0 ? argv[0] : "corvane";
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    // A lone "-" counts as an operand. Nothing after the first operand is examined.
    if (word[0] != '-' || word[1] == 0) break;  // first operand ends the options
    if (!strcmp(word, "--")) break;
    for (int k = 1; word[k]; ++k) {
      char c = word[k];
      // ':' is excluded because strchr would find the argument markers in kOptionString and accept
      // it as an option.
      const char* optionEntry = c == ':' ? nullptr : strchr(kOptionString, c);
      if (!optionEntry) {
        fprintf(stderr, "%s: illegal option -- %c\n", program, c);
        PrintUsage(e.settings);
        return kUsageStatus;
      }
      const char* arg = nullptr;
      // Example: "-h64M" takes "64M" from the same word. "-h 64M" takes the next word and advances
      // i, so the outer loop skips it. "-qm5" sets quiet, then gives -m the argument "5".
      if (optionEntry[1] == ':') {
        if (word[k + 1]) {
          arg = word + k + 1;
        } else if (i + 1 < argc) {
          arg = argv[++i];
        } else {
          fprintf(stderr, "%s: option requires an argument -- %c\n", program, c);
          PrintUsage(e.settings);
          return kUsageStatus;
        }
      }
      long n = 0;
      int64_t bytes = 0;
      bool ok = true;
      switch (c) {
        case 'q':
          e.out.quiet = true;
          break;
        case 'd':
          e.settings.printDiagram = true;
          break;
        case 'n':
          e.settings.printMoveNumbers = true;
          break;
        case 'H':
          e.settings.printHashUsage = true;
          break;
        case 'C':
          // -C and -v end parsing at once with status 0, and options after them are not read.
          e.config.Print();
          return 0;
        case 'a':
          e.modes.analyze = true;
          e.modes.searchNow = true;
          break;
        case 'e':
          e.settings.ponderEnabled = false;
          break;
        case 'x':
          e.tablebases.disabled = true;
          break;
        case 'o':
          e.settings.bookEnabled = false;
          break;
        case 'v':
          Reply("Corvane %s\n", kVersion);
          return 0;
        case 'm':
          // ok is assigned inside the condition, so a bad number falls through to the usage exit
          // below. The depth is stored scaled: -m 10 stores 10 * kPly.
          if ((ok = NumberOption(program, c, arg, 1, kMaxPly, &n)))
            e.settings.maxDepth = int(n) * kPly;
          break;
        case 'c':
          // Keeps a pointer into argv, not a copy.
          cl->configFile = arg;
          cl->configNamed = true;
          break;
        case 'N':
          if ((ok = NumberOption(program, c, arg, 1, kMaxMultiPv, &n))) {
            e.settings.multiPv = int(n);
            // -N sets the same two mode flags as -a, plus the number of lines.
            e.modes.analyze = true;
            e.modes.searchNow = true;
          }
          break;
        case 'b':
          cl->fen = arg;
          break;
        case 'h':
          // Short-circuit: Set runs only after ParseSize accepts the text. Set then gets the text
          // as written, e.g. "64M", while the byte count is used only for the log line.
          ok = ParseSize(arg, &bytes) && e.config.Set(kHash, arg);
          if (ok)
            e.out.Log("Hash size %lld\n", (long long)bytes);
          else
            fprintf(stderr, "%s: invalid option -- %c\n", program, c);
          break;
        case 'T':
          cl->testSuite = arg;
          break;
        case 't':
          // The accepted range is 1 to 86400 seconds.
          if ((ok = NumberOption(program, c, arg, 1, 86400, &n))) e.settings.testSeconds = int(n);
          break;
        case 'p':
          // Zero extra plies is allowed here, unlike the lower bound of 1 for -m.
          if ((ok = NumberOption(program, c, arg, 0, kMaxPly, &n)))
            e.settings.testExtraPlies = int(n);
          break;
        case 'B':
          e.config.Set(kBook, arg);
          break;
        case 'I':
          cl->bookPgn = arg;
          // Building a book from PGN also sets the same tablebase flag as -x.
          e.tablebases.disabled = true;
          break;
        case 'D':
          if ((ok = NumberOption(program, c, arg, 1, 500, &n))) e.settings.bookCutDepth = int(n);
          break;
        case 'l':
          e.config.Set(kLogFileName, arg);
          break;
        default:  // in the option string, but nothing handles it (-L, -P)
          ok = false;
          break;
      }
      // Options without a checked argument leave ok true.
      if (!ok) {
        PrintUsage(e.settings);
        return kUsageStatus;
      }
      // Example: in "-hq" the "q" becomes the hash size, not the -q flag, because the argument
      // took the rest of the word.
      if (arg) break;  // the argument used the rest of this word
    }
  }
  // -1 tells the caller to continue starting up.
  return -1;
}

}  // namespace corvane
