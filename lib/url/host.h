#pragma once

// The host parser and host serialiser. Internal to the URL library: hosts are kept serialised
// in the URL record, so parsing here returns the serialised form directly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::url::internal {

// The host parser: `input` is the raw (well-formed UTF-8) buffer of the authority. Returns the
// serialised host, or nullopt on failure.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

bool is_forbidden_host_code_point(unsigned char c);
bool is_forbidden_domain_code_point(unsigned char c);

}  // namespace orvane::url::internal
