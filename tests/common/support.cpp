/*
 * Implements the shared test helpers: finding outside tools, seeded random PGN games, source and
 * build folders that the environment can override, a self-removing temporary folder, whole-file
 * reads and writes, running a child program under a deadline, and a Prompts fake. ScriptedPrompts
 * pops one expected call per prompt, in order, and fails the test on any mismatch or on
 * expectations still left when it is destroyed.
 */
#include "support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "core/fen.h"
#include "core/parser.h"
#include "engine_client/child_process.h"

namespace tav::test {

namespace fs = std::filesystem;

std::string FindTool(const std::string& name) {
  // A name with a slash is taken as a path and only checked for existence. Otherwise the PATH
  // folders and then two game folders are searched in order, and the first executable regular file
  // wins. Empty PATH entries are skipped rather than read as the current folder.
  if (name.find('/') != std::string::npos) return fs::exists(name) ? name : "";
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/games:/usr/local/games";
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    fs::path p = fs::path(dir) / name;
    if (access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p)) return p.string();
  }
  return "";
}

std::vector<std::string> RandomGames(int games, int plies, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> texts;
  for (int g = 0; g < games; ++g) {
    TChessParser parser;
    std::string moves;
    for (int ply = 0; ply < plies; ++ply) {
      const std::vector<ChessMoveType> legal = parser.LegalMoves();
      // A game ends early when the side to move has no legal move, so it can have fewer than plies
      // moves.
      if (legal.empty()) break;
      const ChessMoveType move = legal[random() % legal.size()];
      // Only White's plies get a number: ply 0 writes "1. ", ply 2 writes "2. ", and so on.
      if (ply % 2 == 0) moves += std::to_string(ply / 2 + 1) + ". ";
      moves += parser.NotationFor(move) + " ";
      parser.MakeMoveNotation();
    }
    texts.push_back("[Event \"game " + std::to_string(g + 1) + "\"]\n[Result \"*\"]\n\n" + moves +
                    "*\n\n");
  }
  return texts;
}

fs::path SourceDir() {
  const char* s = std::getenv("TAV_SOURCE_DIR");
  return s ? fs::path(s) : fs::path(TAV_SOURCE_DIR_DEFAULT);
}

fs::path BinaryDir() {
  const char* s = std::getenv("TAV_BINARY_DIR");
  return s ? fs::path(s) : fs::path(TAV_BINARY_DIR_DEFAULT);
}

fs::path Fixture(const std::string& name) {
  return SourceDir() / "tests" / "fixtures" / name;
}

bool UnderCI() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

TempDir::TempDir() {
  std::random_device rd;
  // The name joins the process id and a random number. create_directory returns false when the
  // folder exists, so a clash just tries another name, up to 100 times.
  for (int i = 0; i < 100; ++i) {
    fs::path p = fs::temp_directory_path() /
                 ("tavtest-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    if (fs::create_directory(p)) {
      fPath = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(fPath, ec);
}

ChessBoardType Fen(const std::string& text) {
  ChessBoardType board;
  std::string reason;
  EXPECT_TRUE(MakeBoardFromEPD(text, board, &reason)) << text << ": " << reason;
  return board;
}

std::string ReadFile(const fs::path& path) {
  // A missing file gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

unsigned FileMode(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                     int timeoutSeconds) {
  RunResult r;
  TChildOptions options;
  options.arguments = argv;
  options.errors = TChildOptions::Errors::kSeparate;
  std::unique_ptr<TChildProcess> child = TChildProcess::Start(options);
  if (!child) {
    r.err = "spawn failed";
    return r;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  // The input goes in from a thread of its own, so a program that answers
  // while it reads never waits for us to read it.
  std::thread writer([&] {
    if (!input.empty()) child->Write(input, timeoutSeconds * 1000);
    // Closing the input after writing lets a program that reads to the end of its input finish.
    child->CloseInput();
  });
  bool outOpen = true, errOpen = true;
  // Polls both streams, waiting up to 100 ms for output each round, until both have ended or the
  // deadline passes; the output gathered so far is kept either way.
  while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
    child->WaitForOutput(100);
    if (outOpen) outOpen = !child->ReadBytes(TChildProcess::Stream::kOutput, r.out).ended;
    if (errOpen) errOpen = !child->ReadBytes(TChildProcess::Stream::kErrors, r.err).ended;
  }
  // The writer captures child by reference, so it must finish before child is used further or
  // destroyed.
  writer.join();
  // A stream still open means the deadline has passed, so no more waiting is granted; otherwise up
  // to the full timeout is allowed.
  child->Finish(outOpen || errOpen ? 0 : timeoutSeconds * 1000, 0);
  r.status = child->ExitCode();
  return r;
}

ScriptedPrompts::~ScriptedPrompts() {
  for (const auto& e : fExpected)
    ADD_FAILURE() << "expected prompt never came: " << e.kind << ": " << e.text;
}

ScriptedPrompts& ScriptedPrompts::Expect(std::string kind, std::string text, Answer answer) {
  fExpected.push_back({std::move(kind), std::move(text), answer});
  return *this;
}

Answer ScriptedPrompts::Take(const std::string& kind, const std::string& text) {
  // Every prompt is recorded, expected or not; with none left the test fails and the answer is
  // kCancel. A mismatched kind or text still consumes the expectation and returns its scripted
  // answer.
  fSeen.push_back(kind + ": " + text);
  if (fExpected.empty()) {
    ADD_FAILURE() << "unexpected prompt " << kind << ": " << text;
    return Answer::kCancel;
  }
  Expected e = fExpected.front();
  fExpected.pop_front();
  EXPECT_EQ(e.kind, kind) << "prompt text: " << text;
  EXPECT_EQ(e.text, text);
  return e.answer;
}

void ScriptedPrompts::Message(const std::string& text) {
  Take("message", text);
}
void ScriptedPrompts::Information(const std::string& text) {
  Take("information", text);
}
void ScriptedPrompts::Error(const std::string& text) {
  Take("error", text);
}
Answer ScriptedPrompts::Question(const std::string& text, bool) {
  return Take("question", text);
}
Answer ScriptedPrompts::Confirm(const std::string& text) {
  return Take("confirm", text);
}
void ScriptedPrompts::Beep() {
  Take("beep", "");
}

}  // namespace tav::test
