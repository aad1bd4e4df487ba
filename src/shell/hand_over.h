#pragma once
// What a second start of the program hands to the running one: its file
// arguments as absolute paths.
#include <filesystem>
#include <string>
#include <vector>

namespace tav {

// Arguments that together name an existing file (a path with blanks that
// was split into several arguments) go as one text; otherwise each argument
// goes as its own text, in order. No arguments give one empty text, which
// only brings the running program to the front. Relative paths are taken
// from `workingFolder`.
std::vector<std::string> HandOverTexts(const std::vector<std::string>& arguments,
                                       const std::filesystem::path& workingFolder);

}  // namespace tav
