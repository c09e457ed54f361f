#include "shell/app.h"
#include "shell/opener.h"

namespace orvane::shell {

Facility opener_facility(bool intercept_link_clicks) {
  Facility facility;
  facility.name = "opener";
  facility.on_start = [intercept_link_clicks](App& app) {
    auto state = std::make_shared<OpenerState>();
    state->intercept_link_clicks = intercept_link_clicks;
    app.manage(std::move(state));
  };
  return facility;
}

}  // namespace orvane::shell
