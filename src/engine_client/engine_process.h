#pragma once
// Starting a chess engine as a child process: its standard error goes into
// its output, it runs in the folder of its executable and gets its path as
// the only argument.
#include <memory>
#include <string>

#include "engine_client/child_process.h"

namespace tav {

// Starts the executable. On failure returns nullptr and sets message to the
// text to show the user; nothing is left running and no descriptor stays open.
std::unique_ptr<TChildProcess> StartChessEngine(const std::string& engineFileName,
                                                std::string& message);

}  // namespace tav
