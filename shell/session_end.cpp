#include "shell/session_end.h"

#include <glib-unix.h>

#include <csignal>
#include <optional>

#include "shell/app_core.h"

namespace orvane::shell {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

gboolean on_signal(gpointer data) {
  App app = *static_cast<App*>(data);
  // As when the last window is closed: no exit code was asked for.
  app.core().raise_exit(app, std::nullopt);
  return G_SOURCE_CONTINUE;
}

}  // namespace

SessionSignals::SessionSignals(App app) : app_(std::move(app)) {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sources_[i] = g_unix_signal_add(kSignals[i], on_signal, &app_);
  }
}

SessionSignals::~SessionSignals() {
  for (const unsigned source : sources_) {
    if (source != 0) g_source_remove(source);
  }
}

}  // namespace orvane::shell
