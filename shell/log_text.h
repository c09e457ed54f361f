#pragma once

// The one way text from outside (a page, a frame of another origin) goes into a diagnostic line:
// escaped so that it cannot end the line, start another or drive the terminal, and cut so that it
// cannot flood standard error, which desktop sessions send to the journal.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::shell {

// At most this many characters of escaped text before the cut mark.
inline constexpr std::size_t kLogTextLimit = 200;
inline constexpr std::string_view kLogCutMark = "[...cut]";

// `text` as one line of printable characters: C0 controls, DEL, C1 controls, the Unicode line
// and paragraph separators and the backslash become visible escapes (\n, \t, \r, \\, \xNN,
// \uNNNN); bytes that are not well-formed UTF-8 become \xNN. Longer than `limit` characters
// once escaped, it is cut at a character boundary and ends with kLogCutMark.
std::string log_text(std::string_view text, std::size_t limit = kLogTextLimit);

}  // namespace orvane::shell
