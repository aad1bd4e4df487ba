// Benchmark driver for backsolving (built only by bench_backsolve.sh).
//   bench_backsolve <ebook>
// Times reading every record of the ebook once (every column of every row
// of tMainPosition), then a backsolve of all three parts from the starting
// position, then a second one (which finds nothing left to change), on the
// same file in the same run. Each time is printed as wall and processor
// seconds.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include "bench_prompts.h"
#include "core/board.h"
#include "store/backsolver.h"
#include "store/book45.h"

namespace {

using namespace tav;
using bench::SilentPrompts;
using Ticks = std::chrono::steady_clock;

class NoProgress : public Progress {
 public:
  void Report(std::int64_t, std::int64_t, const std::string&) override {}
  bool StopRequested() override { return false; }
};

// Wall and processor time of the code between Start and Stop.
struct Timer {
  Ticks::time_point wall;
  double cpu = 0;
  void Start() {
    wall = Ticks::now();
    cpu = Cpu();
  }
  // Prints "<label>_S <wall> <cpu>".
  void Stop(const char* label) const {
    std::printf("%s_S %.3f %.3f\n", label,
                std::chrono::duration<double>(Ticks::now() - wall).count(), Cpu() - cpu);
  }
  static double Cpu() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_backsolve <ebook>\n";
    return 2;
  }
  SilentPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(argv[1]);

  // Reading every record once: the floor any pass over the ebook pays.
  // Each column is read in its own type.
  Timer timer;
  timer.Start();
  std::int64_t rows = 0, sum = 0;
  {
    sql::Statement s = book.Connection().Prepare("SELECT * FROM tMainPosition");
    const int columns = s.ColumnCount();
    while (s.Step()) {
      ++rows;
      for (int c = 0; c < columns; ++c)
        sum += (c >= 1 && c <= 5) ? s.Int(c) : std::int64_t(s.TextView(c).size());
    }
  }
  timer.Stop("READ");
  std::printf("ROWS %lld\n", (long long)rows);

  NoProgress progress;
  const TBacksolveOptions options;
  for (const char* label : {"FIRST", "SECOND"}) {
    timer.Start();
    const TBacksolveSummary s = Backsolve(book, InitialBoard(), options, progress);
    timer.Stop(label);
    std::printf("%s_VISITED %lld\n%s_CHANGED %lld\n%s_CYCLES %lld\n", label,
                (long long)s.PositionsVisited, label, (long long)s.PositionsChanged, label,
                (long long)s.CyclesFound);
  }
  return sum != 0 ? 0 : 1;
}
