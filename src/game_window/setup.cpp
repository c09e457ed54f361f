#include "game_window/setup.h"

#include "game_window/game_address.h"
#include "game_window/navigation_policy.h"
#include "launcher/build_settings.h"
#include "launcher/fatal.h"
#include "shell/opener.h"
#include "shell/webview_window.h"

namespace orvane {
namespace {

constexpr const char* kMainLabel = "main";
constexpr const char* kWindowTitle = "Orvane Curulix : Rizedadodo Française";

const char* describe(url::Error error) {
  switch (error) {
    case url::Error::kInvalidUrl: return "the address is not a valid URL";
    case url::Error::kInvalidBase: return "the base address is not a valid URL";
  }
  return "unknown URL error";
}

// Applies the navigation decision; addresses meant for the desktop go to the opener when the
// hand-off budget admits them, and the opener's failure changes nothing (the navigation is
// denied either way).
shell::NavigationHandler navigation_handler(const shell::App& app) {
  return [app](const url::Url& target, shell::Gesture gesture) {
    const NavigationDecision decision = decide_navigation(target, kGameHost);
    if (decision.open_externally) {
      auto opener = app.state<shell::OpenerState>();
      if (opener && opener->admit_hand_off(target.href(), gesture)) (void)opener->open(target.href());
    }
    return decision.allow ? shell::NavigationVerdict::kAllow : shell::NavigationVerdict::kDeny;
  };
}

}  // namespace

Result<void, std::string> set_up_main_window(shell::App& app) {
  auto address = game_address(kGameHost);
  if (!address) fatal("URL du jeu invalide", describe(address.error()));

  auto window = shell::WebviewWindowBuilder(app, kMainLabel, *address)
                    .title(kWindowTitle)
                    .inner_size(1360, 860)
                    .min_inner_size(360, 640)
                    .center()
                    .prevent_overflow(shell::Size{0, 0})
                    .initialization_script_main_frame(std::string(kNativeFlagScript))
                    .on_navigation(navigation_handler(app))
                    .build();
  if (!window) return unexpected(window.error());
  return {};
}

}  // namespace orvane
