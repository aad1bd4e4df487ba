#include "tablebase.h"

#include "settings.h"

namespace corvane {

// No table files are read yet: initialisation finds none, so the search
// never probes and the commands report that no tables were found.

namespace {
unsigned long gProbes = 0;
unsigned long gHits = 0;
}  // namespace

int InitTablebases(const char*) {
  return 0;
}

bool InitTablebaseCache(int64_t bytes) {
  return bytes >= 32;
}

bool ProbeTablebase(const Position&, int*) {
  ++gProbes;
  return false;
}

unsigned long TablebaseProbes() {
  return gProbes;
}
unsigned long TablebaseHits() {
  return gHits;
}

bool TablebasesReady() {
  return !gTbDisabled && gTbPieces > 0;
}

}  // namespace corvane
