#include "input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output.h"

namespace corvane {

namespace {
// Bytes read from fd 0 and not handed out yet: gBuffer[gStart, gEnd).
char gBuffer[4 * kMaxLine];
int gStart = 0;
int gEnd = 0;
bool gEof = false;
// Set while the rest of an over-long line is being skipped.
bool gSkipping = false;

// Moves buffered bytes to the front and reads what fd 0 has (blocking only
// when asked to). Returns false when nothing could be read.
bool Fill(bool block) {
  if (gEof) return false;
  if (gStart > 0) {
    memmove(gBuffer, gBuffer + gStart, gEnd - gStart);
    gEnd -= gStart;
    gStart = 0;
  }
  if (gEnd == int(sizeof gBuffer)) return false;
  if (!block) {
    pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
  }
  for (;;) {
    ssize_t n = read(0, gBuffer + gEnd, sizeof gBuffer - gEnd);
    if (n > 0) {
      gEnd += int(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    gEof = true;  // end of input or a read error
    return false;
  }
}

// Drops an over-long line in the buffer. Returns true when its end was found.
bool SkipLongLine() {
  char* nl = static_cast<char*>(memchr(gBuffer + gStart, '\n', gEnd - gStart));
  if (nl) {
    gStart = int(nl - gBuffer) + 1;
    gSkipping = false;
    return true;
  }
  gStart = gEnd;
  return false;
}

// True when a complete line is buffered (skipping over-long ones).
bool LineBuffered() {
  for (;;) {
    if (gSkipping && !SkipLongLine()) return false;
    char* nl = static_cast<char*>(memchr(gBuffer + gStart, '\n', gEnd - gStart));
    if (nl && nl - (gBuffer + gStart) <= kMaxLine) return true;
    if (!nl && gEnd - gStart <= kMaxLine) return false;
    Log("Input line too long (more than %d characters), ignored\n", kMaxLine);
    gSkipping = true;
  }
}
}  // namespace

bool InputWaiting() {
  if (LineBuffered()) return true;
  while (Fill(false))
    if (LineBuffered()) return true;
  return gEof;
}

bool InputEnded() {
  return gEof && gStart == gEnd;
}

int ReadLine(char* line) {
  while (!LineBuffered()) {
    if (!Fill(true)) {
      // End of input: hand out an unterminated last line, if any.
      if (gSkipping || gStart == gEnd) {
        gStart = gEnd;
        return -1;
      }
      break;
    }
  }
  char* begin = gBuffer + gStart;
  char* nl = static_cast<char*>(memchr(begin, '\n', gEnd - gStart));
  int len = nl ? int(nl - begin) : gEnd - gStart;
  gStart += nl ? len + 1 : len;
  memcpy(line, begin, len);
  while (len > 0 && (line[len - 1] == ' ' || line[len - 1] == '\t' || line[len - 1] == '\r' ||
                     line[len - 1] == '\n' || line[len - 1] == '\f' || line[len - 1] == '\v'))
    --len;
  line[len] = 0;
  return len;
}

}  // namespace corvane
