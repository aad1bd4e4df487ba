#pragma once
// An engine output whose log lines go to a file of a temporary folder only
// (UCI mode: nothing on standard output), read back by the tests.
#include "output.h"
#include "support.h"

namespace corvane::test {

struct LogCapture {
  tav::test::TempDir dir;
  Output out;
  LogCapture() {
    out.protocol = kUci;
    out.OpenLogFile((dir / "log.txt").string().c_str());
  }
  std::string Text() { return tav::test::ReadFile(dir / "log.txt"); }
};

}  // namespace corvane::test
