/*
 * Reads keyed-record blocks. Open checks the data file's header, then LoadIndex validates the
 * whole index and holds it in memory as one string of concatenated keys plus a sorted vector of
 * entries pointing into it. Only after both pass is the data descriptor kept. Searches are binary
 * searches over the entries. Records are read on demand with pread at their stored offset, so
 * calls share no file position. A block is open exactly while fDataFd is non-negative.
 */
#include "legacy/keyed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tav::legacy {

namespace {

namespace fs = std::filesystem;
using namespace keyed_layout;

// The index is read whole; no sound one comes near this size.
constexpr std::uint64_t kMaxIndexSize = std::uint64_t(1) << 30;

// Decodes little-endian whatever the host's byte order.
std::uint32_t ReadU32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Reads exactly n bytes at offset; false on a short read or an error.
bool ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t n) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    // pread leaves the file offset alone. A signal interruption is retried, and end of file before
    // n bytes gives false.
    const ssize_t got = pread(fd, out + done, n - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += std::size_t(got);
  }
  return true;
}

// Closes its descriptor on scope exit unless Release handed it over, so every early return in Open
// and LoadIndex closes what was opened.
class Fd {
 public:
  explicit Fd(int fd) : fFd(fd) {}
  ~Fd() {
    if (fFd >= 0) close(fFd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fFd; }
  int Release() { return std::exchange(fFd, -1); }

 private:
  int fFd;
};

// Opens a regular file read-only and returns its size.
int OpenForReading(const fs::path& file, std::uint64_t& size, std::string& reason) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = file.filename().string() + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // Directories, devices and pipes are rejected, since their fstat size says nothing about
  // readable records.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    reason = file.filename().string() + ": not a regular file";
    return -1;
  }
  size = std::uint64_t(st.st_size);
  return fd;
}

}  // namespace

KeyedFile::~KeyedFile() {
  Close();
}

void KeyedFile::Close() {
  // Nothing was written, so a failing close loses nothing.
  if (fDataFd >= 0) close(fDataFd);
  fDataFd = -1;
  fDataSize = 0;
  fKeys.clear();
  fEntries.clear();
  fShortestKey = fLongestKey = 0;
}

bool KeyedFile::Open(const fs::path& dataFile, const fs::path& indexFile, std::string& reason) {
  // Closing first means a failed Open leaves the block closed rather than holding the previous
  // files.
  Close();
  std::uint64_t dataSize = 0;
  Fd data(OpenForReading(dataFile, dataSize, reason));
  if (data.Get() < 0) return false;
  unsigned char header[kHeaderSize];
  if (dataSize < kHeaderSize || !ReadAt(data.Get(), 0, header, kHeaderSize) ||
      std::memcmp(header, kDataMagic, sizeof kDataMagic) != 0) {
    reason = dataFile.filename().string() + ": not a data file of an older ebook";
    return false;
  }
  // LoadIndex may have filled some entries before failing, so Close clears them.
  if (!LoadIndex(indexFile, dataSize, reason)) {
    Close();
    return false;
  }
  fDataSize = dataSize;
  // Ownership is taken only after both files passed; on any earlier return, the Fd destructor
  // closes the descriptor.
  fDataFd = data.Release();
  return true;
}

bool KeyedFile::LoadIndex(const fs::path& indexFile, std::uint64_t dataSize, std::string& reason) {
  std::uint64_t size = 0;
  Fd fd(OpenForReading(indexFile, size, reason));
  if (fd.Get() < 0) return false;
  const std::string name = indexFile.filename().string();
  if (size < kHeaderSize || size > kMaxIndexSize) {
    reason = name + ": not an index file of an older ebook";
    return false;
  }
  std::string bytes(std::size_t(size), '\0');
  if (!ReadAt(fd.Get(), 0, bytes.data(), bytes.size())) {
    reason = name + ": the index cannot be read";
    return false;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (std::memcmp(p, kIndexMagic, sizeof kIndexMagic) != 0) {
    reason = name + ": not an index file of an older ebook";
    return false;
  }
  // The entry count and the longest allowed key are header fields at offsets 8 and 12.
  const std::uint32_t count = ReadU32(p + 8);
  const std::uint32_t longest = ReadU32(p + 12);
  if (longest < 1 || longest > kMaxKeyLength) {
    reason = name + ": the index has a bad key length";
    return false;
  }
  // An entry takes at least a length byte, one key byte and its reference.
  if (count > (size - kHeaderSize) / (2 + kReferenceSize)) {
    reason = name + ": the index holds fewer entries than it says";
    return false;
  }
  // The count check above bounds this reservation: each entry takes at least 6 bytes. A 100-byte
  // index has 84 entry bytes, room for 84 / 6 = 14 entries, so a header claiming 15 is rejected
  // first.
  fEntries.reserve(count);
  fKeys.reserve(std::size_t(size - kHeaderSize));
  std::size_t at = kHeaderSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (at >= size) {
      reason = name + ": the index ends early";
      return false;
    }
    const std::size_t length = p[at];
    if (length < 1 || length > longest || at + 1 + length + kReferenceSize > size) {
      reason = name + ": index entry " + std::to_string(i + 1) + " is damaged";
      return false;
    }
    const std::string_view key(bytes.data() + at + 1, length);
    const RecordReference reference = ReadU32(p + at + 1 + length);
    // The reference must lie past the data header and leave room for the 4-byte length field. The
    // record's own length is checked when it is read.
    if (reference < kHeaderSize || reference + std::uint64_t(kRecordLengthSize) > dataSize) {
      reason = name + ": index entry " + std::to_string(i + 1) + " points outside the data file";
      return false;
    }
    // Keys must be strictly ascending, which also rejects duplicates and lets Bound use binary
    // search.
    if (!fEntries.empty() && KeyOf(fEntries.back()) >= key) {
      reason = name + ": the index is not in key order at entry " + std::to_string(i + 1);
      return false;
    }
    // Entries keep an offset rather than a view, because appending to fKeys may move its buffer.
    // The offset fits 32 bits, since fKeys is smaller than the index.
    fEntries.push_back({std::uint32_t(fKeys.size()), std::uint8_t(length), reference});
    // The shortest length starts from the first entry; otherwise its zero initial value would win
    // every min.
    fShortestKey = i == 0 ? length : std::min(fShortestKey, length);
    fLongestKey = std::max(fLongestKey, length);
    fKeys.append(key);
    at += 1 + length + kReferenceSize;
  }
  // Bytes after the counted entries make the index unsound even when every entry passed.
  if (at != size) {
    reason = name + ": the index has bytes after its last entry";
    return false;
  }
  return true;
}

