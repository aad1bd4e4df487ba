/*
 * Parses INI text into ordered sections of key/value pairs, answers typed lookups and writes the
 * text back out. Parse and SectionForWriting share one case-insensitive name match, so "[Main]"
 * and "[MAIN]" merge into one section and Text writes it once. Readers go through Value, which
 * finds the first matching section and key. Writers go through WriteString, which replaces a value
 * in place or appends the key.
 */
#include "shell/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/output_file.h"

namespace tav {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  // Only ASCII A to Z are folded, so bytes of any other letters must match exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string OneLine(std::string_view s) {
  std::string out(s);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

std::string SystemReason() {
  return std::strerror(errno);
}

}  // namespace

TIniFile TIniFile::Load(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return TIniFile();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFileProblem("Cannot read " + path.string() + ": " + SystemReason());
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw EFileProblem("Cannot read " + path.string() + ": " + SystemReason());
  return Parse(ss.str());
}

TIniFile TIniFile::Parse(std::string_view text) {
  TIniFile ini;
  // A leading UTF-8 byte-order mark is dropped, so the first line still parses as a section or a
  // key.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  TSection* current = nullptr;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line needs no newline: with no '\n' left, the whole rest is consumed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Lines ending in CR LF lose the CR, so files with Windows line ends read the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') continue;
    // A bracketed line reopens a section of the same name when one exists, so a repeated header
    // adds to that section.
    if (trimmed.front() == '[' && trimmed.back() == ']') {
      current = &ini.SectionForWriting(Trim(trimmed.substr(1, trimmed.size() - 2)));
      continue;
    }
    // The key is split off at the first '=', so a value may itself contain '=', and the value
    // keeps its blanks untrimmed. Lines before the first section, and lines without '=', are
    // dropped.
    size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    // The first of two equal keys wins, as with Windows INI files.
    bool seen = std::any_of(current->Entries.begin(), current->Entries.end(),
                            [&](const auto& e) { return SameName(e.first, key); });
    if (!seen) current->Entries.emplace_back(std::string(key), std::string(line.substr(eq + 1)));
  }
  return ini;
}

std::string TIniFile::Text() const {
  std::string out;
  for (size_t i = 0; i < fSections.size(); ++i) {
    // A blank line separates sections; a section without keys is still written as its header.
    if (i > 0) out += "\n";
    out += "[" + fSections[i].Name + "]\n";
    for (const auto& [key, value] : fSections[i].Entries) out += key + "=" + value + "\n";
  }
  return out;
}

void TIniFile::Save(const std::filesystem::path& path) const {
  // Settings files (tokens among them) are private to the user.
  TOutputFile out(path, TOutputFile::Mode::kReplace, 0600);
  out.Write(Text());
  out.Commit();
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
  for (const auto& s : fSections)
    if (SameName(s.Name, name)) return &s;
  return nullptr;
}

TIniFile::TSection& TIniFile::SectionForWriting(std::string_view name) {
  for (auto& s : fSections)
    if (SameName(s.Name, name)) return s;
  // A new section goes to the end, keeping the file order of the others.
  fSections.push_back({std::string(name), {}});
  return fSections.back();
}

bool TIniFile::HasKey(std::string_view section, std::string_view key) const {
  return Value(section, key).has_value();
}

std::optional<std::string> TIniFile::Value(std::string_view section, std::string_view key) const {
  const TSection* s = FindSection(section);
  if (!s) return std::nullopt;
  for (const auto& [k, v] : s->Entries)
    if (SameName(k, key)) return v;
  return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 const std::string& fallback) const {
  return Value(section, key).value_or(fallback);
}

std::int64_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int64_t fallback) const {
  auto v = Value(section, key);
  if (!v) return fallback;
  std::string_view t = Trim(*v);
  // A leading '+' is taken off because from_chars accepts only '-'. " +42 " reads as 42, while
  // "42x", "" or a value beyond 64 bits gives the fallback.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  std::int64_t result = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), result);
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return fallback;
  return result;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  auto v = Value(section, key);
  if (!v) return fallback;
  std::string_view t = Trim(*v);
  // Accepts "true" and "false" in any case, else a number, where any non-zero value is true. "yes"
  // is neither, so it gives the fallback.
  if (SameName(t, "true")) return true;
  if (SameName(t, "false")) return false;
  std::int64_t n = ReadInteger(section, key, fallback ? 1 : 0);
  return n != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  TSection& s = SectionForWriting(section);
  for (auto& [k, v] : s.Entries) {
    if (SameName(k, key)) {
      // An existing key keeps its first spelling and its position; only the value changes.
      v = OneLine(value);
      return;
    }
  }
  s.Entries.emplace_back(OneLine(key), OneLine(value));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Removes the section's header and all its keys; a missing section is no error.
void TIniFile::EraseSection(std::string_view section) {
  fSections.erase(std::remove_if(fSections.begin(), fSections.end(),
                                 [&](const TSection& s) { return SameName(s.Name, section); }),
                  fSections.end());
}

std::vector<std::string> TIniFile::Sections() const {
  std::vector<std::string> names;
  for (const auto& s : fSections) names.push_back(s.Name);
  return names;
}

std::vector<std::string> TIniFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const TSection* s = FindSection(section))
    for (const auto& e : s->Entries) keys.push_back(e.first);
  return keys;
}

}  // namespace tav
