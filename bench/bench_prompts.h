#pragma once
// Prompts for the benchmark drivers: messages go to standard error, questions
// are answered No and confirmations Cancel.
#include <iostream>
#include <string>

#include "core/interfaces.h"

namespace tav::bench {

class SilentPrompts : public Prompts {
 public:
  void Message(const std::string& t) override { std::cerr << t << "\n"; }
  void Information(const std::string& t) override { Message(t); }
  void Error(const std::string& t) override { Message(t); }
  Answer Question(const std::string&, bool) override { return Answer::kNo; }
  Answer Confirm(const std::string&) override { return Answer::kCancel; }
  void Beep() override {}
};

}  // namespace tav::bench
