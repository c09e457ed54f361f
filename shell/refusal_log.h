#pragma once

// How many lines refusals of outside requests may write to standard error. Anything a page or a
// frame of another origin sends can be refused, as often as it likes; desktop sessions send
// standard error to the journal. So the first few refusals get a line each, and the rest are
// counted and written as one summary line at most once a period. A quiet period (no refusal at
// all) starts the count afresh. Plain data in, verdict out; the clock is the caller's.

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvane::shell {

struct RefusalLogLimits {
  // Refusals that get a line of their own before the log falls silent.
  int lines = 5;
  // While it is silent, one summary line at most this often; a refusal this long after the
  // previous one starts afresh.
  std::chrono::milliseconds period{60'000};
};

// What to write for one refusal: a summary of `unreported` earlier refusals (when set), then its
// own line (when `own_line`).
struct RefusalNote {
  std::optional<std::uint64_t> unreported;
  bool own_line = false;
};

class RefusalLog {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit RefusalLog(RefusalLogLimits limits = {}) : limits_(limits) {}

  RefusalNote note(TimePoint now);

 private:
  RefusalLogLimits limits_;
  std::optional<TimePoint> last_refusal_;
  int lines_written_ = 0;
  std::uint64_t unreported_ = 0;
  TimePoint summarised_at_{};
};

}  // namespace orvane::shell
