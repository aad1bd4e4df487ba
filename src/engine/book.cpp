#include "book.h"

#include <cstdio>

namespace corvane {

// There is no book file format yet: no book opens, no position has a book
// move, and building one is refused.

bool OpenBook(const char*) {
  return false;
}

MoveCode BookMove(Position&) {
  return 0;
}

void LearnFromResult(int) {}

int BuildBook(const char* pgnFile, int) {
  fprintf(stderr, "Cannot build a book from %s: book building is not available\n", pgnFile);
  return 1;
}

}  // namespace corvane
