/*
 * Encodes game list records as fixed 128-byte blocks in a work file opened by the constructor,
 * with row r at byte r × 128. AddThisGame writes a record into the slot after the last one and
 * adds its result to the statistics. Record reads any one slot back with pread, so rows can be
 * fetched in any order. ClearTheGrid truncates the file and resets the count and the statistics
 * together, so the count always equals the number of whole records written.
 */
#include "games/game_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/utils.h"

namespace tav::games {
namespace {

// Field places: offset and the most bytes of text after the length byte.
struct TextField {
  std::size_t offset;
  std::size_t bytes;
};
// Each field is a length byte at its offset followed by its text, so Site takes bytes 12 to 42 and
// White starts at 43; the static_assert checks that the last field (124 + 1 + 3) ends exactly at
// byte 128.
constexpr TextField kSite{12, 30}, kWhite{43, 30}, kBlack{74, 30}, kDate{105, 10}, kResult{116, 7},
    kECO{124, 3};
static_assert(kECO.offset + 1 + kECO.bytes == kGameListRecordBytes);

// The longest start of UTF-8 text that fits in `bytes` bytes.
std::string CutToBytes(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t n = bytes;
  while (n > 0 && IsUtf8ContinuationByte(static_cast<unsigned char>(text[n]))) --n;
  return text.substr(0, n);
}

void PutText(std::uint8_t* record, TextField f, const std::string& text) {
  const std::string cut = CutToBytes(text, f.bytes);
  record[f.offset] = static_cast<std::uint8_t>(cut.size());
  std::memcpy(record + f.offset + 1, cut.data(), cut.size());
}

std::string GetText(const std::uint8_t* record, TextField f) {
  // The stored length is clamped to the field size, so a damaged length byte never reads into the
  // next field.
  const std::size_t n = std::min<std::size_t>(record[f.offset], f.bytes);
  return std::string(reinterpret_cast<const char*>(record + f.offset + 1), n);
}

void PutInt(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetInt(const std::uint8_t* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{at[i]} << (8 * i);
  return value;
}

constexpr const char* kWorkFileProblem = "There was a problem with the game list file.\r";

}  // namespace

std::array<std::uint8_t, kGameListRecordBytes> TGameListRecord::ToBytes() const {
  std::array<std::uint8_t, kGameListRecordBytes> r{};
  // The number goes through its 32-bit unsigned form, so a negative file number fills exactly 4
  // bytes; FromBytes casts it back to signed.
  PutInt(r.data(), static_cast<std::uint32_t>(GameFileNumber), 4);
  PutInt(r.data() + 4, static_cast<std::uint64_t>(RecordNumber), 8);
  PutText(r.data(), kSite, Site);
  PutText(r.data(), kWhite, WhitePlayerName);
  PutText(r.data(), kBlack, BlackPlayerName);
  PutText(r.data(), kDate, Date);
  PutText(r.data(), kResult, Result);
  PutText(r.data(), kECO, ECOCode);
  return r;
}

TGameListRecord TGameListRecord::FromBytes(const std::uint8_t* r) {
  TGameListRecord record;
  record.GameFileNumber = static_cast<std::int32_t>(GetInt(r, 4));
  record.RecordNumber = static_cast<std::int64_t>(GetInt(r + 4, 8));
  record.Site = GetText(r, kSite);
  record.WhitePlayerName = GetText(r, kWhite);
  record.BlackPlayerName = GetText(r, kBlack);
  record.Date = GetText(r, kDate);
  record.Result = GetText(r, kResult);
  record.ECOCode = GetText(r, kECO);
  return record;
}

void TGameStatistics::Count(const std::string& result) {
  if (result == "1-0") {
    ++WhiteWins;
  } else if (result == "0-1") {
    ++BlackWins;
  } else if (result == "1/2-1/2") {
    ++Draws;
  } else if (result == "*") {
    ++Unknowns;
  }
}

std::string TGameStatistics::Line() const {
  std::string line = ThousandsSeparated(WhiteWins) + "-" + ThousandsSeparated(Draws) + "-" +
                     ThousandsSeparated(BlackWins);
  if (Unknowns > 0) line += "-" + ThousandsSeparated(Unknowns);
  return line;
}

TGameList::TGameList(const std::filesystem::path& folder) : fPath(folder / kGameListWorkFileName) {
  // O_TRUNC empties a list left from an earlier run, so the zero count matches the file.
  // O_NOFOLLOW refuses a symbolic link at that name, and 0600 limits a newly made file to its
  // owner.
  fFd = ::open(fPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fFd < 0) throw EFileProblem(kWorkFileProblem + fPath.string());
}

TGameList::~TGameList() {
  if (fFd >= 0) ::close(fFd);
}

void TGameList::AddThisGame(const TGameListRecord& record) {
  TAV_ASSERT(CanTakeMoreGames(), "The game list is full.", "GameList");
  const auto bytes = record.ToBytes();
  // Row n starts at n × 128; for example the fourth game (fCount 3) starts at byte 384.
  const off_t at = static_cast<off_t>(fCount) * static_cast<off_t>(kGameListRecordBytes);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pwrite may write less than asked or be interrupted. The loop resumes at the first unwritten
    // byte and treats any other error, or a zero write, as a failure.
    const ssize_t n = ::pwrite(fFd, bytes.data() + done, bytes.size() - done, at + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EFileProblem(kWorkFileProblem + fPath.string());
    done += static_cast<std::size_t>(n);
  }
  // The count and statistics change only after the whole record is written, so a failed write
  // leaves the list as it was.
  ++fCount;
  fStatistics.Count(record.Result);
}

void TGameList::ClearTheGrid() {
  // Truncation comes first, so if it fails the count and statistics still match the file.
  if (::ftruncate(fFd, 0) != 0) throw EFileProblem(kWorkFileProblem + fPath.string());
  fCount = 0;
  fStatistics = TGameStatistics{};
}

TGameListRecord TGameList::Record(int row) const {
  TAV_ASSERT(row >= 0 && row < fCount, "No such row in the game list.", "GameList");
  std::array<std::uint8_t, kGameListRecordBytes> bytes{};
  const off_t at = static_cast<off_t>(row) * static_cast<off_t>(kGameListRecordBytes);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fFd, bytes.data() + done, bytes.size() - done, at + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    // A zero read means the file ended before the record did.
    if (n <= 0) throw EFileProblem(kWorkFileProblem + fPath.string());
    done += static_cast<std::size_t>(n);
  }
  return TGameListRecord::FromBytes(bytes.data());
}

}  // namespace tav::games
