#pragma once
// An INI file held in memory: sections in square brackets, one "key=value"
// per line. Sections and keys keep their file order; new keys go to the end
// of their section. Lookups ignore ASCII letter case, as Windows INI files
// do. Saving is atomic: a temporary file in the same folder, flushed to disk
// and renamed over the old file, so a crash never leaves half a file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav {

class TIniFile {
 public:
  TIniFile() = default;

  // Reads a file; a missing file gives an empty INI. Throws EFileProblem
  // when the file exists but cannot be read.
  static TIniFile Load(const std::filesystem::path& path);
  static TIniFile Parse(std::string_view text);

  std::string Text() const;
  // Throws EFileProblem (with the file name and the system's reason).
  void Save(const std::filesystem::path& path) const;

  bool HasKey(std::string_view section, std::string_view key) const;
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  // A missing key, or a value that is not a number, gives the default.
  std::string ReadString(std::string_view section, std::string_view key,
                         const std::string& fallback = "") const;
  std::int64_t ReadInteger(std::string_view section, std::string_view key,
                           std::int64_t fallback = 0) const;
  bool ReadBool(std::string_view section, std::string_view key, bool fallback = false) const;

  // A line break inside a value would start a new line of the file and so
  // could forge other keys; it is written as a blank.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  void EraseSection(std::string_view section);
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

 private:
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Entries;
  };
  const TSection* FindSection(std::string_view name) const;
  TSection& SectionForWriting(std::string_view name);

  std::vector<TSection> fSections;
};

}  // namespace tav
