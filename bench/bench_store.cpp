// Benchmark driver for the ebook store (built only by bench_store.sh).
//   bench_store <folder> [positions]            timings of the store
//   bench_store --sql <file> [positions]        the same rows as plain SQL for sqlite3
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_prompts.h"
#include "core/board_key.h"
#include "core/utils.h"
#include "store/book45.h"
#include "store/ebook_schema.h"
#include "store/record_codec.h"

namespace {

using namespace tav;
using bench::SilentPrompts;
using Clock = std::chrono::steady_clock;

// A distinct position per index: kings and a rook fixed, Black keeping a
// castling right (so no mirroring merges them), a white knight, bishop and
// queen on three different free squares.
ChessBoardType Board(int index) {
  // The list of ordered triples of distinct free squares is built once, on the first call, and
  // index picks one triple, so distinct indexes give distinct boards.
  static const std::vector<std::array<int, 3>> placements = [] {
    std::vector<int> free;
    // IsOffBoard drops the numbers from 0 to 77 that are not board squares. The three occupied
    // squares are excluded so that no piece lands on a king or the rook.
    for (int s = 0; s <= 77; ++s)
      if (!IsOffBoard(s) && s != 4 && s != 74 && s != 77) free.push_back(s);
    std::vector<std::array<int, 3>> all;
    for (int a : free)
      for (int b : free)
        for (int c : free)
          if (a != b && b != c && a != c) all.push_back({a, b, c});
    return all;
  }();
  ChessBoardType b;
  SetPiece(b, 4, kWhiteKing);
  SetPiece(b, 74, kBlackKing);
  SetPiece(b, 77, kBlackRook);
  b.BlackCanCastleKingside = true;
  // at() throws std::out_of_range once index passes the number of triples; when called from Run,
  // that reaches main's handler and gives exit code 1.
  const auto& squares = placements.at(std::size_t(index));
  SetPiece(b, squares[0], kWhiteKnight);
  SetPiece(b, squares[1], kWhiteBishop);
  SetPiece(b, squares[2], kWhiteQueen);
  return b;
}

// The record written for position `index`: three candidates, one uncandidate,
// rates, an assessment, an opening code and a comment line.
void Fill(TPositionInformation& info, int index) {
  info.Board = Board(index);
  info.StaticInformantRate = kWhiteAd;
  info.BacksolvedInformantRate = kEqual;
  info.NumericAssessment = index % 200 - 100;
  info.TotalVariationsInTree = 1;
  info.OpeningCode = "C20";
  info.fComments = {"A position made for the benchmark."};
  for (int c = 0; c < 3; ++c) {
    // c % 2 * 2 gives 0, 2, 0, so the destination squares are 3, 5 and 3; only the first candidate
    // is highlighted green.
    info.CandidateArray[c].Move = ChessMoveType{4, SquareType(3 + c % 2 * 2), 0, 1};
    info.CandidateArray[c].GreenHighlight = c == 0;
  }
  info.NumberOfCandidates = 3;
  // Fields Fill does not touch, such as Certainty, keep whatever the caller last set in the reused
  // record.
  TUnMove u;
  u.FromSquare = 3;
  u.ToSquare = 4;
  u.FromSquarePiece = kWhiteKing;
  info.UnCandidateArray[0] = u;
  info.NumberOfUnCandidates = 1;
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of this process: the figure that does not depend on how
// busy the machine is.
double CpuSeconds(std::clock_t since) {
  return double(std::clock() - since) / CLOCKS_PER_SEC;
}

// Writes the schema statements and the rows Fill makes as a text script, with every insert inside
// one BEGIN/COMMIT so sqlite3 commits them together. It always returns 0.
int WriteSql(const std::string& file, int count) {
  std::ofstream out(file);
  for (std::string_view text : kEbookCreationTexts) out << text << ";\n";
  out << "BEGIN;\n";
  TPositionInformation r;
  for (int i = 0; i < count; ++i) {
    Fill(r, i);
    std::string key = BoardKey(r.Board), quoted;
    // Single quotes are doubled, SQL's escape inside a quoted literal, before the key goes between
    // quotes; the encoded candidate fields get the same treatment below.
    for (char c : key) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    std::string cand = EncodeCandidates(r.CandidateArray.data(), r.NumberOfCandidates, {});
    std::string uncand = EncodeUnCandidates(r.UnCandidateArray.data(), 1, {});
    for (std::string* s : {&cand, &uncand}) {
      std::string q;
      for (char c : *s) q += c == '\'' ? std::string("''") : std::string(1, c);
      *s = q;
    }
    // The comment column carries the comment text with a trailing CR LF.
    out << "INSERT INTO tMainPosition VALUES ('" << quoted << "',2,3,1," << r.NumericAssessment
        << ",0,'C20','A position made for the benchmark.\r\n','','" << cand << "','" << uncand
        << "');\n";
  }
  out << "COMMIT;\n";
  return 0;
}

// Creates the ebook in folder, then measures in order: batch writes, batch reads of the same
// boards, 50 single write-backs and 50 plain SQLite inserts. It returns 1 if a count check fails.
int Run(const std::string& folder, int count) {
  const std::string file = folder + "/bench.4MD";
  SilentPrompts prompts;
  TBook45 book(prompts);
  book.CreateDatabase(file);
  book.OpenDatabase(file);
  TPositionInformation record;
  auto start = Clock::now();
  auto cpu = std::clock();
  {
    // End runs inside the timed block, so the write time includes whatever End does.
    TBook45Batch batch(book);
    for (int i = 0; i < count; ++i) {
      Fill(record, i);
      book.UpdateEverything(record);
    }
    batch.End();
  }
  const double writeSeconds = Seconds(start), writeCpu = CpuSeconds(cpu);
  // Every index makes a distinct board, so anything other than exactly count positions means some
  // writes did not produce their own record.
  if (book.NumberOfPositions() != count) {
    std::cerr << "expected " << count << " positions, found " << book.NumberOfPositions() << "\n";
    return 1;
  }

  start = Clock::now();
  cpu = std::clock();
  TPositionInformation read;
  int candidates = 0;
  {
    TBook45Batch batch(book);
    for (int i = 0; i < count; ++i) {
      // Only Board is set before each lookup, and the same record is reused for every read.
      read.Board = Board(i);
      book.FillInEverything(read);
      candidates += read.NumberOfCandidates;
    }
    batch.End();
  }
  const double readSeconds = Seconds(start), readCpu = CpuSeconds(cpu);
  // Every record was written with three candidates, so the total must be exactly 3 × count.
  if (candidates != 3 * count) {
    std::cerr << "read back " << candidates << " candidates\n";
    return 1;
  }

  // Write-back of one changed record, each its own committed statement.
  std::vector<double> singles;
  for (int i = 0; i < 50; ++i) {
    // i * 997 % count spreads the 50 indexes over the ebook; with count 100000 they are 0, 997,
    // 1994 and so on. Certainty cycles through 0 to 3, so successive write-backs do not all carry
    // the same value.
    Fill(record, i * 997 % count);
    record.Certainty = i % 4;
    start = Clock::now();
    book.UpdateEverything(record);
    singles.push_back(Seconds(start) * 1000);
  }
  // Sorted so that the middle element is the median and the last one the slowest.
  std::sort(singles.begin(), singles.end());

  // The floor set by the disk: one committed single-row insert, plain SQLite.
  std::vector<double> floors;
  {
    // The separate file sits in the same folder, so the figure reflects the same disk. The
    // statement is prepared anew inside each timed insert.
    sql::Connection raw(folder + "/floor.db", sql::OpenMode::kCreate);
    raw.Execute("CREATE TABLE t (k TEXT PRIMARY KEY, v INT)");
    for (int i = 0; i < 50; ++i) {
      start = Clock::now();
      raw.Prepare("INSERT INTO t (k, v) VALUES (:k, :v)")
          .Bind(":k", std::to_string(i))
          .Bind(":v", i)
          .Run();
      floors.push_back(Seconds(start) * 1000);
    }
  }
  std::sort(floors.begin(), floors.end());

  // Rates divide count by wall seconds and by processor seconds. The final printf repeats the main
  // figures as KEY value lines.
  std::printf(
      "UpdateEverything, batch mode: %s records/s (%d records in %.2f s; %s per processor "
      "second)\n",
      ThousandsSeparated(std::int64_t(count / writeSeconds)).c_str(), count, writeSeconds,
      ThousandsSeparated(std::int64_t(count / writeCpu)).c_str());
  std::printf(
      "FillInEverything, batch mode: %s records/s (%d records in %.2f s; %s per processor "
      "second)\n",
      ThousandsSeparated(std::int64_t(count / readSeconds)).c_str(), count, readSeconds,
      ThousandsSeparated(std::int64_t(count / readCpu)).c_str());
  std::printf("single write-back outside a batch: %.2f ms median, %.2f ms slowest of %zu\n",
              singles[singles.size() / 2], singles.back(), singles.size());
  std::printf("one committed single-row insert, plain SQLite on the same disk: %.2f ms median\n",
              floors[floors.size() / 2]);
  std::printf("RATE_WRITE %.0f\nRATE_READ %.0f\nSINGLE_MS %.3f\nFLOOR_MS %.3f\n",
              count / writeSeconds, count / readSeconds, singles[singles.size() / 2],
              floors[floors.size() / 2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --sql is checked first and needs a file name after it; any other first argument is taken as
  // the folder.
  if (argc >= 3 && std::string(argv[1]) == "--sql")
    return WriteSql(argv[2], argc > 3 ? std::stoi(argv[3]) : 100000);
  if (argc < 2) {
    std::cerr << "usage: bench_store <folder> [positions] | --sql <file> [positions]\n";
    return 2;
  }
  // Any std::exception thrown while parsing the count or during the run is reported here with exit
  // code 1.
  try {
    return Run(argv[1], argc > 2 ? std::stoi(argv[2]) : 100000);
  } catch (const std::exception& e) {
    std::cerr << "bench_store: " << e.what() << "\n";
    return 1;
  }
}
