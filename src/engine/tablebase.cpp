/*
 * Opens endgame tables found in a list of folders and answers probes from them through a block
 * cache. Init picks one file per class and side to move and sizes a shared decode buffer for
 * compressed files. Probe turns a position into a table number and an index, and ReadValue fetches
 * the value's block. The cache is a fixed set of slots on a doubly linked list, most recent at
 * fHead, plus a map from key to slot. A miss evicts fTail.
 */
#include "tablebase.h"

#include <unistd.h>

#include <new>

#include "output.h"

namespace corvane {

namespace {

constexpr int64_t kDefaultCacheBytes = 1048576;

// The table goes above bit 40 and the block into the low 40 bits, so table 3, block 5 gives 3 <<
// 40 | 5.
uint64_t SlotKey(int table, uint64_t block) {
  return uint64_t(table) << 40 | block;
}

// The folders of a list separated by "," or ";", without surrounding
// blanks.
std::vector<std::string> SplitFolders(const char* list) {
  std::vector<std::string> folders;
  std::string current;
  // Blank or empty pieces are dropped, so "a, ,b" yields two folders.
  auto flush = [&] {
    size_t first = current.find_first_not_of(" \t");
    size_t last = current.find_last_not_of(" \t");
    if (first != std::string::npos) folders.push_back(current.substr(first, last - first + 1));
    current.clear();
  };
  for (const char* s = list; *s; ++s) {
    if (*s == ',' || *s == ';')
      flush();
    else
      current += *s;
  }
  flush();
  return folders;
}

}  // namespace

Tablebases::Tablebases() = default;
Tablebases::~Tablebases() = default;

int Tablebases::Init(const char* directories, Output& out) {
  fOut = &out;
  fTables.clear();
  // Two entries per class, one per side to move, at number * 2 + side. The + 1 leaves room for
  // class number kTbClassCount.
  fTables.resize(2 * (kTbClassCount + 1));
  fSlotOf.clear();
  // The key map is cleared, so every cached slot is marked empty to keep the two consistent.
  for (Slot& s : fSlots) s.key = UINT64_MAX;
  fDecodeBuffer.clear();
  int largestClass = 0;
  uint64_t largestBlock = 0;
  for (const std::string& folder : SplitFolders(directories)) {
    for (const TbClass& c : TbClasses()) {
      for (int side = 0; side < 2; ++side) {
        std::unique_ptr<TbFile>& table = fTables[c.number * 2 + side];
        if (table) continue;  // an earlier folder has it
        // The uncompressed file is preferred. Once a file exists, the other variant in this folder
        // is not tried.
        for (bool compressed : {false, true}) {
          const std::string path = folder + "/" + TbFileName(c, side, compressed);
          if (access(path.c_str(), F_OK) != 0) continue;
          auto file = std::make_unique<TbFile>();
          std::string error = file->Open(path, c, side, compressed);
          if (!error.empty()) {
            // A damaged table is left out; another folder may have it.
            out.Log("%s", error.c_str());
            break;
          }
          if (compressed && file->largestBlock() > largestBlock)
            largestBlock = file->largestBlock();
          table = std::move(file);
          if (c.number > largestClass) largestClass = c.number;
          break;
        }
      }
    }
  }
  if (largestBlock > 0) {
    try {
      fDecodeBuffer.resize(largestBlock);
    } catch (const std::bad_alloc&) {
      out.Log("*** Cannot allocate decode block: error code %d\n", 1);
      // Compressed blocks cannot be decoded without the buffer, so only those tables are dropped.
      for (auto& table : fTables)
        if (table && table->compressed()) table.reset();
    }
  }
  pieces = largestClass > kTbLastFourPiece    ? 5
           : largestClass > kTbLastThreePiece ? 4
           : largestClass > 0                 ? 3
                                              : 0;
  return pieces;
}

bool Tablebases::InitCache(int64_t bytes) {
  if (bytes < 32) return false;
  // Bytes below one slot still give a single slot.
  const int64_t count = bytes / kTbCacheSlotBytes > 0 ? bytes / kTbCacheSlotBytes : 1;
  std::vector<Slot> slots;
  try {
    // Slots are built in a local vector, so a failed allocation leaves the current cache
    // untouched.
    slots.resize(size_t(count));
    for (Slot& s : slots) s.data.reset(new uint8_t[kTbBlockSize]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  fSlots = std::move(slots);
  fSlotOf.clear();
  // All slots free, chained from the head.
  for (int i = 0; i < int(fSlots.size()); ++i) {
    fSlots[i].prev = i - 1;
    fSlots[i].next = i + 1 < int(fSlots.size()) ? i + 1 : -1;
  }
  fHead = 0;
  fTail = int(fSlots.size()) - 1;
  return true;
}

void Tablebases::Unlink(int slot) {
  Slot& s = fSlots[slot];
  (s.prev >= 0 ? fSlots[s.prev].next : fHead) = s.next;
  (s.next >= 0 ? fSlots[s.next].prev : fTail) = s.prev;
  s.prev = s.next = -1;
}

void Tablebases::PushFront(int slot) {
  Slot& s = fSlots[slot];
  s.prev = -1;
  s.next = fHead;
  if (fHead >= 0) fSlots[fHead].prev = slot;
  fHead = slot;
  if (fTail < 0) fTail = slot;
}

bool Tablebases::ReadValue(int table, uint64_t index, int16_t* value) {
  if (fSlots.empty() && !InitCache(kDefaultCacheBytes)) return false;
  // Values are two bytes, so index 1000 is byte 2000 of the table.
  const uint64_t byte = index * 2;
  const uint64_t block = byte / kTbBlockSize;
  const uint64_t key = SlotKey(table, block);
  int slot;
  auto it = fSlotOf.find(key);
  if (it != fSlotOf.end()) {
    slot = it->second;
    Unlink(slot);
  } else {
    // The least recently used slot takes the block.
    slot = fTail;
    Unlink(slot);
    if (fSlots[slot].key != UINT64_MAX) fSlotOf.erase(fSlots[slot].key);
    // The key is cleared before reading, so a failed read leaves the slot free rather than mapped
    // to stale data.
    fSlots[slot].key = UINT64_MAX;
    std::string error;
    const int length =
        fTables[table]->ReadBlock(block, fSlots[slot].data.get(), fDecodeBuffer, &error);
    if (length < 0) {
      // The slot goes back on the list so that every slot stays linked.
      PushFront(slot);
      if (fOut) fOut->Log("%s", error.c_str());
      fTables[table].reset();  // the engine goes on without this table
      return false;
    }
    fSlots[slot].key = key;
    fSlots[slot].length = length;
    fSlotOf[key] = slot;
  }
  PushFront(slot);
  const uint64_t offset = byte % kTbBlockSize;
  // Both bytes must lie within the block's filled length, which can be shorter than kTbBlockSize.
  if (offset + 1 >= uint64_t(fSlots[slot].length)) return false;
  const uint8_t* data = fSlots[slot].data.get() + offset;
  *value = int16_t(uint16_t(data[0] | data[1] << 8));
  return true;
}

bool Tablebases::Probe(const Position& p, int* score) {
  ++probes;
  // Positions with castling rights or an en passant square are not probed.
  if (pieces == 0 || Castling(p) || EnPassant(p)) return false;
  int counts[2][8] = {};
  for (int type = kPawn; type <= kQueen; ++type)
    for (int colour = 0; colour < 2; ++colour)
      counts[colour][type] = PopCount(Pieces(p, type, colour));
  bool mirrored = false;
  const TbClass* c = TbClassOf(counts, &mirrored);
  if (!c) return false;
  const int side = mirrored ? p.side ^ 1 : p.side;
  const int table = c->number * 2 + side;
  if (!fTables[table]) return false;
  int squares[kTbMaxPieces];
  Bitboard left[2][8] = {};
  for (int type = kPawn; type <= kQueen; ++type)
    for (int colour = 0; colour < 2; ++colour) left[colour][type] = Pieces(p, type, colour);
  for (int k = 0; k < c->count; ++k) {
    const int colour = c->pieces[k].colour ^ (mirrored ? 1 : 0);
    const int type = c->pieces[k].type;
    // Pieces of the same kind are taken lowest square first from a copy of their bitboard.
    const int sq = type == kKing ? p.kingSquare[colour] : PopLowest(left[colour][type]);
    // Under mirroring, ^ 56 flips the rank: 4 becomes 60.
    squares[k] = mirrored ? sq ^ 56 : sq;
  }
  int16_t v = 0;
  if (!ReadValue(table, TbIndex(*c, squares), &v) || v == kTbNotAvailable) return false;
  *score = v > 0 ? 2 * v - 32767 : (v < 0 ? 2 * v + 32767 : 0);
  ++hits;
  return true;
}

}  // namespace corvane
