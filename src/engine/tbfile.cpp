/*
 * Writes and reads the tablebase table files laid out in tbfile.h. WriteTbFile encodes a class's
 * values as a header followed either by raw little-endian values or by 8192-byte blocks that zlib
 * compresses one by one behind a table of offsets. It writes to a temporary file and renames it
 * into place. TbFile::Open checks an existing file against its class and keeps the descriptor and,
 * when compressed, the block offsets; ReadBlock then fetches one block per call. ReadTbFile uses
 * both to load a whole table, and every error travels as a message string where "" means success.
 */
#include "tbfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "byteorder.h"
#include "fileio.h"

namespace corvane {

namespace {

constexpr uint8_t kMagic[8] = {'C', 'R', 'V', 'T', 'B', 0, 0, 1};

struct TbHeader {
  uint32_t classNumber = 0;
  char name[8] = {};
  uint32_t side = 0;
  uint32_t pieceCount = 0;
  uint8_t pieces[8] = {};
  uint64_t values = 0;
  uint32_t blockSize = 0;
};

// path fills the first conversion of format and number an optional %d after it; formats without a
// %d leave number unused.
std::string Message(const char* format, const std::string& path, int number = 0) {
  char text[1200];
  snprintf(text, sizeof text, format, path.c_str(), number);
  return text;
}

// Rounds up: 20000 value bytes make (20000 + 8191) / 8192 = 3 blocks, the last one holding 3616
// bytes.
uint64_t BlockCount(uint64_t valueBytes) {
  return (valueBytes + kTbBlockSize - 1) / kTbBlockSize;
}

// The header a table of the class has.
TbHeader TbHeaderOf(const TbClass& c, int side, bool compressed) {
  TbHeader h;
  h.classNumber = uint32_t(c.number);
  memcpy(h.name, c.name, sizeof h.name);
  h.side = uint32_t(side);
  h.pieceCount = uint32_t(c.count);
  // One byte per piece, colour * 8 + type: a black rook (colour 1, type 4) is stored as 12; unused
  // bytes stay 0 from the initializer.
  for (int i = 0; i < c.count; ++i)
    h.pieces[i] = uint8_t(c.pieces[i].colour * 8 + c.pieces[i].type);
  h.values = c.size;
  // A block size of 0 marks the plain variant; Open checks this field apart from SameTable, which
  // ignores it.
  h.blockSize = compressed ? kTbBlockSize : 0;
  return h;
}

// b must hold kTbHeaderSize (48) bytes; the last field ends at offset 48.
void EncodeTbHeader(const TbHeader& h, uint8_t* b) {
  memcpy(b, kMagic, 8);
  PutLe32(b + 8, h.classNumber);
  memcpy(b + 12, h.name, 8);
  PutLe32(b + 20, h.side);
  PutLe32(b + 24, h.pieceCount);
  memcpy(b + 28, h.pieces, 8);
  PutLe64(b + 36, h.values);
  PutLe32(b + 44, h.blockSize);
}

// False when the magic is wrong.
bool DecodeTbHeader(const uint8_t* b, TbHeader* h) {
  // Only the magic is checked here; whether the fields match the class is left to SameTable and
  // the block size checks in Open.
  if (memcmp(b, kMagic, 8) != 0) return false;
  h->classNumber = GetLe32(b + 8);
  memcpy(h->name, b + 12, 8);
  h->side = GetLe32(b + 20);
  h->pieceCount = GetLe32(b + 24);
  memcpy(h->pieces, b + 28, 8);
  h->values = GetLe64(b + 36);
  h->blockSize = GetLe32(b + 44);
  return true;
}

// Every field but the block size agrees.
bool SameTable(const TbHeader& a, const TbHeader& b) {
  return a.classNumber == b.classNumber && !memcmp(a.name, b.name, 8) && a.side == b.side &&
         a.pieceCount == b.pieceCount && !memcmp(a.pieces, b.pieces, 8) && a.values == b.values;
}

}  // namespace

std::string TbFileName(const TbClass& c, int side, bool compressed) {
  return std::string(c.name) + (side == 0 ? ".nbw" : ".nbb") + (compressed ? ".emd" : "");
}

std::string WriteTbFile(const std::string& path, const TbClass& c, int side, const int16_t* values,
                        bool compressed) {
  // Two bytes per value, so a class of size N gives 2N value bytes, encoded as little-endian even
  // on a big-endian host.
  const uint64_t valueBytes = c.size * 2;
  std::vector<uint8_t> data(valueBytes);
  for (uint64_t i = 0; i < c.size; ++i) PutLe16(&data[i * 2], uint16_t(values[i]));

  std::vector<uint8_t> out(kTbHeaderSize);
  EncodeTbHeader(TbHeaderOf(c, side, compressed), out.data());
  if (!compressed) {
    out.insert(out.end(), data.begin(), data.end());
  } else {
    const uint64_t blocks = BlockCount(valueBytes);
    // One offset per block plus one for the end of the file: 3 blocks take 32 bytes of table.
    const uint64_t tableBytes = (blocks + 1) * 8;
    out.resize(kTbHeaderSize + tableBytes);
    // compressBound is the most zlib can produce from one full block, so one buffer serves every
    // block, the shorter last one included.
    std::vector<uint8_t> packed(compressBound(kTbBlockSize));
    for (uint64_t n = 0; n < blocks; ++n) {
      // out.size() before appending is the block's absolute file position, because out already
      // starts with the header and the reserved offset table.
      PutLe64(&out[kTbHeaderSize + n * 8], out.size());
      const uint64_t start = n * kTbBlockSize;
      const uLong length = uLong(std::min<uint64_t>(kTbBlockSize, valueBytes - start));
      uLongf packedLength = uLongf(packed.size());
      if (compress2(packed.data(), &packedLength, &data[start], length, 9) != Z_OK)
        return "cannot compress " + path;
      out.insert(out.end(), packed.begin(), packed.begin() + long(packedLength));
    }
    // The closing offset equals the total file size, which Open compares with the size on disk.
    PutLe64(&out[kTbHeaderSize + blocks * 8], out.size());
  }

  // rename replaces path in one step, so path never holds a partly written table.
  const std::string temporary = path + ".part";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return temporary + ": " + strerror(errno);
  bool ok = WriteAt(fd, out.data(), out.size(), 0);
  // errno is saved before close, which may overwrite it.
  int error = errno;
  // A failing close is reported only when the write succeeded, so the first error is the one
  // returned.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    // The temporary file is removed on every failure.
    unlink(temporary.c_str());
    return path + ": " + strerror(error);
  }
  return "";
}

