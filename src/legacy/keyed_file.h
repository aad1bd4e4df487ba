#pragma once
// KeyedFile: the keyed-record files that older ebooks are made of, read
// only. A file block is a data file and an index file.
//
// Layout (all integers little-endian):
//
// Data file ("<base>.2MD", ".2ND", ... ".2JD")
//   0   8  magic "TAVKDAT1"
//   8   4  number of records
//   12  4  reserved, 0
//   16  ... records, each: 4 bytes length n, then n bytes
//
// Index file ("<base>.2MX", ".2NX", ... ".2JX")
//   0   8  magic "TAVKIDX1"
//   8   4  number of entries
//   12  4  longest key allowed, 1..255
//   16  ... entries in strictly ascending key order, each: 1 byte key length
//           k (1..longest), k key bytes, 4 bytes reference = offset in the
//           data file of the record's length field
//
// Keys compare as byte strings; a key that is a prefix of another is the
// smaller. Opening checks the whole index (sizes, order, every reference
// inside the data file) and keeps it in memory; every record read checks
// that the record lies inside the data file. Nothing is ever written.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tav::legacy {

namespace keyed_layout {
constexpr char kDataMagic[8] = {'T', 'A', 'V', 'K', 'D', 'A', 'T', '1'};
constexpr char kIndexMagic[8] = {'T', 'A', 'V', 'K', 'I', 'D', 'X', '1'};
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kRecordLengthSize = 4;
constexpr std::size_t kReferenceSize = 4;
constexpr std::size_t kMaxKeyLength = 255;
}  // namespace keyed_layout

// Outcome of a key search or a record read.
enum class KeyedStatus { kFound, kNotFound, kFailed };

// Where a record starts in its data file.
using RecordReference = std::uint32_t;

class KeyedFile {
 public:
  KeyedFile() = default;
  ~KeyedFile();
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;

  // Opens a block read-only. False with a one-line reason when a file is
  // missing, cannot be read or is not a valid file of this layout.
  bool Open(const std::filesystem::path& dataFile, const std::filesystem::path& indexFile,
            std::string& reason);
  void Close();
  bool IsOpen() const { return fDataFd >= 0; }
  std::size_t NumberOfKeys() const { return fEntries.size(); }
  // Lengths of the shortest and the longest key held (0 when empty).
  std::size_t ShortestKey() const { return fShortestKey; }
  std::size_t LongestKey() const { return fLongestKey; }

  // The record of exactly this key.
  KeyedStatus FindKey(std::string_view key, RecordReference& reference) const;
  // The smallest key greater than `key` (kNotFound when there is none).
  KeyedStatus FindKeyAfter(std::string_view key, std::string& found,
                           RecordReference& reference) const;
  // The smallest key of the block (kNotFound for an empty block).
  KeyedStatus FirstKey(std::string& found, RecordReference& reference) const;

  // A record of any length; kFailed (with a reason) when it does not lie
  // inside the data file or cannot be read.
  KeyedStatus ReadVariableRecord(RecordReference reference, std::string& record,
                                 std::string& reason) const;
  // A record that must be exactly `length` bytes long.
  KeyedStatus ReadFixedRecord(RecordReference reference, std::size_t length, std::string& record,
                              std::string& reason) const;

 private:
  struct Entry {
    std::uint32_t KeyOffset;  // in fKeys
    std::uint8_t KeyLength;
    RecordReference Reference;
  };
  std::string_view KeyOf(const Entry& e) const {
    return std::string_view(fKeys).substr(e.KeyOffset, e.KeyLength);
  }
  // First entry whose key is not less than (or, with after, greater than) key.
  std::size_t Bound(std::string_view key, bool after) const;
  bool LoadIndex(const std::filesystem::path& indexFile, std::uint64_t dataSize,
                 std::string& reason);

  int fDataFd = -1;
  std::uint64_t fDataSize = 0;
  std::string fKeys;
  std::vector<Entry> fEntries;
  std::size_t fShortestKey = 0;
  std::size_t fLongestKey = 0;
};

}  // namespace tav::legacy
