#pragma once

// The encoding callbacks: each canonicalises one piece of fixed text for its component by
// running it through the URL parser, the way a URL with that text would be canonicalised. They
// also canonicalise the component values of a URLPatternInit given to test() and exec().

#include <optional>
#include <string>
#include <string_view>

#include "urlpattern/error.h"

namespace orvane::urlpattern {

Result<std::string> canonicalize_a_protocol(std::string_view value);
Result<std::string> canonicalize_a_username(std::string_view value);
Result<std::string> canonicalize_a_password(std::string_view value);
Result<std::string> canonicalize_a_hostname(std::string_view value);
Result<std::string> canonicalize_an_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_a_port(std::string_view port_value,
                                        std::optional<std::string_view> protocol_value);
Result<std::string> canonicalize_a_pathname(std::string_view value);
Result<std::string> canonicalize_an_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_a_search(std::string_view value);
Result<std::string> canonicalize_a_hash(std::string_view value);

}  // namespace orvane::urlpattern
