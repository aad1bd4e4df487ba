// Benchmark driver for the game index (built only by bench_games.sh).
//   bench_games <index.GM4> [runs]
// Times the first page (1000 games) of move-order searches in an index: the
// move orders are the first 1, 2, 3 and 5 plies of games spread over the
// index, so they match anything from a few games to most of them. Prints one
// line per move order (median processor and wall time of the runs) and the
// slowest median processor time, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_cpu.h"
#include "games/game_index.h"
#include "games/index_keys.h"

int main(int argc, char** argv) {
  using namespace tav::games;
  using Clock = std::chrono::steady_clock;
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_games <index.GM4> [runs]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  TGameIndex01 index;
  index.OpenDatabase(argv[1], true);
  const std::int64_t games = index.NumberOfGames();
  std::vector<std::string> keys;
  auto row = index.Connection().Prepare(
      "SELECT fmoveorder FROM tgame ORDER BY ffileposition LIMIT 1 OFFSET :n");
  for (int percent : {3, 24, 51, 87}) {
    row.Bind(":n", games * percent / 100);
    if (row.Step()) keys.push_back(row.Text(0));
    row.Rewind();
  }
  std::printf("GAMES %lld\n", static_cast<long long>(games));
  double slowest = 0;
  for (const std::string& key : keys) {
    for (std::size_t plies : {1, 2, 3, 5}) {
      const TKeyRange range = MoveOrderRange(key.substr(0, plies * 2));
      std::vector<double> wall, cpu;
      std::size_t found = 0;
      for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        const double cpuStart = tav::bench::CpuMs();
        found = index.GetGamesByKey(kGameSearchByMoveOrder, range.Start, range.End).size();
        cpu.push_back(tav::bench::CpuMs() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      std::sort(wall.begin(), wall.end());
      std::sort(cpu.begin(), cpu.end());
      const double medianCpu = cpu[cpu.size() / 2];
      slowest = std::max(slowest, medianCpu);
      std::printf("PAGE %zu plies %-10s %5zu games %8.2f ms cpu %8.2f ms wall\n", plies,
                  range.Start.c_str(), found, medianCpu, wall[wall.size() / 2]);
    }
  }
  std::printf("SLOWEST_CPU_MS %.2f\n", slowest);
  return 0;
}
