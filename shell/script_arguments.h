#pragma once

// The arguments of a function the shell calls in a page, as the a{sv} dictionary the engine
// takes (webkit_web_view_call_async_javascript_function). The engine only reads that dictionary:
// it neither sinks nor frees it, so a floating one handed over straight from its builder is lost
// on every call (every answer of the bridge's message route). The handle returned here owns it.

#include <string>
#include <utility>
#include <vector>

#include "shell/glib_handle.h"

namespace orvane::shell {

// Each value becomes a string; a value that is not well-formed UTF-8 has U+FFFD in place of
// each bad sequence (a GVariant string must be UTF-8).
GRef<GVariant> script_arguments(const std::vector<std::pair<std::string, std::string>>& arguments);

}  // namespace orvane::shell
