#pragma once
// Endgame tablebase access as the search and the commands see it: the
// tables registered from a list of folders, a cache of their blocks, and
// the probe. The file layout is in tbfile.h, the classes and the index in
// tbindex.h; tools/tbgen writes the files.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "position.h"
#include "tbfile.h"

namespace corvane {

struct Output;

// Memory the cache counts per block: 8192 bytes of table data and the
// bookkeeping around them.
constexpr int64_t kTbCacheSlotBytes = 8260;

struct Tablebases {
  bool disabled = false;   // -x or -I: tablebases off for good
  int pieces = 0;          // pieces of the largest registered tables, 0 when none
  int64_t cacheBytes = 0;  // set by the NalimovCache option, 0 until then
  unsigned long probes = 0;
  unsigned long hits = 0;

  Tablebases();
  ~Tablebases();
  Tablebases(const Tablebases&) = delete;
  Tablebases& operator=(const Tablebases&) = delete;

  // Registers the tables found in a list of folders separated by "," or
  // ";" (for each table the first folder that has it); sets and returns the
  // largest number of pieces available (0 when none). A damaged or
  // unreadable file is reported on out and left out.
  int Init(const char* directories, Output& out);
  // Sets up the block cache; false for sizes below 32 bytes or memory that
  // cannot be had.
  bool InitCache(int64_t bytes);
  // Score of the position from the side to move's view (mate scores count
  // plies from here); false when no table answers.
  bool Probe(const Position& p, int* score);
  // Tablebases are on and tables were found.
  bool Ready() const { return !disabled && pieces > 0; }

 private:
  struct Slot {
    uint64_t key = UINT64_MAX;  // table * 2^40 + block
    int prev = -1, next = -1;   // least recently used order
    int length = 0;
    std::unique_ptr<uint8_t[]> data;
  };
  // The 16-bit value at an index of a table; false when the file failed
  // (then it is reported and unregistered).
  bool ReadValue(int table, uint64_t index, int16_t* value);
  void Unlink(int slot);
  void PushFront(int slot);

  std::vector<std::unique_ptr<TbFile>> fTables;  // by class number * 2 + side
  std::vector<Slot> fSlots;
  int fHead = -1, fTail = -1;  // most and least recently used slot
  std::unordered_map<uint64_t, int> fSlotOf;
  std::vector<uint8_t> fDecodeBuffer;
  Output* fOut = nullptr;
};

}  // namespace corvane
