#pragma once

// A game server that answers but cannot serve the game yet (a proxy in front of it with the
// game behind it down, a maintenance window): the answers that mean "ask again later", and how
// long the server asks the client to wait. Plain data in, a verdict out; the clock is the
// caller's.

#include <chrono>
#include <optional>
#include <string_view>

namespace orvane {

// 502 Bad Gateway, 503 Service Unavailable and 504 Gateway Timeout: the game is to be asked for
// again. Any other status is the game's own answer.
bool is_busy_status(unsigned status);

// The wait a Retry-After header's value asks for at `now`: delay-seconds, or an HTTP-date (the
// preferred IMF-fixdate, and the obsolete RFC 850 and asctime forms that HTTP recipients must
// also read). A date in the past asks for no wait. Nothing for a value that is neither.
std::optional<std::chrono::seconds> retry_after_delay(std::string_view value,
                                                      std::chrono::system_clock::time_point now);

}  // namespace orvane
