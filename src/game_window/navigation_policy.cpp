#include "game_window/navigation_policy.h"

namespace orvane {

NavigationDecision decide_navigation(const url::Url& target, std::string_view game_host) {
  const std::string_view scheme = target.scheme();
  // Scheme and host only: port, credentials, path, query and fragment play no part. The host is
  // compared byte for byte, so a sub-domain or a trailing dot does not match.
  const auto& host = target.host();
  if (scheme == "https" && host && *host == game_host) return NavigationDecision::kAllow;
  if (target.href() == "about:blank") return NavigationDecision::kAllow;
  if (scheme == "tel" || scheme == "mailto" || scheme == "https") {
    return NavigationDecision::kOpenExternally;
  }
  return NavigationDecision::kDeny;
}

}  // namespace orvane
