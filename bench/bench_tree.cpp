// Benchmark driver for the game tree (built only by bench_tree.sh).
//   bench_tree <tree.GMT> [runs]
// Times what the ebook window does for every position it shows: the
// statistics of the positions 30 candidates lead to, looked up one by one.
// The 30 positions are the initial position's moves in the tree and, to
// make 30, the moves after them. Prints the first lookup (a cold page cache
// of SQLite's) and the median of the runs, in milliseconds of processor
// and wall time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_cpu.h"
#include "bench_prompts.h"
#include "core/parser.h"
#include "games/tree_book.h"

int main(int argc, char** argv) {
  using namespace tav;
  using namespace tav::games;
  using Clock = std::chrono::steady_clock;
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_tree <tree.GMT> [runs]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 101;
  bench::SilentPrompts prompts;
  TTreeBook01 tree(prompts);
  tree.OpenDatabase(argv[1]);

  // The boards the 30 candidates lead to.
  std::vector<ChessBoardType> boards;
  std::vector<ChessBoardType> from{InitialBoard()};
  auto row = std::make_unique<TTreePosition>();
  for (std::size_t next = 0; next < from.size() && boards.size() < 30; ++next) {
    tree.FillInEverything(from[next], *row);
    for (int i = 0; i < row->NumberOfCandidates && boards.size() < 30; ++i) {
      boards.push_back(BoardAfterMove(from[next], row->CandidateArray[i].Move));
      from.push_back(boards.back());
    }
  }
  tree.CloseDatabase();
  tree.OpenDatabase(argv[1]);

  std::vector<double> cpu, wall;
  std::int64_t games = 0;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    const double cpuStart = bench::CpuMs();
    games = 0;
    for (const ChessBoardType& b : boards) {
      TTreeResults results;
      tree.GetZovuVedadiResults(b, results);
      games += results.Games();
    }
    cpu.push_back(bench::CpuMs() - cpuStart);
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("POSITIONS %zu GAMES %lld\n", boards.size(), static_cast<long long>(games));
  std::printf("FIRST_MS %.3f %.3f\n", cpu[0], wall[0]);
  std::sort(cpu.begin(), cpu.end());
  std::sort(wall.begin(), wall.end());
  std::printf("MEDIAN_MS %.3f %.3f\n", cpu[cpu.size() / 2], wall[wall.size() / 2]);
  return 0;
}
