#pragma once

// How many addresses a page may hand to the desktop (each one opens a browser tab or another
// program). A page can ask for a hand-off in many ways (links, scripts, timers, frames,
// redirects, the opener commands), as often as it likes; the desktop gets one per real user
// action, and one without one for each top-level load of a page of the window's own site (its
// redirect off the site after a login), never more than a few in a row. Plain data in, verdict
// out; the clock is the caller's. Save dialogs are rationed the same way, with limits of their
// own (kSaveDialogLimits).

#include <chrono>
#include <optional>

namespace orvane::shell {

// What an ask may spend.
enum class Gesture {
  // A real user action's allowance: the engine reports the navigation as started by a user
  // gesture, or the ask is an opener command (the link interceptor makes it from the click
  // itself). The claim alone opens nothing: a real action seen by the window must be recent.
  kClaimed,
  // The unprompted allowance of the current top-level load: the engine reports a redirect of a
  // top-level navigation that a page of the window's own site asked for.
  kPageRedirect,
  // Nothing: anything else a page or a frame asks for on its own.
  kNone,
};

enum class HandOffVerdict {
  kOpen,
  kDropAndReport,  // the first drop since the last hand-off that opened: worth one line
  kDrop,
};

struct HandOffLimits {
  // How long after a real user action it can be claimed.
  std::chrono::milliseconds action_window{2000};
  // Hand-offs one real user action allows.
  int per_action = 1;
  // Without a user action, only a top-level redirect may go, and only once per top-level load of
  // a page (note_page_load). When false, any ask may go unprompted.
  bool unprompted_once_per_load = true;
  // Hand-offs without a user action: at most this many in a row...
  int unprompted_burst = 3;
  // ...and one more each time this much time has passed, up to the burst again.
  std::chrono::milliseconds unprompted_refill{60000};
};

// Save dialogs: one per real action on the view, asked within ten seconds of it, and none
// without one. The window is what a game's export may take to prepare after its click (a report
// the server builds for a few seconds on a loaded machine); it gives a page nothing more than
// the one dialog its click allows, only later.
inline constexpr HandOffLimits kSaveDialogLimits{.action_window = std::chrono::seconds(10),
                                                 .unprompted_once_per_load = false,
                                                 .unprompted_burst = 0};

class HandOffBudget {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit HandOffBudget(TimePoint now, HandOffLimits limits = {});

  // A real, fresh user action on the window (a press, never a key's auto-repeat): a page cannot
  // make one. It replaces any earlier one, spent or not.
  void note_user_action(TimePoint now);

  // The window's top frame has committed a page of its own site.
  void note_page_load();

  // Spends one hand-off when there is one to spend.
  HandOffVerdict ask(TimePoint now, Gesture gesture);

 private:
  void refill(TimePoint now);
  bool may_go_unprompted(Gesture gesture) const;

  HandOffLimits limits_;
  std::optional<TimePoint> last_action_;
  int spent_on_action_ = 0;
  bool load_unspent_ = false;
  int unprompted_left_;
  TimePoint refilled_at_;
  bool reported_ = false;
};

}  // namespace orvane::shell
