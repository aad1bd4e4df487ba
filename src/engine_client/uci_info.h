#pragma once
// Reading the "info" lines of a UCI engine.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// A number field of an info line.
struct TUciNumber {
  bool present = false;  // the key was on the line
  bool valid = false;    // and a whole decimal integer followed it
  std::int64_t value = 0;
};

struct TUciInfo {
  TUciNumber depth, selDepth, timeMs, nodes, nodesPerSecond, hashFull, multiPv;
  TUciNumber cp, mate;  // the score: centipawns or moves to mate, from the side to move
  bool lowerBound = false, upperBound = false;
  bool hasPv = false;
  std::vector<std::string> pv;  // the words after "pv", up to the next key
};

// An optionally negative decimal integer filling the whole word and fitting 64 bits.
bool ParseUciInteger(std::string_view word, std::int64_t& value);

// Reads a line that begins with "info". Keys are matched as whole words, so a
// key inside "string" text or a value never counts; "string" ends the fields.
TUciInfo ParseUciInfo(const std::string& line);

}  // namespace tav
