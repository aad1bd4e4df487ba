/*
 * Reads an older ebook's file set through KeyedFile blocks. OpenDatabase finds the set's files in
 * one folder, opens main blocks in letter order until one is missing, then opens the optional name
 * block; every open starts by calling CloseDatabase, which drops all blocks. Position lookups go
 * through all open main blocks and merge their sorted keys, so callers see one ascending sequence.
 * Name lookups go to the single name block. A closed block answers every search with a failure, so
 * reads return nothing until an open succeeds.
 */
#include "legacy/book3.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/errors.h"

namespace tav::legacy {

namespace {

namespace fs = std::filesystem;

// Main block k, counted from 0, uses the letter at index k.
constexpr const char* kBlockLetters = "MNOPQRSTUVWXYZ";
constexpr char kNameBlockLetter = 'J';

// Upper-cases ASCII only, so any byte outside a to z stays as it is.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return text;
}

// The files "<base>.<ext>" of the folder by upper-cased extension. Where
// two differ only in letter case, the upper-case one, else the first by
// name, is taken.
std::map<std::string, fs::path> SetFiles(const fs::path& folder, const std::string& base) {
  std::map<std::string, fs::path> files;
  std::error_code ec;
  const std::string prefix = base + ".";
  // An unreadable folder ends the loop with no files, and OpenDatabase then reports a missing main
  // file.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only names longer than "<base>." that start with it exactly count, and base is matched
    // case-sensitively. For base "Book", "Book.2md" gives extension "2md" and key "2MD", while
    // "Book." and "book.2MD" are skipped.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code typeError;
    // Directories and other non-regular entries are ignored, and a failed type check counts as not
    // regular.
    if (!it->is_regular_file(typeError)) continue;
    const std::string extension = name.substr(prefix.size());
    const std::string key = Upper(extension);
    auto found = files.find(key);
    if (found == files.end()) {
      files.emplace(key, it->path());
    } else if (extension == key || (found->second.filename().string() != prefix + key &&
                                    name < found->second.filename().string())) {
      // An extension that is already upper case always takes the slot. Otherwise the new file wins
      // only when the kept one is not the upper-case spelling and the new name sorts first. With
      // "Book.2md" and "Book.2Md", "Book.2Md" is kept, and "Book.2MD" replaces either.
      found->second = it->path();
    }
  }
  return files;
}

// The kind is 'D' for a data file or 'X' for an index file.
std::string Extension(char letter, char kind) {
  return std::string{'2', letter, kind};
}

}  // namespace

TBook3::TBook3() = default;

TBook3::~TBook3() {
  CloseDatabase();
}

void TBook3::CloseDatabase() {
  // Read-only files: closing cannot lose anything, so it reports nothing.
  fMainBlocks.clear();
  fNames.Close();
  fNameProblem.clear();
}

void TBook3::OpenDatabase(const std::string& fileName) {
  CloseDatabase();
  const fs::path chosen = fs::absolute(fs::path(fileName)).lexically_normal();
  const std::string name = chosen.filename().string();
  // Cuts at the first ".2MD" in any case, so "Old.Book.2md" gives base "Old.Book". A name without
  // it, such as "Book", is taken whole as the base, so choosing "Book" still opens "Book.2MD".
  const std::size_t cut = Upper(name).find(".2MD");
  const std::string base = cut == std::string::npos ? name : name.substr(0, cut);
  const fs::path folder = chosen.parent_path();
  const auto files = SetFiles(folder, base);
  const auto mainData = files.find("2MD");
  if (base.empty() || mainData == files.end()) {
    throw EDatabaseProblem(
        "Database file does not exist.  Folder or file name may have illegal characters.");
  }
  fFileName = mainData->second.string();
  fBaseName = (folder / base).string();
  // Stops at the first missing data file, so with M, N and P present only M and N are opened.
  for (int k = 0; k < kMaxMainBlocks; ++k) {
    const auto data = files.find(Extension(kBlockLetters[k], 'D'));
    if (data == files.end()) break;
    const auto index = files.find(Extension(kBlockLetters[k], 'X'));
    auto block = std::make_unique<KeyedFile>();
    // This reason covers a missing index; a failed Open replaces it with its own.
    std::string reason =
        "the index file " + base + "." + Extension(kBlockLetters[k], 'X') + " is missing";
    const bool opened = index != files.end() && block->Open(data->second, index->second, reason);
    // Every key of a main block must be exactly one board long. An empty block passes, since it
    // has no keys to check.
    if (opened && block->NumberOfKeys() > 0 &&
        (block->ShortestKey() != kLegacyBoardSize || block->LongestKey() != kLegacyBoardSize)) {
      reason = index->second.filename().string() + ": its keys are not boards";
    } else if (opened) {
      fMainBlocks.push_back(std::move(block));
      continue;
    }
    // A bad main block also closes the blocks already opened, so a failed open leaves nothing
    // open.
    CloseDatabase();
    throw EDatabaseProblem("There was a problem opening the main database.\r" + reason);
  }
  const auto nameData = files.find(Extension(kNameBlockLetter, 'D'));
  const auto nameIndex = files.find(Extension(kNameBlockLetter, 'X'));
  // With neither name file present the set simply has no names, and NameProblem stays empty.
  if (nameData == files.end() && nameIndex == files.end()) return;
  if (nameData == files.end() || nameIndex == files.end()) {
    fNameProblem = "the file " + base + "." +
                   Extension(kNameBlockLetter, nameData == files.end() ? 'D' : 'X') + " is missing";
  } else if (!fNames.Open(nameData->second, nameIndex->second, fNameProblem)) {
    // fNameProblem says why.
  } else if (fNames.LongestKey() > name_layout::kKeyLength) {
    // Keys longer than a name key cannot be names, so the block is closed and HasNames reports
    // false.
    fNames.Close();
    fNameProblem = nameIndex->second.filename().string() + ": its keys are longer than names";
  }
}

