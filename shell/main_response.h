#pragma once

// The answer to a top-level load, as the engine is about to show it: its status and the few
// headers a handler may act on, so that an answer that is an error can be followed up (asked for
// again later) or put aside for a page of the application's own.

#include <functional>
#include <optional>
#include <string>

namespace orvane::shell {

struct MainResponse {
  std::string address;  // the answered address, as the engine gives it
  unsigned status = 0;
  std::optional<std::string> retry_after;  // the Retry-After header, as sent: not from the client
  bool empty = false;                      // the answer says it has no body (Content-Length: 0)
};

enum class MainResponseVerdict {
  kShow,    // the engine goes on as it would
  kIgnore,  // the answer is not shown: the handler puts something else up
};

// Called for the answer to every load of the top frame's document (the window's response
// decision, webview_window.cpp).
using MainResponseHandler = std::function<MainResponseVerdict(const MainResponse& response)>;

}  // namespace orvane::shell
