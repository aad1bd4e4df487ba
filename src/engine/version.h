#pragma once

namespace corvane {

constexpr const char* kVersion = "1.0.1";

}  // namespace corvane
