/*
 * Decides each ask from two allowances: the latest user action's is tried first, then one that
 * refills with time, and only an ask that opens spends either.
 */
#include "shell/hand_off_budget.h"

namespace orvane::shell {

HandOffBudget::HandOffBudget(TimePoint now, HandOffLimits limits)
    : limits_(limits), unprompted_left_(limits.unprompted_burst), refilled_at_(now) {}

void HandOffBudget::note_user_action(TimePoint now) {
  last_action_ = now;
  spent_on_action_ = 0;
}

// A flag, not a count: several loads with nothing spent in between still earn one hand-off.
void HandOffBudget::note_page_load() { load_unspent_ = true; }

void HandOffBudget::refill(TimePoint now) {
  while (unprompted_left_ < limits_.unprompted_burst &&
         now - refilled_at_ >= limits_.unprompted_refill) {
    ++unprompted_left_;
    // Stepping by whole periods keeps the remainder: from an empty budget with 60 s periods, 150 s
    // gives two and leaves 30 s towards the third.
    refilled_at_ += limits_.unprompted_refill;
  }
  // A full budget does not save up time: the next refill is a whole period after the next spend.
  if (unprompted_left_ >= limits_.unprompted_burst) refilled_at_ = now;
}

bool HandOffBudget::may_go_unprompted(Gesture gesture) const {
  if (unprompted_left_ <= 0) return false;
  if (!limits_.unprompted_once_per_load) return true;
  return gesture == Gesture::kPageRedirect && load_unspent_;
}

HandOffVerdict HandOffBudget::ask(TimePoint now, Gesture gesture) {
  refill(now);
  const bool action_recent =
      last_action_ && now >= *last_action_ && now - *last_action_ <= limits_.action_window;
  // A claim whose action is stale or spent falls through to the unprompted check, which refuses it
  // while `unprompted_once_per_load` is set.
  if (gesture == Gesture::kClaimed && action_recent && spent_on_action_ < limits_.per_action) {
    ++spent_on_action_;
    reported_ = false;
    return HandOffVerdict::kOpen;
  }
  if (may_go_unprompted(gesture)) {
    --unprompted_left_;
    load_unspent_ = false;
    reported_ = false;
    return HandOffVerdict::kOpen;
  }
  if (reported_) return HandOffVerdict::kDrop;
  reported_ = true;
  return HandOffVerdict::kDropAndReport;
}

}  // namespace orvane::shell
