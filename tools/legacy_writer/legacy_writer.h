#pragma once
// Writes older ebook file sets (".2MD" and its sibling files) in the layout
// that src/legacy reads: from a current ebook, or from records built by
// hand, which may be damaged on purpose.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/legacy_records.h"

namespace tav::legacy::writer {

// One record of a keyed file and its key.
struct TKeyedRecord {
  std::string Key;
  std::string Record;
};

// Writes a data file and its index; records are sorted by key. False with a
// reason for an empty or too long key, a key given twice, or a write error.
bool WriteKeyedFile(const std::filesystem::path& dataFile, const std::filesystem::path& indexFile,
                    std::vector<TKeyedRecord> records, std::string& error);

// A position as the older program stored it. Values are written as given,
// without checks; the count and length fields can be overridden to make
// damaged records.
struct TLegacyPosition {
  TLegacyBoard Board{};
  std::uint8_t StaticRate = 9;
  std::uint8_t BacksolvedRate = 9;
  std::uint8_t Certainty = 3;  // legacy scale: 0 sure .. 3 never rated
  std::uint16_t TotalVariations = 1;
  std::int16_t NumericAssessment = -32768;
  std::string OpeningCode;  // Windows-1252 bytes
  std::vector<TLegacyCandidate> Candidates;
  std::vector<TLegacyUnCandidate> UnCandidates;
  std::string Comment;  // RTF bytes
  std::string Script;   // Windows-1252 bytes, lines ended by CR
  std::optional<int> CandidateCountField;
  std::optional<int> CommentLengthField;
};
std::string EncodePositionRecord(const TLegacyPosition& position);

struct TLegacyName {
  TLegacyBoard Board{};
  std::string Name;  // Windows-1252 bytes, at most 200
};
std::string EncodeNameRecord(const TLegacyName& name);
// The index key of a name: its first 41 bytes.
std::string NameKey(const std::string& name);

// UTF-8 text as Windows-1252 bytes; a character the code page lacks becomes
// "?" and makes the result false.
bool Utf8ToCp1252(std::string_view utf8, std::string& bytes);

// A legacy certainty from a current one (0..3 reversed; others give 3).
int CertaintyToLegacy(int certainty);
// Comment lines as the RTF the older program wrote.
std::string CommentToRtf(const std::vector<std::string>& lines);

// The whole set: positions spread over `blocks` main blocks (1..10) in
// turn by key, names in the name block. `fileName` names the ".2MD" file.
// Existing files are never replaced.
bool WriteLegacySet(const std::filesystem::path& fileName, std::vector<TKeyedRecord> positions,
                    std::vector<TKeyedRecord> names, int blocks, std::string& error);

// Reads every position and name of a current ebook as legacy records.
// Texts the code page cannot hold are written with "?" and listed in
// warnings.
bool ReadCurrentEbook(const std::string& ebookFile, std::vector<TKeyedRecord>& positions,
                      std::vector<TKeyedRecord>& names, std::vector<std::string>& warnings,
                      std::string& error);

}  // namespace tav::legacy::writer
