// Benchmark driver for the ebook window (built only by bench_ebook_window.sh).
//   bench_ebook_window <folder> [positions]
// Builds an ebook of random games with the given number of positions (and
// one position with 30 candidates), opens it in a real, offscreen ebook
// window and prints:
//   MOVE_MS      a dragged move into the 30-candidate position until the
//                window is repainted (median of the runs)
//   REPAINT_MS   rendering the same window with nothing changed (median)
//   WALK_MS      1,000 moves forward and back through the ebook, window
//                repainted after each
//   STORE_MS     the store reads the same walk needs, without a window
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <unordered_map>
#include <vector>

#include "board/view/piece_library.h"
#include "core/board_key.h"
#include "core/fen.h"
#include "core/parser.h"
#include "ebook_window/view/ebook_window.h"
#include "store/book45.h"

namespace {

using namespace tav;
using Steady = std::chrono::steady_clock;

double Ms(Steady::time_point a, Steady::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class CountingPrompts : public Prompts {
 public:
  void Message(const std::string& t) override { std::cerr << "message: " << t << "\n"; }
  void Information(const std::string& t) override { Message(t); }
  void Error(const std::string& t) override { Message(t); }
  Answer Question(const std::string& t, bool) override {
    Message(t);
    return Answer::kYes;
  }
  Answer Confirm(const std::string& t) override {
    Message(t);
    return Answer::kOk;
  }
  void Beep() override {}
};

class Host : public TEbookWindowHost {
 public:
  std::vector<std::string> GetOtherEbooksContainingThisBoard(const ChessBoardType&,
                                                             const std::string&) override {
    return {};
  }
  TBook45* Keyline() override { return nullptr; }
  void MakeMeTheFocusedEbookWindow(TEbookWindow*) override {}
  void DropMeAsTheFocusedEbookWindow(TEbookWindow*) override {}
  void RemoveEbookWindowFromListByWindow(TEbookWindow*) override {}
};

struct Entry {
  ChessBoardType board;
  std::vector<ChessMoveType> moves;
};

// Positions of random games from the start, each with the moves played
// from it, until `count` positions are known; then a position with 30
// candidates (and its predecessor) is added.
void BuildEbook(const std::string& file, std::size_t count, ChessBoardType& before30,
                ChessMoveType& into30) {
  std::unordered_map<std::string, Entry> entries;
  std::mt19937 random(7);
  const auto entryOf = [&](const ChessBoardType& b) -> Entry& {
    Entry& e = entries[MakeStringFromChessBoard(b)];
    e.board = b;
    return e;
  };
  while (entries.size() < count) {
    TChessParser parser;
    entryOf(parser.GetBoard());
    for (int ply = 0; ply < 60 && entries.size() < count; ++ply) {
      const std::vector<ChessMoveType> legal = parser.LegalMoves();
      if (legal.empty()) break;
      // Early plies pick among few moves so that games share their openings.
      const int choices = ply < 6 ? std::min<int>(3, int(legal.size())) : int(legal.size());
      const ChessMoveType move = legal[random() % choices];
      Entry& e = entryOf(parser.GetBoard());
      if (std::none_of(e.moves.begin(), e.moves.end(),
                       [&](const ChessMoveType& m) { return MovesAreEqual(m, move); }) &&
          e.moves.size() < kMaxCandidates)
        e.moves.push_back(move);
      parser.PlayMove(move);
      entryOf(parser.GetBoard());
    }
  }
  MakeBoardFromEPD("1k6/8/8/8/3Q4/8/8/1R4K1 b - -", before30);
  into30 = {71, 70, 0, 1};  // Kb8-a8
  const ChessBoardType x = BoardAfterMove(before30, into30);
  entryOf(before30).moves = {into30};
  TChessParser parser;
  parser.SetBoard(x);
  std::vector<ChessMoveType> legal = parser.LegalMoves();
  legal.resize(kMaxCandidates);
  entryOf(x).moves = legal;
  for (const ChessMoveType& m : legal) entryOf(BoardAfterMove(x, m));

  CountingPrompts prompts;
  TBook45 book(prompts);
  book.CreateDatabase(file);
  book.OpenDatabase(file);
  TBook45Batch batch(book);
  std::mt19937 annotate(11);
  for (const auto& [key, e] : entries) {
    TPositionInformation info;
    info.Board = e.board;
    info.TotalVariationsInTree = std::uint16_t(1 + annotate() % 50);
    info.NumberOfCandidates = std::uint8_t(e.moves.size());
    for (std::size_t i = 0; i < e.moves.size(); ++i) info.CandidateArray[i].Move = e.moves[i];
    if (annotate() % 3 == 0) info.NumericAssessment = int(annotate() % 200) - 100;
    info.StaticInformantRate = info.BacksolvedInformantRate = InformantRateType(annotate() % 10);
    book.UpdateEverything(info);
  }
  batch.End();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: bench_ebook_window <folder> [positions]\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::size_t positions = argc > 2 ? std::stoul(argv[2]) : 50000;
  const std::string file = (folder / "bench.4MD").string();

  ChessBoardType before30;
  ChessMoveType into30;
  const auto built = Steady::now();
  BuildEbook(file, positions, before30, into30);
  CountingPrompts prompts;
  {
    TBook45 book(prompts);
    book.OpenDatabaseReadOnly(file);
    std::printf("ebook of %lld positions built in %.1f s\n",
                static_cast<long long>(book.NumberOfPositions()), Ms(built, Steady::now()) / 1000);
  }

  T2DPieceLibraryPNG library;
  library.Setup();
  library.SetAnimationSpeed(0);
  Host host;
  TEbookWindowSettings settings;
  settings.UseKeylineDescriptions = false;
  auto* window = new TEbookWindow(host, library, prompts, settings);
  if (!window->OpenDatabase(file, false)) return 1;
  window->ProgramPreferencesChanged(settings);
  window->resize(1280, 800);
  window->show();
  window->RunPendingTimers();
  window->grab();
  TEbookController& c = window->Controller();

  // A dragged move into the position with 30 candidates, then the repaint.
  c.SetStartingPosition(before30);
  std::vector<double> moves, repaints;
  for (int run = 0; run < 40; ++run) {
    const auto t0 = Steady::now();
    c.HandleDraggedMove(into30);
    window->grab();
    moves.push_back(Ms(t0, Steady::now()));
    if (c.Rows().size() != kMaxCandidates) {
      std::cerr << "the position does not show 30 candidates\n";
      return 1;
    }
    const auto t1 = Steady::now();
    window->grab();
    repaints.push_back(Ms(t1, Steady::now()));
    c.BackOnePly();
    window->RunPendingTimers();
  }
  std::printf("MOVE_MS %.2f\nREPAINT_MS %.2f\n", Median(moves), Median(repaints));

  // 1,000 moves: forward by random candidates to a leaf, then back to the start.
  c.JumpToStartingPosition();
  std::mt19937 random(3);
  std::vector<ChessBoardType> visited;
  int made = 0;
  const auto w0 = Steady::now();
  while (made < 1000) {
    if (!c.Rows().empty() && c.NumberOfPliesPlayed() < 80) {
      c.SetHighlightedRow(int(random() % c.Rows().size()));
      c.HandleSelectedMove();
    } else {
      while (c.NumberOfPliesPlayed() > 0 && made < 1000) {
        c.BackOnePly();
        window->grab();
        visited.push_back(c.CurrentBoard());
        ++made;
      }
      continue;
    }
    window->grab();
    visited.push_back(c.CurrentBoard());
    ++made;
  }
  const double walk = Ms(w0, Steady::now());
  std::printf("WALK_MS %.1f\n", walk);
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The same positions read from the store alone, as the window reads them.
  TBook45 book(prompts);
  book.OpenDatabaseReadOnly(file);
  TChessParser parser;
  const auto s0 = Steady::now();
  for (const ChessBoardType& board : visited) {
    TPositionInformation info;
    info.Board = board;
    book.FillInEverything(info);
    parser.SetBoard(board);
    for (int i = 0; i < info.NumberOfCandidates; ++i) {
      parser.NotationFor(info.CandidateArray[i].Move);
      const ChessBoardType after = BoardAfterMove(board, info.CandidateArray[i].Move);
      InformantRateType rate;
      int assessment = kNoNumericAssessment;
      std::uint16_t total;
      book.GetNumberOfTrainingSuccessesForBoard(after);
      book.GetBacksolveInformationForThisBoard(after, rate, assessment, total);
    }
  }
  std::printf("STORE_MS %.1f\n", Ms(s0, Steady::now()));
  return 0;
}
