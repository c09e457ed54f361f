#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "shell/app_core.h"

namespace orvane::shell {

// The web engine context for `data_directory`, created on first use and shared by every web view
// that uses the same directory. The directory is created with its parents when missing. Without
// a directory the engine's default locations apply.
Result<WebKitWebContext*, std::string> web_context_for(
    AppCore& core, const std::optional<std::filesystem::path>& data_directory);

}  // namespace orvane::shell
