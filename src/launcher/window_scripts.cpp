#include "launcher/window_scripts.h"

#include "game_window/game_address.h"
#include "page_bridge/names.h"
#include "page_bridge/page_scripts.h"
#include "page_bridge/scripts.h"

namespace orvane {

std::vector<std::string> window_scripts(const bridge::Bridge& bridge, const std::string& label,
                                        bool global_page_api) {
  // One web view per window here, both under the same label.
  std::vector<std::string> scripts = bridge.leading_scripts(label, label);
  // The facilities' scripts, each in a function of its own: the opener's, then the path,
  // event and window groups'.
  for (std::string_view script :
       {bridge::scripts::kLinkInterceptor, bridge::scripts::kPathConstants,
        bridge::scripts::kEventInternals, bridge::scripts::kDragRegion}) {
    scripts.push_back("(function () { " + std::string(script) + " })();");
  }
  if (global_page_api) {
    scripts.emplace_back(bridge::scripts::kApiCore);
    scripts.emplace_back(bridge::scripts::kApiOpener);
    scripts.emplace_back(bridge::scripts::kApiProcess);
  }
  scripts.emplace_back(kNativeFlagScript);
  return {bridge::once_per_realm(scripts, bridge::kRealmMark)};
}

}  // namespace orvane
