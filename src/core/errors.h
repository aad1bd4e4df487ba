#pragma once
// Error classes shared by every library of the program.
#include <stdexcept>
#include <string>

namespace tav {

// An internal consistency check failed: a programming error or a damaged file.
// Carries the message and the name of the unit that raised it.
class EAssertionFailed : public std::logic_error {
 public:
  EAssertionFailed(const std::string& message, const std::string& unit)
      : std::logic_error(message + " (" + unit + ")"), fMessage(message), fUnit(unit) {}
  const std::string& Message() const { return fMessage; }
  const std::string& Unit() const { return fUnit; }

 private:
  std::string fMessage;
  std::string fUnit;
};

// A damaged or impossible position or move, or a failing database statement.
class EDatabaseProblem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A game file that cannot be opened or read.
class EFileProblem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tav

// Always-on check; never compiled out.
#define TAV_ASSERT(cond, message, unit)                                 \
  do {                                                                  \
    if (!(cond)) throw ::tav::EAssertionFailed((message), (unit));      \
  } while (0)
