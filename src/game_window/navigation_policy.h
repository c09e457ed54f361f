#pragma once

// Which addresses the main web view may go to. The game's HTTPS site and blank documents are
// let through; telephone links, mail links and other HTTPS sites go to the desktop instead;
// everything else is dropped.

#include <string_view>

#include "url/url.h"

namespace orvane {

enum class NavigationDecision {
  kAllow,
  kDeny,
  kOpenExternally,  // denied here; the serialised address goes to the desktop's handler
};

NavigationDecision decide_navigation(const url::Url& target, std::string_view game_host);

}  // namespace orvane
