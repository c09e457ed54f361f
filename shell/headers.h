#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::shell {

// HTTP headers in the order they came; names keep their spelling.
using Headers = std::vector<std::pair<std::string, std::string>>;

// Bytes 32 to 126 and tab only: what a header value may hold as it is.
bool is_visible_ascii(std::string_view text);

// Case-insensitive lookup of the first header called `name`.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name);

}  // namespace orvane::shell
