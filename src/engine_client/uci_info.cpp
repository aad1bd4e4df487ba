/*
 * Parses UCI info lines. The line is split into words at blanks and tabs, and the keys are then
 * read left to right. Each number key consumes at most the next word, and pv consumes every word
 * up to the next known key. Unknown keys skip ahead to the next known key, and string stops the
 * parsing.
 */
#include "engine_client/uci_info.h"

#include <array>
#include <charconv>

namespace tav {
namespace {

// The keys of an info line and the words of its score; a value is never one of them.
constexpr std::array<std::string_view, 22> kInfoKeys = {
    "depth",  "seldepth", "time",           "nodes",      "pv",       "multipv",
    "score",  "currmove", "currmovenumber", "hashfull",   "nps",      "tbhits",
    "sbhits", "cpuload",  "string",         "refutation", "currline", "wdl",
    "cp",     "mate",     "lowerbound",     "upperbound"};

bool IsKey(std::string_view word) {
  for (auto key : kInfoKeys) {
    if (word == key) return true;
  }
  return false;
}

// Returns views into line, so they stay valid only while that string lives unchanged.
std::vector<std::string_view> Words(const std::string& line) {
  std::vector<std::string_view> words;
  std::string_view rest(line);
  while (!rest.empty()) {
    size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    size_t end = rest.find_first_of(" \t");
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  return words;
}

}  // namespace

// from_chars accepts a leading minus but no plus sign or blanks, and fails on overflow; "12x"
// stops before the x, so the end check rejects it.
bool ParseUciInteger(std::string_view word, std::int64_t& value) {
  if (word.empty()) return false;
  auto result = std::from_chars(word.data(), word.data() + word.size(), value);
  return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

TUciInfo ParseUciInfo(const std::string& line) {
  TUciInfo info;
  const std::vector<std::string_view> words = Words(line);
  // Starts at one: the first word is taken to be "info" without checking it.
  size_t i = words.empty() ? 0 : 1;  // past "info"
  // Reads the value after a number key; a missing value or a following key
  // leaves the field present but not valid.
  auto number = [&](TUciNumber& field) {
    field.present = true;
    field.valid = false;
    // e.g. "depth nodes 5" leaves depth present, not valid and 0, and nodes then reads 5. A
    // non-numeric word that is not a key is consumed and leaves the field invalid.
    if (i < words.size() && !IsKey(words[i])) {
      field.valid = ParseUciInteger(words[i], field.value);
      ++i;
    }
    if (!field.valid) field.value = 0;
  };
  auto skipToKey = [&] {
    while (i < words.size() && !IsKey(words[i])) ++i;
  };
  while (i < words.size()) {
    std::string_view key = words[i++];
    if (key == "depth")
      number(info.depth);
    else if (key == "seldepth")
      number(info.selDepth);
    else if (key == "time")
      number(info.timeMs);
    else if (key == "nodes")
      number(info.nodes);
    else if (key == "nps")
      number(info.nodesPerSecond);
    else if (key == "hashfull")
      number(info.hashFull);
    else if (key == "multipv")
      number(info.multiPv);
    else if (key == "string")
      break;
    else if (key == "pv") {
      info.hasPv = true;
      while (i < words.size() && !IsKey(words[i])) info.pv.emplace_back(words[i++]);
    } else if (key == "score") {
      // Reads cp, mate and the bound words in any order; any other word ends the score, and a
      // later cp or mate overwrites an earlier one.
      while (i < words.size()) {
        if (words[i] == "cp") {
          ++i;
          number(info.cp);
        } else if (words[i] == "mate") {
          ++i;
          number(info.mate);
        } else if (words[i] == "lowerbound") {
          info.lowerBound = true;
          ++i;
        } else if (words[i] == "upperbound") {
          info.upperBound = true;
          ++i;
        } else {
          break;
        }
      }
    } else {
      skipToKey();
    }
  }
  return info;
}

}  // namespace tav
