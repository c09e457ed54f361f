#pragma once

// Which downloads may ask the player where to save them: only those that the game's own
// top-level page asked for, from the game's own origin (HTTPS, the game host, the default port),
// judged on what the engine reports about the load that brought the file. A frame's load, a page
// elsewhere, a file from another origin or one redirected off the game's origin, and anything
// the engine cannot attribute are refused without a word to the player.

#include <string_view>

#include "shell/download.h"

namespace orvane {

enum class DownloadDecision {
  kAsk,                // open the save dialog
  kRefuseOtherPage,    // the top-level page is not of the game's own origin
  kRefuseOtherOrigin,  // started by a frame, or by a document of another origin
  kRefuseUnknown,      // the engine did not say which document started it
  kRefuseOffSite,      // the file does not come from the game's own origin
};

DownloadDecision decide_download(const shell::DownloadStart& start, std::string_view game_host);

// The end of a refusal's diagnostic line (the tests and the journal's readers know these words).
std::string_view refusal_reason(DownloadDecision decision);

}  // namespace orvane
