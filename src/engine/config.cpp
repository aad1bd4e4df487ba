/*
 * Holds the engine's settings in a fixed table of named entries, each an integer, a byte size or a
 * text, with defaults set in the constructor. Set applies a command-line value and marks the
 * entry. ReadFile parses whitespace-separated name and value pairs and leaves marked entries
 * untouched, so command-line values must be set before the file is read if they are to win. Print
 * lists every entry in the file's own syntax.
 */
#include "config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output.h"
#include "tt.h"

namespace corvane {

// Value and Text index this table by the key's number, so the order here decides which setting
// each key reads; HASH defaults to 32 MiB and EGTB_HASH_SIZE to 1 MiB.
Config::Config()
    : entries{
          {"RESIGN", kInt, 700, "", false},
          {"KEEP_HASH", kInt, 1, "", false},
          {"HASH", kSize, 32 * 1048576, "", false},
          {"EGTB_HASH_SIZE", kSize, 1048576, "", false},
          {"LOGFNAME", kString, 0, "", false},
          {"BOOK", kString, 0, "corvane.bok", false},
          {"TB_PATH", kString, 0, "tb", false},
          {"REDUCTIONS", kInt, 0, "", false},
      } {}

// Truncates to kMaxText - 1 bytes so the terminating NUL always fits.
void Config::SetText(Entry& e, const char* text, size_t len) {
  if (len >= kMaxText) len = kMaxText - 1;
  memcpy(e.text, text, len);
  e.text[len] = 0;
}

namespace {
// Rejects empty text, trailing characters such as "12x", range errors and values beyond
// ±1,000,000,000.
bool ParseInt(const char* text, int64_t* value) {
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text, &end, 10);
  if (end == text || *end || errno || v < -1000000000 || v > 1000000000) return false;
  *value = v;
  return true;
}
}  // namespace

int64_t Config::Value(ConfigKey key) const {
  return entries[key].value;
}
const char* Config::Text(ConfigKey key) const {
  return entries[key].text;
}

// A size must parse through ParseHashSize and lie between 1 byte and kMaxHashBytes.
bool ParseSize(const char* text, int64_t* bytes) {
  uint64_t v = 0;
  if (!ParseHashSize(text, &v) || v < 1 || v > kMaxHashBytes) return false;
  *bytes = int64_t(v);
  return true;
}

// A rejected value leaves the entry and its mark unchanged; an accepted one marks the entry so
// ReadFile will not override it.
bool Config::Set(ConfigKey key, const char* text) {
  Entry& e = entries[key];
  int64_t v = 0;
  switch (e.type) {
    case kInt:
      if (!ParseInt(text, &v)) return false;
      e.value = v;
      break;
    case kSize:
      if (!ParseSize(text, &v)) return false;
      e.value = v;
      break;
    case kString:
      SetText(e, text, strlen(text));
      break;
  }
  e.fromCommandLine = true;
  return true;
}

void Config::Print() const {
  for (const Entry& e : entries) {
    switch (e.type) {
      case kString:
        Reply("%s \"%s\"\n", e.name, e.text);
        break;
      case kInt:
        Reply("%s %d\n", e.name, int(e.value));
        break;
      case kSize:
        // Sizes of at least 1 MiB print in whole megabytes, truncated, so 1572864 prints as 1M;
        // smaller ones print in kilobytes.
        if (e.value >= 1048576)
          Reply("%s %lldM\n", e.name, (long long)(e.value / 1048576));
        else
          Reply("%s %lldK\n", e.name, (long long)(e.value / 1024));
        break;
    }
  }
}

namespace {
// Reads one whitespace-separated word (at most size - 1 characters kept).
bool ReadWord(FILE* f, char* word, int size) {
  int c;
  do c = fgetc(f);
  while (c != EOF && (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'));
  if (c == EOF) return false;
  int n = 0;
  while (c != EOF && !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')) {
    if (n < size - 1) word[n++] = char(c);
    c = fgetc(f);
  }
  // Pushes back the delimiter so a following ReadRestOfLine still sees the rest of this line,
  // including the line feed of an empty value.
  if (c != EOF) ungetc(c, f);
  word[n] = 0;
  return true;
}

// The rest of the current line (without its line feed), at most size - 1
// characters kept.
void ReadRestOfLine(FILE* f, char* text, int size) {
  int n = 0, c;
  while ((c = fgetc(f)) != EOF && c != '\n')
    if (n < size - 1) text[n++] = char(c);
  text[n] = 0;
}
}  // namespace

bool Config::ReadFile(const char* name, Output& out, bool mustExist) {
  FILE* f = fopen(name, "r");
  if (!f) {
    if (mustExist) fprintf(stderr, "%s: %s\n", name, strerror(errno));
    return false;
  }
  out.Log("Loading configuration: %s\n", name);
  char word[kMaxText];
  char line[kMaxText];
  while (ReadWord(f, word, sizeof word)) {
    // '#' starts a comment only at the beginning of a word, and the rest of its line is dropped.
    if (word[0] == '#') {
      ReadRestOfLine(f, line, sizeof line);
      continue;
    }
    Entry* e = nullptr;
    for (Entry& c : entries)
      if (!strcmp(word, c.name)) e = &c;
    if (!e) {
      out.Log("Warning: unknown symbol: %s\n", word);
      continue;
    }
    // An entry set on the command line keeps that value; the file's value on this line is read and
    // discarded.
    if (e->fromCommandLine) {
      ReadRestOfLine(f, line, sizeof line);
      continue;
    }
    if (e->type == kString) {
      ReadRestOfLine(f, line, sizeof line);
      const char* open = strchr(line, '"');
      // A quoted value is the text between the first two quotes, or up to the line end if the
      // quote is never closed: BOOK "my.bok" gives my.bok.
      if (open) {
        const char* close = strchr(open + 1, '"');
        SetText(*e, open + 1, close ? size_t(close - open - 1) : strlen(open + 1));
      } else {
        // Without quotes the whole rest of the line, trimmed, is the value.
        const char* begin = line;
        while (*begin == ' ' || *begin == '\t') ++begin;
        size_t len = strlen(begin);
        // A trailing '\r' is trimmed too, so files with CRLF line ends give clean values.
        while (len > 0 &&
               (begin[len - 1] == ' ' || begin[len - 1] == '\t' || begin[len - 1] == '\r'))
          --len;
        SetText(*e, begin, len);
      }
    } else {
      int64_t v = 0;
      // A numeric value is the next word, which may sit on a later line.
      bool ok = ReadWord(f, word, sizeof word) &&
                (e->type == kInt ? ParseInt(word, &v) : ParseSize(word, &v));
      if (!ok) {
        out.Log("Warning: bad value for %s: %s\n", e->name, word);
        continue;
      }
      // Compares with the value held so far, which is the constructor's default unless an earlier
      // line set it.
      if (v != e->value)
        out.Log("Warning: %s changed, default=%lld, newvalue=%lld\n", e->name, (long long)e->value,
                (long long)v);
      e->value = v;
    }
  }
  fclose(f);
  return true;
}

}  // namespace corvane
