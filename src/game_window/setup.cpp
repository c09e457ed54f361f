#include "game_window/setup.h"

#include "build_settings.h"
#include "game_window/game_address.h"
#include "game_window/navigation_policy.h"
#include "shell/opener.h"
#include "shell/webview_window.h"

namespace orvane {
namespace {

constexpr const char* kMainLabel = "main";
constexpr const char* kWindowTitle = "Orvane Curulix : Rizedadodo Française";

// Applies the navigation decision; addresses meant for the desktop go to the opener, whose
// failure changes nothing (the navigation is denied either way).
shell::NavigationHandler navigation_handler(const shell::App& app) {
  return [app](const url::Url& target) {
    switch (decide_navigation(target, kGameHost)) {
      case NavigationDecision::kAllow:
        return shell::NavigationVerdict::kAllow;
      case NavigationDecision::kOpenExternally:
        if (auto opener = app.state<shell::OpenerState>()) (void)opener->open(target.href());
        return shell::NavigationVerdict::kDeny;
      case NavigationDecision::kDeny:
        break;
    }
    return shell::NavigationVerdict::kDeny;
  };
}

}  // namespace

Result<void, std::string> set_up_main_window(shell::App& app, const url::Url& game_address) {
  auto window = shell::WebviewWindowBuilder(app, kMainLabel, game_address)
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
