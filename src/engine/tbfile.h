#pragma once
// Table files of the endgame tablebases: one file per class and side to
// move, in a plain and a compressed variant.
//
// Names: the class name followed by ".nbw" (White to move) or ".nbb"
// (Black to move); the compressed variant appends ".emd" ("kqkr.nbw.emd").
//
// Layout (integers little-endian):
//   offset size
//        0    8  magic "CRVTB\0\0\1"
//        8    4  class number (see tbindex.h)
//       12    8  class name, NUL-padded
//       20    4  side to move: 0 White, 1 Black
//       24    4  number of pieces
//       28    8  the pieces in index order, one byte each: colour * 8 +
//                type (White 0, Black 1; pawn 1 .. king 6), unused bytes 0
//       36    8  number of values: the class's indices per side to move
//       44    4  block size: 0 in the plain variant, 8192 in the compressed
//       48       plain: one signed 16-bit value per index, in index order.
//                compressed: the value array cut into blocks of 8192 bytes
//                (the last one shorter), each compressed on its own with
//                zlib; first the block offsets, one 64-bit offset from the
//                start of the file per block plus one for the end of the
//                file, then the compressed blocks.
//
// Values, for the side to move: 0 draw; 1 .. 32766 it mates in 32767 - v
// moves; -32767 .. -1 it is mated in v + 32767 moves (-32767: mated now);
// 32767 not available (an impossible placement).
#include <cstdint>
#include <string>
#include <vector>

#include "tbindex.h"

namespace corvane {

constexpr int kTbHeaderSize = 48;
constexpr int kTbBlockSize = 8192;
constexpr int16_t kTbNotAvailable = 32767;

std::string TbFileName(const TbClass& c, int side, bool compressed);

// Writes a table (values: the class's size of them) through a temporary
// file renamed into place; "" or the error.
std::string WriteTbFile(const std::string& path, const TbClass& c, int side, const int16_t* values,
                        bool compressed);

// An open table file, checked against its class.
class TbFile {
 public:
  TbFile() = default;
  ~TbFile();
  TbFile(const TbFile&) = delete;
  TbFile& operator=(const TbFile&) = delete;

  // Opens and checks the file; "" or the message that says why it cannot
  // be used ("*** ... \n").
  std::string Open(const std::string& path, const TbClass& c, int side, bool compressed);
  void Close();
  bool compressed() const { return fCompressed; }
  uint64_t blocks() const { return fBlocks; }
  // The largest compressed block (the decoding buffer's size).
  uint64_t largestBlock() const { return fLargest; }

  // Reads block n (value bytes n * 8192 onward) into out (8192 bytes),
  // decoding through scratch; returns the bytes read, or -1 with the
  // message in *error.
  int ReadBlock(uint64_t n, uint8_t* out, std::vector<uint8_t>& scratch, std::string* error) const;

 private:
  int fFd = -1;
  std::string fPath;
  bool fCompressed = false;
  uint64_t fValueBytes = 0;
  uint64_t fBlocks = 0;
  uint64_t fLargest = 0;
  std::vector<uint64_t> fOffsets;  // compressed: block offsets and the end
};

// Reads a whole table into values (the tools' use); "" or the message.
std::string ReadTbFile(const std::string& path, const TbClass& c, int side, bool compressed,
                       std::vector<int16_t>* values);

}  // namespace corvane
