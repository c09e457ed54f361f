#pragma once

// Which addresses the main web view may go to. The game's HTTPS site, the game's own blob:
// addresses (of the game's origin: files its page generates) and blank documents are let through;
// telephone links, mail links and other HTTPS sites go to the desktop instead; everything else is
// dropped.

#include <string_view>

#include "url/url.h"

namespace orvane {

enum class NavigationDecision {
  kAllow,
  kDeny,
  kOpenExternally,  // denied here; the serialised address goes to the desktop's handler
};

// An address of the game's HTTPS site: scheme and host only (port, credentials, path, query and
// fragment play no part); the host is compared byte for byte, so a sub-domain or a trailing dot
// does not match.
bool is_game_site(const url::Url& address, std::string_view game_host);

NavigationDecision decide_navigation(const url::Url& target, std::string_view game_host);

}  // namespace orvane
