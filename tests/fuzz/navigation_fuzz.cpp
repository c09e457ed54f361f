// Navigation decisions from raw address text: only the game host over HTTPS and about:blank are
// ever allowed, and only https, mailto and tel addresses are handed to the desktop (the enum
// cannot say "allowed and handed over" at once).

#include <cstdint>
#include <string>

#include "game_window/navigation_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  auto target = url::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!target) return 0;
  const NavigationDecision decision = decide_navigation(*target, "game.orvane.test");
  if (decision == NavigationDecision::kAllow) {
    const bool game = target->scheme() == "https" && target->host() == "game.orvane.test";
    if (!game && target->href() != "about:blank") __builtin_trap();
  }
  if (decision == NavigationDecision::kOpenExternally) {
    const auto& scheme = target->scheme();
    if (scheme != "https" && scheme != "mailto" && scheme != "tel") __builtin_trap();
  }
  return 0;
}
