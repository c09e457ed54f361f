#pragma once

#include <string_view>

namespace orvane {

// The exit status of every failure before the main window exists.
inline constexpr int kFatalStatus = 101;

// Writes "message: error" as one line on standard error and ends the process with status 101.
[[noreturn]] void fatal(std::string_view message, std::string_view error);
// Writes `line` alone.
[[noreturn]] void fatal(std::string_view line);

}  // namespace orvane
