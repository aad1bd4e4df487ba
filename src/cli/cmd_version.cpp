#include <iostream>

#include "cli/command.h"

namespace tav::cli {
namespace {

const Registrar kVersion{
    {"version", "", "prints the program version", [](const std::vector<std::string>&) {
       std::cout << "tavolin-cli 0.1.0\n";
       return 0;
     }}};

}  // namespace
}  // namespace tav::cli