TbFile::~TbFile() {
  Close();
}

void TbFile::Close() {
  if (fFd >= 0) close(fFd);
  // Marking the descriptor -1 lets Close run again, from Open or the destructor, without closing
  // twice.
  fFd = -1;
  fOffsets.clear();
}

std::string TbFile::Open(const std::string& path, const TbClass& c, int side, bool compressed) {
  // Reopening an object first drops the file it had.
  Close();
  fPath = path;
  fCompressed = compressed;
  fFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fFd < 0) return Message("*** Unable to register %s\n", path);
  std::string error;
  struct stat st;
  uint8_t bytes[kTbHeaderSize];
  TbHeader header;
  const TbHeader expected = TbHeaderOf(c, side, compressed);
  fValueBytes = c.size * 2;
  fBlocks = BlockCount(fValueBytes);
  fLargest = 0;
  // A failing fstat gives size 0, which then fails the size and end-offset checks.
  const uint64_t fileSize = fstat(fFd, &st) == 0 ? uint64_t(st.st_size) : 0;
  if (!compressed) {
    // The plain variant has a known size; anything else is damaged.
    if (fileSize != kTbHeaderSize + fValueBytes || !ReadAt(fFd, bytes, kTbHeaderSize, 0) ||
        !DecodeTbHeader(bytes, &header) || !SameTable(header, expected) || header.blockSize != 0)
      error = Message("*** %s corrupted\n", path);
  } else if (!ReadAt(fFd, bytes, kTbHeaderSize, 0)) {
    error = Message("*** Unable to read %s - read error\n", path);
  } else if (!DecodeTbHeader(bytes, &header)) {
    error = Message("*** Unable to read %s - file broken\n", path);
  } else if (header.blockSize != kTbBlockSize) {
    // Any size but 8192 is refused here, including 0, which is a plain file opened as compressed.
    error = Message("*** %s: Unsupported block size %d\n", path, int(header.blockSize));
  } else if (!SameTable(header, expected)) {
    error = Message("*** %s corrupted\n", path);
  } else {
    std::vector<uint8_t> table;
    try {
      // Both arrays grow with the class size, so an allocation failure becomes an error message
      // instead of an exception.
      fOffsets.resize(fBlocks + 1);
      table.resize((fBlocks + 1) * 8);
    } catch (const std::bad_alloc&) {
      error = Message("*** Unable to read %s - out of memory\n", path);
    }
    if (error.empty() && !ReadAt(fFd, table.data(), table.size(), kTbHeaderSize))
      error = Message("*** Unable to read %s - read error\n", path);
    if (error.empty()) {
      // Offsets must rise from the end of the table to the end of the file,
      // each block no larger than zlib can make of 8192 bytes.
      uint64_t previous = kTbHeaderSize + table.size();
      // The first block must start just after the offset table, at 48 + (blocks + 1) * 8.
      bool sound = GetLe64(table.data()) == previous;
      for (uint64_t n = 0; n <= fBlocks && sound; ++n) {
        fOffsets[n] = GetLe64(&table[n * 8]);
        if (n > 0) {
          const uint64_t length = fOffsets[n] - fOffsets[n - 1];
          // Strictly rising offsets forbid empty blocks, and the length bound keeps every block
          // within what zlib can produce from 8192 bytes.
          sound = fOffsets[n] > fOffsets[n - 1] && length <= compressBound(kTbBlockSize);
          if (length > fLargest) fLargest = length;
        }
      }
      // The last offset must equal the file size, so a truncated file or trailing bytes are both
      // refused.
      if (!sound || fOffsets[fBlocks] != fileSize)
        error = Message("*** Unable to read %s - file broken\n", path);
    }
  }
  // After a failure the file is closed, so a later ReadBlock stops at its fFd check.
  if (!error.empty()) Close();
  return error;
}

