#include "input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output.h"

namespace corvane {

// Moves buffered bytes to the front and reads what the descriptor has
// (blocking only when asked to). Returns false when nothing could be read.
bool LineReader::Fill(bool block) {
  if (eof) return false;
  if (start > 0) {
    memmove(buffer, buffer + start, end - start);
    end -= start;
    start = 0;
  }
  if (end == int(sizeof buffer)) return false;
  if (!block) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
  }
  for (;;) {
    ssize_t n = read(fd, buffer + end, sizeof buffer - end);
    if (n > 0) {
      end += int(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    eof = true;  // end of input or a read error
    return false;
  }
}

// Drops an over-long line in the buffer. Returns true when its end was found.
bool LineReader::SkipLongLine() {
  char* nl = static_cast<char*>(memchr(buffer + start, '\n', end - start));
  if (nl) {
    start = int(nl - buffer) + 1;
    skipping = false;
    return true;
  }
  start = end;
  return false;
}

// True when a complete line is buffered (skipping over-long ones).
bool LineReader::LineBuffered() {
  for (;;) {
    if (skipping && !SkipLongLine()) return false;
    char* nl = static_cast<char*>(memchr(buffer + start, '\n', end - start));
    if (nl && nl - (buffer + start) <= kMaxLine) return true;
    if (!nl && end - start <= kMaxLine) return false;
    out.Log("Input line too long (more than %d characters), ignored\n", kMaxLine);
    int n = 0;
    while (n < 15 && start + n < end && buffer[start + n] != ' ' && buffer[start + n] != '\t')
      droppedWord[n] = buffer[start + n], ++n;
    droppedWord[n] = 0;
    droppedLine = true;
    skipping = true;
  }
}

bool LineReader::Terminal() const {
  return isatty(fd) == 1;
}

bool LineReader::Waiting() {
  if (LineBuffered()) return true;
  while (Fill(false))
    if (LineBuffered()) return true;
  return eof;
}

int LineReader::ReadLine(char* line) {
  while (!LineBuffered()) {
    if (!Fill(true)) {
      // End of input: hand out an unterminated last line, if any.
      if (skipping || start == end) {
        start = end;
        return -1;
      }
      break;
    }
  }
  char* begin = buffer + start;
  char* nl = static_cast<char*>(memchr(begin, '\n', end - start));
  int len = nl ? int(nl - begin) : end - start;
  start += nl ? len + 1 : len;
  memcpy(line, begin, len);
  while (len > 0 && (line[len - 1] == ' ' || line[len - 1] == '\t' || line[len - 1] == '\r' ||
                     line[len - 1] == '\n' || line[len - 1] == '\f' || line[len - 1] == '\v'))
    --len;
  line[len] = 0;
  return len;
}

}  // namespace corvane
