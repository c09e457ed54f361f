#pragma once

// The application's own scheme and origin, where its built-in pages are served: the bridge
// judges pages by it, the assets are served on it, the recovery pages are addressed on it.

#include <string_view>

namespace orvane {

inline constexpr std::string_view kOwnScheme = "orvane";
inline constexpr std::string_view kOwnHost = "localhost";
// kOwnScheme "://" kOwnHost: the origin of the built-in pages.
inline constexpr std::string_view kOwnOrigin = "orvane://localhost";
static_assert(kOwnOrigin.substr(0, kOwnScheme.size()) == kOwnScheme &&
              kOwnOrigin.substr(kOwnScheme.size(), 3) == "://" &&
              kOwnOrigin.substr(kOwnScheme.size() + 3) == kOwnHost);

}  // namespace orvane
