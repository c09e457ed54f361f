#pragma once

// How many addresses a page may hand to the desktop (each one opens a browser tab or another
// program). A page can ask for a hand-off in many ways (links, scripts, timers, frames,
// redirects, the opener commands), as often as it likes; the desktop gets a few per real user
// action, and a few more without one (a redirect off the site after a login), refilled slowly.
// Plain data in, verdict out; the clock is the caller's. Save dialogs are rationed the same way,
// with limits of their own (shell/downloads.cpp).

#include <chrono>
#include <optional>

namespace orvane::shell {

// Whether the ask may spend a real user action's allowance: the engine reports the navigation
// as started by a user gesture, or the ask is an opener command (the link interceptor makes it
// from the click itself). The engine's flag alone opens nothing: a real action seen by the
// window must also be recent.
enum class Gesture { kClaimed, kNone };

enum class HandOffVerdict {
  kOpen,
  kDropAndReport,  // the first drop since the last hand-off that opened: worth one line
  kDrop,
};

struct HandOffLimits {
  // How long after a real user action (a button or key press in the window) it can be claimed.
  std::chrono::milliseconds action_window{2000};
  // Hand-offs one real user action allows.
  int per_action = 1;
  // Hand-offs without a user action: at most this many at once...
  int unprompted_burst = 3;
  // ...and one more each time this much time has passed, up to the burst again.
  std::chrono::milliseconds unprompted_refill{5000};
};

class HandOffBudget {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit HandOffBudget(TimePoint now, HandOffLimits limits = {});

  // A real user action on the window: a page cannot make one.
  void note_user_action(TimePoint now);

  // Spends one hand-off when there is one to spend.
  HandOffVerdict ask(TimePoint now, Gesture gesture);

 private:
  void refill(TimePoint now);

  HandOffLimits limits_;
  std::optional<TimePoint> last_action_;
  int spent_on_action_ = 0;
  int unprompted_left_;
  TimePoint refilled_at_;
  bool reported_ = false;
};

}  // namespace orvane::shell
