#pragma once

// The file name the save dialog offers for a download. The page chooses the suggestion, so it is
// made harmless first: no directory part, no leading dot (no hidden file), no control or
// invisible formatting characters (nothing that hides the real extension), a bounded length.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Longest name offered, in bytes; file systems allow 255 and the player may still add to it.
inline constexpr std::size_t kMaxDownloadNameBytes = 200;
// Offered when nothing usable is left of the suggestion.
inline constexpr std::string_view kDefaultDownloadName = "téléchargement";

std::string safe_download_name(std::string_view suggested);

}  // namespace orvane
