#pragma once

// The "process" command group: "exit" ends the application with the page's code; "restart"
// starts it anew.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "page_bridge/request.h"

namespace orvane::bridge {

// The exit code of "plugin:process|exit": key "code", a JSON integer in the signed 32-bit range.
// Failures carry the text the page sees.
Result<std::int32_t, std::string> exit_code_argument(const Body& body);

// The failure text of a command argument: "invalid args `key` for command `command`: reason".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The code a restart exits the running instance with.
inline constexpr std::int32_t kRestartExitCode = 2147483647;

}  // namespace orvane::bridge
