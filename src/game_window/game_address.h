#pragma once

#include <string_view>

#include "url/url.h"

namespace orvane {

// Sets the native client's marks on every top-level document. Pages may rely on this exact text.
inline constexpr std::string_view kNativeFlagScript =
    "\n"
    "    window.__ORVANE_NATIVE__ = true;\n"
    "    if (document.documentElement) {\n"
    "        document.documentElement.dataset.orvaneClient = 'native';\n"
    "    }\n";

// "https://" + host + "/launcher.php?client=native", parsed as an absolute URL.
url::Result<url::Url> game_address(std::string_view game_host);

}  // namespace orvane
