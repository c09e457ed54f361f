#include "game_window/recovery_policy.h"

#include <algorithm>

#include "game_window/navigation_policy.h"
#include "own_scheme.h"

namespace orvane {

CrashVerdict ReloadBudget::on_crash(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= kWindow) reloads_.pop_front();
  if (static_cast<int>(reloads_.size()) < kMaxReloads) {
    reloads_.push_back(now);
    return CrashVerdict::kReload;
  }
  return CrashVerdict::kShowCrashPage;
}

std::chrono::seconds RetrySchedule::next() {
  last_ = last_ ? std::min(*last_ * 2, kLongest) : kFirst;
  return *last_;
}

std::chrono::seconds RetrySchedule::next(std::optional<std::chrono::seconds> asked) {
  if (!asked) return next();
  last_ = std::clamp(*asked, kFirst, kLongest);
  return *last_;
}

LoadFailureDecision decide_load_failure(const url::Url& failed, shell::LoadFailureCause cause,
                                        std::string_view game_host) {
  if (cause != shell::LoadFailureCause::kFailed) return LoadFailureDecision::kEngineDefault;
  return is_game_site(failed, game_host) ? LoadFailureDecision::kShowRetryPage
                                         : LoadFailureDecision::kEngineDefault;
}

std::string lost_game_page(LostGame why, std::string_view token) {
  // The page knows these two state names (dist/index.html); any other value leaves it on its
  // ordinary start.
  const std::string_view state = why == LostGame::kStopped ? "arret" : "hors-ligne";
  return std::string(kOwnOrigin) + "/?etat=" + std::string(state) + "&jeton=" + std::string(token);
}

}  // namespace orvane
