#pragma once

// Tells when the desktop's network comes and goes (GLib's network monitor: a network counts as
// available while a default route exists). Main thread only.

#include <functional>

namespace orvane::shell {

class NetworkWatch {
 public:
  // `changed` is called with the new state each time the monitor reports a change.
  explicit NetworkWatch(std::function<void(bool available)> changed);
  ~NetworkWatch();
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;

  bool available() const;

 private:
  void* monitor_;  // the default GNetworkMonitor, which GLib owns
  unsigned long handler_;
};

}  // namespace orvane::shell
