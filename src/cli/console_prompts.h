#pragma once
// Prompts for commands run in a terminal: every text goes to standard error
// (a "\r" inside it as a line break); questions are answered No, confirmations
// Cancel, since no command can wait for an answer.
#include <iostream>
#include <string>

#include "core/interfaces.h"

namespace tav::cli {

class ConsolePrompts : public Prompts {
 public:
  void Message(const std::string& text) override { Show(text); }
  void Information(const std::string& text) override { Show(text); }
  void Error(const std::string& text) override { Show(text); }
  Answer Question(const std::string& text, bool) override {
    Show(text);
    return Answer::kNo;
  }
  Answer Confirm(const std::string& text) override {
    Show(text);
    return Answer::kCancel;
  }
  void Beep() override {}

 private:
  static void Show(std::string text) {
    for (char& c : text) {
      if (c == '\r') c = '\n';
    }
    std::cerr << text << "\n";
  }
};

}  // namespace tav::cli
