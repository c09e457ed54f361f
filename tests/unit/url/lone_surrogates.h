#pragma once

// Finds the rows of a conformance JSON array that hold a lone UTF-16 surrogate escape
// ("\uD800" without its pair). Such strings cannot be represented as UTF-8, so the suites skip
// those rows on purpose.

#include <cstddef>
#include <set>
#include <string>

namespace orvane::url::testing {

// Indices into the top-level array of `relative_path` (below the conformance folder). Empty when
// the file is absent or has no lone surrogates.
std::set<std::size_t> rows_with_lone_surrogates(const std::string& relative_path);

inline constexpr const char* kLoneSurrogateSkip =
    "holds a lone UTF-16 surrogate, which UTF-8 input cannot carry";

}  // namespace orvane::url::testing
