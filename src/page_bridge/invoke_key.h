#pragma once

#include <string>

#include "base/result.h"

namespace orvane::bridge {

// 16 bytes from the kernel's random source as 20 characters of Z85. Made once per run; every
// bridge request must carry it.
Result<std::string, std::string> make_invoke_key();

}  // namespace orvane::bridge