int TbFile::ReadBlock(uint64_t n, uint8_t* out, std::vector<uint8_t>& scratch,
                      std::string* error) const {
  // Both a block past the end and a closed file are reported as a failed seek.
  if (n >= fBlocks || fFd < 0) {
    *error = Message("*** Seek in %s failed\n", fPath);
    return -1;
  }
  const uint64_t start = n * kTbBlockSize;
  // Only the last block is shorter: with 20000 value bytes, block 2 starts at 16384 and holds 3616
  // bytes.
  const uint64_t length = std::min<uint64_t>(kTbBlockSize, fValueBytes - start);
  if (!fCompressed) {
    if (!ReadAt(fFd, out, length, kTbHeaderSize + start)) {
      *error = Message("*** Seek in %s failed\n", fPath);
      return -1;
    }
    return int(length);
  }
  const uint64_t packed = fOffsets[n + 1] - fOffsets[n];
  // scratch only grows, so across calls it settles at the largest packed block read.
  if (scratch.size() < packed) scratch.resize(packed);
  if (!ReadAt(fFd, scratch.data(), packed, fOffsets[n])) {
    *error = Message("*** Seek in %s failed\n", fPath);
    return -1;
  }
  uLongf unpacked = uLongf(kTbBlockSize);
  // out must have room for 8192 bytes; a block that decodes to anything but its expected length
  // counts as broken.
  if (uncompress(out, &unpacked, scratch.data(), uLong(packed)) != Z_OK || unpacked != length) {
    *error = Message("*** Unable to read %s - file broken\n", fPath);
    return -1;
  }
  return int(length);
}

std::string ReadTbFile(const std::string& path, const TbClass& c, int side, bool compressed,
                       std::vector<int16_t>* values) {
  TbFile file;
  std::string error = file.Open(path, c, side, compressed);
  if (!error.empty()) return error;
  // Every value starts at 0 before the blocks are read.
  values->assign(c.size, 0);
  std::vector<uint8_t> scratch;
  uint8_t block[kTbBlockSize];
  for (uint64_t n = 0; n < file.blocks(); ++n) {
    int length = file.ReadBlock(n, block, scratch, &error);
    if (length < 0) return error;
    // Only whole 16-bit values are taken; byte i of block n belongs to value (n * 8192 + i) / 2,
    // so byte 10 of block 1 is value 4101.
    for (int i = 0; i + 1 < length; i += 2)
      (*values)[(n * kTbBlockSize + uint64_t(i)) / 2] = int16_t(GetLe16(block + i));
  }
  return "";
}

}  // namespace corvane
