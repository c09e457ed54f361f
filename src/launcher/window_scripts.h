#pragma once

// Every script the pages of a window get, in the one order they depend on.

#include <string>
#include <vector>

#include "page_bridge/bridge.h"

namespace orvane {

// The bridge's own scripts (with this run's key and the window's label written in), the
// facilities' scripts, the page API when `global_page_api` is set, then the native client's
// marks; joined into one script that takes effect once per realm. The window injects them at
// document start into its top frame.
std::vector<std::string> window_scripts(const bridge::Bridge& bridge, const std::string& label,
                                        bool global_page_api);

}  // namespace orvane
