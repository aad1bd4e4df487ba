#pragma once
// The configuration keys: defaults, the -C listing, values set by options,
// and the configuration file.
#include <cstdint>

namespace corvane {

enum ConfigKey { kResign, kKeepHash, kHash, kEgtbHashSize, kLogFileName, kBook, kTbPath };
constexpr int kConfigKeys = 7;

int64_t ConfigValue(ConfigKey key);     // int and size keys
const char* ConfigText(ConfigKey key);  // string keys
// Converts text by the key's type and stores it, marked as set on the
// command line so the configuration file leaves it alone. Returns false (and
// changes nothing) when the text is not a valid value for the key.
bool ConfigSet(ConfigKey key, const char* text);
// A size: a decimal number with an optional K/k or M/m suffix; false when
// malformed or outside 1 byte .. the largest hash budget.
bool ParseSize(const char* text, int64_t* bytes);
// Prints the table with the current values (option -C).
void PrintConfig();
// Reads a configuration file; a missing file keeps the defaults.
void ReadConfigFile(const char* name);

}  // namespace corvane
