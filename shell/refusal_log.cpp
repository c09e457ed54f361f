#include "shell/refusal_log.h"

namespace orvane::shell {

RefusalNote RefusalLog::note(TimePoint now) {
  RefusalNote note;
  if (last_refusal_ && now - *last_refusal_ >= limits_.period) {
    // A quiet period: what was counted is told now, and the next refusals get lines again.
    if (unreported_ > 0) note.unreported = unreported_;
    unreported_ = 0;
    lines_written_ = 0;
  }
  last_refusal_ = now;

  if (lines_written_ < limits_.lines) {
    ++lines_written_;
    // The first summary comes a period after the log fell silent.
    summarised_at_ = now;
    note.own_line = true;
    return note;
  }
  ++unreported_;
  if (now - summarised_at_ >= limits_.period) {
    note.unreported = unreported_;
    unreported_ = 0;
    summarised_at_ = now;
  }
  return note;
}

}  // namespace orvane::shell
