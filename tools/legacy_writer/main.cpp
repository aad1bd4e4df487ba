// legacy_writer <in.4MD> <out.2MD> [--blocks N]: writes a current ebook as
// an older ebook file set, to test and check conversions.
#include <iostream>
#include <string>
#include <vector>

#include "legacy_writer/legacy_writer.h"

int main(int argc, char** argv) {
  using namespace tav::legacy::writer;
  std::vector<std::string> files;
  int blocks = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A value stoi cannot read becomes 0, which the range check rejects; "--blocks" with no value
    // after it falls to the next branch.
    if (a == "--blocks" && i + 1 < argc) {
      try {
        blocks = std::stoi(argv[++i]);
      } catch (const std::exception&) {
        blocks = 0;
      }
    } else if (a.rfind("--", 0) == 0) {
      // Any other option empties the file list, so the usage message follows.
      files.clear();
      break;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2 || blocks < 1 || blocks > 10) {
    std::cerr << "usage: legacy_writer <in.4MD> <out.2MD> [--blocks N]   (N = 1..10)\n";
    return 2;
  }
  std::vector<TKeyedRecord> positions, names;
  std::vector<std::string> warnings;
  std::string error;
  if (!ReadCurrentEbook(files[0], positions, names, warnings, error) ||
      !WriteLegacySet(files[1], positions, names, blocks, error)) {
    std::cerr << "legacy_writer: " << error << "\n";
    return 1;
  }
  // Warnings are printed only once the whole set is written.
  for (const std::string& w : warnings) std::cerr << "legacy_writer: " << w << "\n";
  std::cout << positions.size() << " positions and " << names.size() << " names written in "
            << blocks << (blocks == 1 ? " block\n" : " blocks\n");
  return 0;
}
