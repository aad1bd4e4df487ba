// tbgen: generates corvane's endgame tables.
//   tbgen --out FOLDER [--variant plain|compressed|both] [--pieces N] [CLASS...]
// Without classes it generates every class of up to N pieces (default 4);
// classes a requested one converts into are generated first unless the
// folder already holds them.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "generator.h"

using namespace corvane;

namespace {

// Reports the accepted arguments and returns 2, the exit status for every argument error.
int Usage() {
  fprintf(stderr,
          "usage: tbgen --out FOLDER [--variant plain|compressed|both] [--pieces 3|4] "
          "[CLASS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  TbGenOptions options;
  int pieces = 4;
  std::vector<const TbClass*> classes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option whose value is missing falls through to the class lookup below.
    if (a == "--out" && i + 1 < argc) {
      options.folder = argv[++i];
    } else if (a == "--variant" && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v != "plain" && v != "compressed" && v != "both") return Usage();
      // "both" sets both flags; "plain" or "compressed" sets only its own.
      options.plain = v != "compressed";
      options.compressed = v != "plain";
    } else if (a == "--pieces" && i + 1 < argc) {
      // atoi yields 0 for text that is not a number, which the range check then rejects.
      pieces = atoi(argv[++i]);
      if (pieces < 3 || pieces > 4) return Usage();
    } else if (const TbClass* c = TbClassByName(a)) {
      if (c->count > 4) {
        fprintf(stderr, "tbgen: %s has five pieces; only classes of up to four are generated\n",
                a.c_str());
        return 2;
      }
      classes.push_back(c);
    } else {
      fprintf(stderr, "tbgen: unknown class or option %s\n", a.c_str());
      return Usage();
    }
  }
  if (options.folder.empty()) return Usage();
  // The result of mkdir is not checked, so a folder that already exists passes.
  mkdir(options.folder.c_str(), 0755);
  // The --pieces limit applies only when no class is named on the command line.
  if (classes.empty())
    for (const TbClass& c : TbClasses())
      if (c.count <= pieces) classes.push_back(&c);
  // Each line is flushed so that progress shows at once even when stdout is piped.
  options.progress = [](const std::string& line) {
    printf("%s\n", line.c_str());
    fflush(stdout);
  };
  const auto start = std::chrono::steady_clock::now();
  TbGenerator generator(options);
  // One generator serves all classes, so tables solved for an earlier class are reused by later
  // ones; the first error ends the run with status 1.
  for (const TbClass* c : classes) {
    std::string error = generator.Generate(*c);
    if (!error.empty()) {
      fprintf(stderr, "tbgen: %s\n", error.c_str());
      return 1;
    }
  }
  printf("done in %.1f s\n",
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
