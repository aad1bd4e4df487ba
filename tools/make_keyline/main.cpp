// make_keyline: builds the opening reference ebook KEYLINE.4MD from a PGN
// file of named opening lines (the ECO file of pgn-extract).
//   make_keyline <eco.pgn> <KEYLINE.4MD>
#include <iostream>

#include "shell/keyline_builder.h"

namespace {

// Build messages go to the terminal.
class TConsolePrompts : public tav::Prompts {
 public:
  void Message(const std::string& t) override { std::cerr << t << "\n"; }
  void Information(const std::string& t) override { std::cerr << t << "\n"; }
  void Error(const std::string& t) override { std::cerr << t << "\n"; }
  tav::Answer Question(const std::string& t, bool) override {
    std::cerr << t << " (answered no)\n";
    return tav::Answer::kNo;
  }
  tav::Answer Confirm(const std::string& t) override {
    std::cerr << t << " (cancelled)\n";
    return tav::Answer::kCancel;
  }
  void Beep() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_keyline <eco.pgn> <KEYLINE.4MD>\n";
    return 2;
  }
  TConsolePrompts prompts;
  try {
    auto s = tav::BuildKeylineEbook(argv[1], argv[2], prompts);
    std::cout << "make_keyline: " << s.Lines << " opening lines, " << s.Positions << " positions\n";
  } catch (const std::exception& e) {
    std::cerr << "make_keyline: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
