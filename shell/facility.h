#pragma once

// A facility is a named bundle an application registers with the builder: what it needs at
// start-up and what it does when the loop has ended.

#include <functional>
#include <string>

namespace orvane::shell {

class App;

struct Facility {
  std::string name;
  // Runs while the application is built, in registration order, before any window exists.
  std::function<void(App&)> on_start{};
  // Runs after the event loop has ended, in registration order.
  std::function<void(App&)> on_exit{};
};

}  // namespace orvane::shell
