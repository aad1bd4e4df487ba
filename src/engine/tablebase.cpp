#include "tablebase.h"

namespace corvane {

// No table files are read yet: initialisation finds none, so the search
// never probes and the commands report that no tables were found.

int Tablebases::Init(const char*) {
  pieces = 0;
  return pieces;
}

bool Tablebases::InitCache(int64_t bytes) {
  return bytes >= 32;
}

bool Tablebases::Probe(const Position&, int*) {
  ++probes;
  return false;
}

}  // namespace corvane
