#pragma once

// The one way text goes into a page script: as a JavaScript string literal that cannot end the
// string, the script or the surrounding <script> element early, whatever the text holds.

#include <string>
#include <string_view>

namespace orvane::shell {

// A double-quoted literal that is valid JSON and valid JavaScript. Quotes, backslashes and
// control characters are escaped; so are '<' (no "</script>" or "<!--" can form), U+2028 and
// U+2029 (line terminators in older JavaScript). Ill-formed UTF-8 becomes U+FFFD.
std::string js_string_literal(std::string_view text);

}  // namespace orvane::shell
