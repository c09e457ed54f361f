#pragma once

// Parsing a constructor string ("https://*.example.com/:path*?q=:v#top") into the per-component
// pattern strings of a URLPatternInit. Canonicalisation happens later, when each component is
// compiled; this only finds where one component ends and the next begins.

#include <string_view>

#include "urlpattern/error.h"
#include "urlpattern/url_pattern.h"

namespace orvane::urlpattern {

Result<UrlPatternInit> parse_a_constructor_string(std::string_view input);

}  // namespace orvane::urlpattern
