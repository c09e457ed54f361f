#pragma once

// The type of an own-origin response body.

#include <string>
#include <string_view>

namespace orvane::assets {

// From the working path and a look at the body itself: an ".svg" path is always SVG; otherwise a
// recognised signature wins over the extension, and an unknown extension is served as HTML.
std::string content_type(std::string_view working_path, std::string_view body);

}  // namespace orvane::assets
