#pragma once

// Percent-decoding, for users of the URL library that take a path or a component apart.

#include <string>
#include <string_view>

namespace orvane::url {

// Percent-decodes a byte sequence; malformed "%" sequences are kept as they are. The result is
// bytes: repair it with utf8::make_valid before treating it as text.
std::string percent_decode(std::string_view input);

}  // namespace orvane::url
