#pragma once
// Whole reads and writes at an offset of an open file (the opening book and
// the tablebase files), retried when a signal interrupts them.
#include <cstddef>
#include <cstdint>

namespace corvane {

// False when the data cannot be read whole; errno tells why (EIO when the
// file ends first).
bool ReadAt(int fd, uint8_t* data, size_t length, uint64_t offset);
bool WriteAt(int fd, const uint8_t* data, size_t length, uint64_t offset);

}  // namespace corvane
