#pragma once

// "Process a URLPatternInit": fills in an init's missing components from its base URL and, when
// the init describes a URL to match rather than a pattern, canonicalises every component.

#include "urlpattern/error.h"
#include "urlpattern/url_pattern.h"

namespace orvane::urlpattern {

// What the init describes: pattern strings (kept as written) or URL components (canonicalised).
enum class InitType { kPattern, kUrl };

// With kPattern every component starts out absent; with kUrl every one starts out empty.
Result<UrlPatternInit> process_a_url_pattern_init(const UrlPatternInit& init, InitType type);

}  // namespace orvane::urlpattern
