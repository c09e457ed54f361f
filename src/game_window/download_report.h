#pragma once

// The diagnostic line for a refused download. Addresses come from pages, so they are quoted as
// the shell's log text: escaped and cut short, a page cannot write control sequences or
// unbounded text into the log.

#include <string>
#include <string_view>

#include "game_window/download_policy.h"

namespace orvane {

// Lines written per run; a page that keeps trying cannot flood standard error.
inline constexpr int kMaxRefusalLines = 20;

// One line, without its newline. `decision` is one of the refusals.
std::string refused_download_line(DownloadDecision decision, std::string_view address,
                                  std::string_view initiator);

}  // namespace orvane
