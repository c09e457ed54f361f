#include "shell/network_watch.h"

#include <gio/gio.h>

#include "shell/glib_callback.h"

namespace orvane::shell {

NetworkWatch::NetworkWatch(std::function<void(bool available)> changed)
    : monitor_(g_network_monitor_get_default()),
      handler_(connect_signal<void(GNetworkMonitor*, gboolean)>(
          monitor_, "network-changed",
          [changed = std::move(changed)](GNetworkMonitor*, gboolean available) {
            changed(available != FALSE);
          })) {}

NetworkWatch::~NetworkWatch() { g_signal_handler_disconnect(monitor_, handler_); }

bool NetworkWatch::available() const {
  return g_network_monitor_get_network_available(G_NETWORK_MONITOR(monitor_)) != FALSE;
}

}  // namespace orvane::shell
