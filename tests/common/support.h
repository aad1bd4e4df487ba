#pragma once
// Helpers shared by the test suites: oracles, temporary folders, child
// processes, positions from FEN and a scripted Prompts fake.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"

namespace tav::test {

// Absolute path of an outside tool (stockfish, pgn-extract, node ...) or "".
std::string FindTool(const std::string& name);

// The repository root and the build folder (set by CTest).
std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();
std::filesystem::path Fixture(const std::string& name);  // tests/fixtures/<name>

bool UnderCI();

// Use as: TAV_REQUIRE_TOOL(path, "stockfish");
// Skips the test when the tool is missing, except under CI=true, where a
// missing oracle fails the test.
#define TAV_REQUIRE_TOOL(var, name)                                              \
  std::string var = ::tav::test::FindTool(name);                                 \
  if (var.empty()) {                                                             \
    if (::tav::test::UnderCI()) FAIL() << "oracle missing under CI: " << (name); \
    GTEST_SKIP() << "oracle missing: " << (name);                                \
  }

// A fresh temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return fPath; }
  std::filesystem::path operator/(const std::string& name) const { return fPath / name; }

 private:
  std::filesystem::path fPath;
};

struct RunResult {
  int status = -1;  // exit status, or 128+signal
  std::string out;
  std::string err;
};

// Runs a program (no shell) with the given arguments and optional input.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input = "",
                     int timeoutSeconds = 120);

// The board of a FEN text that must be accepted (a failure of the test otherwise).
ChessBoardType Fen(const std::string& text);

// PGN games of random legal moves (each "[Event ...]" to the blank line
// after it), the same for the same seed.
std::vector<std::string> RandomGames(int games, int plies, unsigned seed = 2024);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);
// The permission bits of a file (with set-id and sticky bits), 0 when it is missing.
unsigned FileMode(const std::filesystem::path& path);

// Prompts that expect exactly the scripted calls, in order, and fail the
// test on anything else.
class ScriptedPrompts : public Prompts {
 public:
  struct Expected {
    std::string kind;  // "message", "information", "error", "question", "confirm", "beep"
    std::string text;  // exact text ("" for beep)
    Answer answer = Answer::kOk;
  };
  ~ScriptedPrompts() override;
  ScriptedPrompts& Expect(std::string kind, std::string text, Answer answer = Answer::kOk);
  void Message(const std::string& text) override;
  void Information(const std::string& text) override;
  void Error(const std::string& text) override;
  Answer Question(const std::string& text, bool cancel = false) override;
  Answer Confirm(const std::string& text) override;
  void Beep() override;
  bool Done() const { return fExpected.empty(); }
  const std::vector<std::string>& Seen() const { return fSeen; }

 private:
  Answer Take(const std::string& kind, const std::string& text);
  std::deque<Expected> fExpected;
  std::vector<std::string> fSeen;
};

// Prompts that accept anything (for set-up steps outside the test's focus).
class QuietPrompts : public Prompts {
 public:
  void Message(const std::string&) override {}
  void Information(const std::string&) override {}
  void Error(const std::string&) override {}
  Answer Question(const std::string&, bool) override { return Answer::kYes; }
  Answer Confirm(const std::string&) override { return Answer::kOk; }
  void Beep() override {}
};

// File dialogs that give the scripted answers in order (nullopt: Cancel)
// and record what they were asked.
class TScriptedDialogs : public FileDialogs {
 public:
  ~TScriptedDialogs() override {
    for (const auto& a : fAnswers)
      ADD_FAILURE() << "file dialog answer never asked for: " << a.value_or("(cancel)");
  }
  TScriptedDialogs& Answer(std::optional<std::string> answer) {
    fAnswers.push_back(std::move(answer));
    return *this;
  }
  std::optional<std::string> OpenFile(const std::string& title, const std::string& folder,
                                      const std::string& filter) override {
    return Take("open", title, folder, filter);
  }
  std::optional<std::string> SaveFile(const std::string& title, const std::string& folder,
                                      const std::string& filter) override {
    return Take("save", title, folder, filter);
  }
  // "open|<title>|<folder>" for each dialog shown.
  std::vector<std::string> Asked;

 private:
  std::optional<std::string> Take(const std::string& kind, const std::string& title,
                                  const std::string& folder, const std::string&) {
    Asked.push_back(kind + "|" + title + "|" + folder);
    if (fAnswers.empty()) {
      ADD_FAILURE() << "unexpected file dialog " << kind << " " << title;
      return std::nullopt;
    }
    auto a = fAnswers.front();
    fAnswers.pop_front();
    return a;
  }
  std::deque<std::optional<std::string>> fAnswers;
};

}  // namespace tav::test
