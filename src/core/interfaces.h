#pragma once
// The ways a controller reaches the user and the system. Windows pass Qt
// implementations; tests pass scripted fakes that assert the exact texts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tav {

enum class Answer { kYes, kNo, kCancel, kOk };

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A plain message with OK. A "\r" inside a text is shown as a line break.
  virtual void Message(const std::string& text) = 0;
  virtual void Information(const std::string& text) = 0;
  virtual void Error(const std::string& text) = 0;
  // Yes/No; with cancel=true Yes/No/Cancel.
  virtual Answer Question(const std::string& text, bool cancel = false) = 0;
  // OK/Cancel.
  virtual Answer Confirm(const std::string& text) = 0;
  virtual void Beep() = 0;
};

class Progress {
 public:
  virtual ~Progress() = default;
  // done and total in the caller's unit (games, bytes, positions); text may be empty.
  virtual void Report(std::int64_t done, std::int64_t total, const std::string& text) = 0;
  virtual bool StopRequested() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t TicksMs() = 0;  // monotonic milliseconds
  virtual void SleepMs(int ms) = 0;
};

class Random {
 public:
  virtual ~Random() = default;
  virtual int Below(int n) = 0;  // uniform in 0..n-1
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::string Text() = 0;
  virtual void SetText(const std::string& text) = 0;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool Open(const std::string& url) = 0;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Empty result: cancelled. filter is a "Name (*.ext)" text.
  virtual std::optional<std::string> OpenFile(const std::string& title, const std::string& folder,
                                              const std::string& filter) = 0;
  virtual std::optional<std::string> SaveFile(const std::string& title, const std::string& folder,
                                              const std::string& filter) = 0;
  // Several existing files; none when cancelled. Without a dialog of its
  // own, an implementation offers one file.
  virtual std::vector<std::string> OpenFiles(const std::string& title, const std::string& folder,
                                             const std::string& filter) {
    auto one = OpenFile(title, folder, filter);
    if (!one || one->empty()) return {};
    return {*one};
  }
};

// Plain implementations for code that runs without a window.
class SteadyClock : public Clock {
 public:
  std::int64_t TicksMs() override;
  void SleepMs(int ms) override;
};

}  // namespace tav
