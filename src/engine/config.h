#pragma once
// The configuration keys: defaults, the -C listing, values set by options,
// and the configuration file.
#include <cstddef>
#include <cstdint>

#include "output.h"

namespace corvane {

enum ConfigKey {
  kResign,
  kKeepHash,
  kHash,
  kEgtbHashSize,
  kLogFileName,
  kBook,
  kTbPath,
  kReductions,  // 1: the search reduces late quiet moves (UCI option Reductions)
};
constexpr int kConfigKeys = 8;

// The configuration keys with their defaults until options or the
// configuration file change them.
class Config {
 public:
  Config();
  int64_t Value(ConfigKey key) const;     // int and size keys
  const char* Text(ConfigKey key) const;  // string keys
  // Converts text by the key's type and stores it, marked as set on the
  // command line so the configuration file leaves it alone. Returns false
  // (and changes nothing) when the text is not a valid value for the key.
  bool Set(ConfigKey key, const char* text);
  // Prints the table with the current values (option -C).
  void Print() const;
  // Reads a configuration file; a missing file keeps the defaults and gives
  // false (reported on standard error only when it had to exist).
  bool ReadFile(const char* name, Output& out, bool mustExist);

 private:
  enum KeyType { kInt, kSize, kString };
  static constexpr int kMaxText = 1024;
  struct Entry {
    const char* name;
    KeyType type;
    int64_t value;
    char text[kMaxText];
    bool fromCommandLine;
  };
  static void SetText(Entry& e, const char* text, size_t len);
  Entry entries[kConfigKeys];
};

// A size: a decimal number with an optional K/k or M/m suffix; false when
// malformed or outside 1 byte .. the largest hash budget.
bool ParseSize(const char* text, int64_t* bytes);

}  // namespace corvane