std::size_t KeyedFile::Bound(std::string_view key, bool after) const {
  const auto less = [&](const Entry& e, std::string_view k) {
    // Without after this is lower_bound, the first key not less than key. With after, equal keys
    // also pass, giving the first greater key. For keys "A", "AB", "B": "A" gives 0, or 1 with
    // after; "AA" gives 1 either way.
    return after ? KeyOf(e) <= k : KeyOf(e) < k;
  };
  return std::size_t(std::lower_bound(fEntries.begin(), fEntries.end(), key, less) -
                     fEntries.begin());
}

KeyedStatus KeyedFile::FindKey(std::string_view key, RecordReference& reference) const {
  if (!IsOpen()) return KeyedStatus::kFailed;
  const std::size_t i = Bound(key, false);
  // An exact match can only sit at the lower bound.
  if (i == fEntries.size() || KeyOf(fEntries[i]) != key) return KeyedStatus::kNotFound;
  reference = fEntries[i].Reference;
  return KeyedStatus::kFound;
}

KeyedStatus KeyedFile::FindKeyAfter(std::string_view key, std::string& found,
                                    RecordReference& reference) const {
  if (!IsOpen()) return KeyedStatus::kFailed;
  const std::size_t i = Bound(key, true);
  if (i == fEntries.size()) return KeyedStatus::kNotFound;
  found = KeyOf(fEntries[i]);
  reference = fEntries[i].Reference;
  return KeyedStatus::kFound;
}

KeyedStatus KeyedFile::FirstKey(std::string& found, RecordReference& reference) const {
  if (!IsOpen()) return KeyedStatus::kFailed;
  if (fEntries.empty()) return KeyedStatus::kNotFound;
  found = KeyOf(fEntries.front());
  reference = fEntries.front().Reference;
  return KeyedStatus::kFound;
}

KeyedStatus KeyedFile::ReadVariableRecord(RecordReference reference, std::string& record,
                                          std::string& reason) const {
  if (!IsOpen()) {
    reason = "the file is not open";
    return KeyedStatus::kFailed;
  }
  unsigned char lengthBytes[kRecordLengthSize];
  // The reference is checked again because callers may pass any value, not only one taken from the
  // index.
  if (reference < kHeaderSize || reference + std::uint64_t(kRecordLengthSize) > fDataSize ||
      !ReadAt(fDataFd, reference, lengthBytes, kRecordLengthSize)) {
    reason = "the record at " + std::to_string(reference) + " is outside the data file";
    return KeyedStatus::kFailed;
  }
  const std::uint64_t length = ReadU32(lengthBytes);
  const std::uint64_t start = std::uint64_t(reference) + kRecordLengthSize;
  // Comparing by subtraction means a length near 2^32 cannot overflow. The check above ensures
  // start is at most fDataSize.
  if (length > fDataSize - start) {
    reason = "the record at " + std::to_string(reference) + " runs past the end of the data file";
    return KeyedStatus::kFailed;
  }
  record.assign(std::size_t(length), '\0');
  // A zero-length record is valid and comes back empty without touching the file.
  if (length > 0 && !ReadAt(fDataFd, start, record.data(), record.size())) {
    reason = "the record at " + std::to_string(reference) + " cannot be read";
    return KeyedStatus::kFailed;
  }
  return KeyedStatus::kFound;
}

KeyedStatus KeyedFile::ReadFixedRecord(RecordReference reference, std::size_t length,
                                       std::string& record, std::string& reason) const {
  const KeyedStatus status = ReadVariableRecord(reference, record, reason);
  if (status != KeyedStatus::kFound) return status;
  // The record is read in full before its size is compared, and the reason gives both sizes.
  if (record.size() != length) {
    reason = "the record at " + std::to_string(reference) + " has " +
             std::to_string(record.size()) + " bytes instead of " + std::to_string(length);
    return KeyedStatus::kFailed;
  }
  return KeyedStatus::kFound;
}

}  // namespace tav::legacy
