#pragma once

// The signals a desktop session, a terminal or a service manager ends a program with (SIGTERM at
// logout or shutdown, SIGHUP when the terminal goes, SIGINT for Ctrl+C) end the application the
// way closing its last window does: the exit notification, the web processes ended at once (a
// page in an endless loop would not notice), the loop left, the stores closed.

#include "shell/app.h"

namespace orvane::shell {

class SessionSignals {
 public:
  // Watches the signals on the main loop from now on. Main thread only.
  explicit SessionSignals(App app);
  // The signals get their default actions back.
  ~SessionSignals();
  SessionSignals(const SessionSignals&) = delete;
  SessionSignals& operator=(const SessionSignals&) = delete;

 private:
  App app_;
  unsigned sources_[3] = {0, 0, 0};
};

}  // namespace orvane::shell
