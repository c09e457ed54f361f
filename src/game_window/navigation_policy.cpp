#include "game_window/navigation_policy.h"

#include <string>

namespace orvane {

bool is_game_site(const url::Url& address, std::string_view game_host) {
  const auto& host = address.host();
  return address.scheme() == "https" && host && *host == game_host;
}

NavigationDecision decide_navigation(const url::Url& target, std::string_view game_host) {
  const std::string_view scheme = target.scheme();
  if (is_game_site(target, game_host)) return NavigationDecision::kAllow;
  // A blob: address is of the origin of the address in its path: the game's page made it (a file
  // it generates, such as an export), and no document of another origin can make one of the
  // game's origin. Other blob: addresses, and data: ones, which are of no origin, fall through.
  if (scheme == "blob" && target.origin() == "https://" + std::string(game_host)) {
    return NavigationDecision::kAllow;
  }
  if (target.href() == "about:blank") return NavigationDecision::kAllow;
  if (scheme == "tel" || scheme == "mailto" || scheme == "https") {
    return NavigationDecision::kOpenExternally;
  }
  return NavigationDecision::kDeny;
}

}  // namespace orvane
