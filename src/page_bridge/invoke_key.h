#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane::bridge {

// 16 bytes from the kernel's random source as 20 characters of Z85. Made once per run; every
// bridge request must carry it.
Result<std::string, std::string> make_invoke_key();

// Whether a request's key is this run's. Takes as long for every key of the right length, so
// that a page timing its guesses learns nothing from where the first difference is.
bool key_matches(std::string_view given, std::string_view expected);

}  // namespace orvane::bridge