std::int64_t TBook3::NumberOfPositions() const {
  std::int64_t n = 0;
  // A board held by two blocks is counted twice here, though GetBoardAfter visits it once.
  for (const auto& block : fMainBlocks) n += std::int64_t(block->NumberOfKeys());
  return n;
}

bool TBook3::GetFirstBoard(TLegacyBoard& board) const {
  std::string best;
  bool any = false;
  for (const auto& block : fMainBlocks) {
    std::string key;
    RecordReference reference = 0;
    if (block->FirstKey(key, reference) != KeyedStatus::kFound) continue;
    // Keeps the smallest first key over all blocks. The method returns false when every block is
    // empty or the key cannot be made back into a board.
    if (!any || key < best) best = key;
    any = true;
  }
  return any && LegacyBoardFromKey(best, board);
}

bool TBook3::GetBoardAfter(TLegacyBoard& board) const {
  const std::string after = LegacyBoardKey(board);
  std::string best;
  bool any = false;
  for (const auto& block : fMainBlocks) {
    std::string key;
    RecordReference reference = 0;
    // Each block gives its first key strictly greater than the current one, and the smallest is
    // kept. For blocks {a, c} and {b, c}, the walk goes a, b, c, then ends, so c is visited once.
    if (block->FindKeyAfter(after, key, reference) != KeyedStatus::kFound) continue;
    if (!any || key < best) best = key;
    any = true;
  }
  return any && LegacyBoardFromKey(best, board);
}

TReadResult TBook3::FillInEverything(TPositionRecordLegacy& record,
                                     std::vector<std::string>& comment, std::string& reason) const {
  // The fields are reset before any search, so kNotFound returns an emptied record and comment.
  record.NumberOfCandidates = record.NumberOfUnCandidates = 0;
  record.TotalVariationsInTree = 0;
  record.NumericAssessment = -32768;
  record.fScriptCommands.clear();
  record.CandidatesLeftOut = record.UnCandidatesLeftOut = 0;
  comment.clear();
  const std::string key = LegacyBoardKey(record.Board);
  for (const auto& block : fMainBlocks) {
    RecordReference reference = 0;
    const KeyedStatus found = block->FindKey(key, reference);
    // The first block that has the key decides the outcome; later blocks are never consulted.
    if (found == KeyedStatus::kNotFound) continue;
    std::string bytes;
    if (found == KeyedStatus::kFailed ||
        block->ReadVariableRecord(reference, bytes, reason) != KeyedStatus::kFound) {
      return TReadResult::kDamaged;
    }
    // A record long enough to hold a board must hold the board it was found under. A shorter one
    // is left for DecodePositionRecord to judge.
    if (bytes.size() >= position_layout::kBoard + kLegacyBoardSize &&
        bytes.compare(position_layout::kBoard, kLegacyBoardSize, key) != 0) {
      reason = "the record holds another board than its key";
      return TReadResult::kDamaged;
    }
    TPositionRecordLegacy decoded;
    if (!DecodePositionRecord(bytes, decoded, comment, reason)) return TReadResult::kDamaged;
    // The record is replaced only after a full decode succeeds.
    record = std::move(decoded);
    return TReadResult::kRead;
  }
  return TReadResult::kNotFound;
}

bool TBook3::GetBoardNameAfter(std::string& name) const {
  std::string found;
  RecordReference reference = 0;
  // An empty name yields the first name, since every key has at least one byte. A name block that
  // is not open answers kFailed, which also gives false.
  if (fNames.FindKeyAfter(name, found, reference) != KeyedStatus::kFound) return false;
  name = found;
  return true;
}

TReadResult TBook3::GetBoardForThisName(const std::string& name, TLegacyBoard& board,
                                        std::string& reason) const {
  RecordReference reference = 0;
  const KeyedStatus found = fNames.FindKey(name, reference);
  if (found == KeyedStatus::kNotFound) return TReadResult::kNotFound;
  std::string bytes, stored;
  // A failed search, a record of the wrong size or one that does not decode all give kDamaged. The
  // reason is set by the step that failed.
  if (found == KeyedStatus::kFailed ||
      fNames.ReadFixedRecord(reference, name_layout::kRecordSize, bytes, reason) !=
          KeyedStatus::kFound ||
      !DecodeNameRecord(bytes, board, stored, reason)) {
    return TReadResult::kDamaged;
  }
  return TReadResult::kRead;
}

}  // namespace tav::legacy
