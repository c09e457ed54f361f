#pragma once

// A facility is a named bundle an application registers with the builder: what it needs at
// start-up, what it injects into pages and what it does when the loop has ended.

#include <functional>
#include <string>
#include <vector>

namespace orvane::shell {

class App;

struct Facility {
  std::string name;
  // Runs while the application is built, in registration order, before any window exists.
  std::function<void(App&)> on_start{};
  // Runs after the event loop has ended, in registration order.
  std::function<void(App&)> on_exit{};
  // Injected at document start into the top frame of every web view, before the window's own
  // initialization scripts.
  std::vector<std::string> page_scripts{};
};

}  // namespace orvane::shell
