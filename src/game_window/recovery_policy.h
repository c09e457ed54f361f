#pragma once

// How the client gets the game back when the engine fails: a content process that ended is
// replaced by a reload of the game, but a crash loop is not chased; a load of the game that
// failed is tried again, less and less often. Plain data in, a verdict out;
// the clock is the caller's.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/load_failure.h"
#include "url/url.h"

namespace orvane {

using Clock = std::chrono::steady_clock;

enum class CrashVerdict {
  kReload,         // load the game again
  kShowCrashPage,  // too many reloads lately: tell the player and wait for the button
};

class ReloadBudget {
 public:
  static constexpr int kMaxReloads = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // The web process ended at `now` (not by the client's own doing). Past the budget the crash
  // page is shown, and shown again whenever the process ends under it: the page is the client's
  // own and static, so that is no loop, and the player always has its button.
  CrashVerdict on_crash(Clock::time_point now);

 private:
  std::deque<Clock::time_point> reloads_;
};

// The waits between tries of a game that cannot be reached: 2 s, then twice the last one, up to
// a minute. A page of the game shown starts the series again.
class RetrySchedule {
 public:
  static constexpr std::chrono::seconds kFirst{2};
  static constexpr std::chrono::seconds kLongest{60};

  std::chrono::seconds next();
  // The next wait when the server asked for one (its Retry-After): what it asked, kept between
  // the first wait and the longest, and the series goes on from there. Without a request, as
  // next().
  std::chrono::seconds next(std::optional<std::chrono::seconds> asked);
  void reset() { last_.reset(); }

 private:
  std::optional<std::chrono::seconds> last_;
};

enum class LoadFailureDecision {
  kShowRetryPage,  // the game could not be reached: the built-in page, and tries by itself
  kEngineDefault,  // anything else keeps the engine's own handling
};

// A top-level load of `failed` ended with `cause`. Every failed load of the game's own site gets
// the retry page, except an untrusted certificate (the engine's hard stop) and a load another
// took the place of (nothing to try again: the other one is under way).
LoadFailureDecision decide_load_failure(const url::Url& failed, shell::LoadFailureCause cause,
                                        std::string_view game_host);

// Why the built-in page stands in for the game; the page shows the matching text.
enum class LostGame {
  kStopped,      // the game stopped unexpectedly, too often to reload it again by itself
  kUnreachable,  // the game server could not be reached
};

// The own origin's address of the built-in page in the state for `why`. `token` is a secret of
// this one load: only the client can send the web view there (pages cannot guess the address).
std::string lost_game_page(LostGame why, std::string_view token);

}  // namespace orvane
