#pragma once
// The opening book: a file of positions (by the engine's position key) with
// game statistics and a learned weight each; the book move drawn from them,
// learning from game results, and building a book from PGN.
//
// File layout, all integers little-endian:
//   header (68 bytes): version text "0.3" (32 bytes, NUL-terminated),
//     creation date text (28 bytes, NUL-terminated: "1999", or the ctime
//     text of the merge that made it), number of entries (32 bits), depth
//     in plies the book was cut at (32 bits);
//   entries (32 bytes each), sorted by key as unsigned 64-bit numbers, no
//     key twice: key (64 bits), played, White wins, Black wins, draws,
//     learn value (50000 when built; the learn factor is value * 0.00002),
//     flags (low three bits: 0 none, 1 good "!", 2 bad "?", 4 "=").
#include <cstdint>
#include <string>
#include <vector>

#include "game.h"
#include "position.h"

namespace corvane {

struct Output;

constexpr int kBookHeaderSize = 68;
constexpr int kBookEntrySize = 32;
constexpr const char* kBookVersion = "0.3";
constexpr uint32_t kNeutralLearn = 50000, kMinLearn = 12500, kMaxLearn = 200000;
constexpr uint32_t kBookFlagGood = 1, kBookFlagBad = 2, kBookFlagEqual = 4, kBookFlagMask = 7;

struct BookHeader {
  std::string version;
  std::string date;
  uint32_t entries = 0;
  uint32_t depth = 0;
};

struct BookEntry {
  uint64_t key = 0;
  uint32_t played = 0, whiteWins = 0, blackWins = 0, draws = 0;
  uint32_t learn = kNeutralLearn;
  uint32_t flags = 0;
};

// Texts longer than their fields are cut so that the NUL fits.
void EncodeBookHeader(const BookHeader& h, uint8_t* bytes);
BookHeader DecodeBookHeader(const uint8_t* bytes);
void EncodeBookEntry(const BookEntry& e, uint8_t* bytes);
BookEntry DecodeBookEntry(const uint8_t* bytes);

// The open book and its lookup cache.
struct Book {
  Book();
  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  // Opens the book file (read-write, else read-only without learning);
  // false, with the reason logged, when it cannot be used.
  bool Open(const char* name, Output& out);
  void Close();
  bool IsOpen() const { return fFd >= 0; }

  // A book move for the position (its table logged), 0 when there is none.
  MoveCode Move(Position& p, Output& out);
  // Adjusts the entries of the engine's book moves after a game that
  // ended with the record's result; engineSide is the side it played.
  void Learn(Position& p, const GameRecord& game, int engineSide, Output& out);

  // The random draw of a book move comes from this seed when it is not 0
  // (and the seed then moves on); from the clock otherwise.
  uint64_t seed = 0;

 private:
  struct CacheSlot {
    uint32_t index;
    uint64_t key;
  };
  // The entry with the key; false when there is none or the book failed.
  bool Lookup(uint64_t key, BookEntry* entry, uint32_t* index, Output& out);
  bool ReadEntries(uint32_t first, uint32_t count, std::vector<uint8_t>& bytes, Output& out);
  void Fail(const char* what, Output& out);

  int fFd = -1;
  bool fReadOnly = false;
  uint32_t fEntries = 0;
  std::vector<CacheSlot> fCache;
  uint64_t fCacheLookups = 0, fCacheHits = 0;
};

// Builds a book from a PGN file: temporary files in the book's folder,
// merged and renamed over the book when complete. Returns the exit status.
int BuildBook(const char* pgnFile, const char* bookFile, int cutDepth);

}  // namespace corvane
