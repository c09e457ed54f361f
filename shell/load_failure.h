#pragma once

// What becomes of a top-level load that failed, from the GLib error the engine gives (its
// domain's name and its code). Plain data in, a kind out. Every failure is one to try again
// except the few named here.

#include <string_view>

namespace orvane::shell {

enum class LoadFailureCause {
  kFailed,       // the page did not load, whatever the reason: worth another try
  kCertificate,  // the server's certificate is not trusted: never to be worked around
  kReplaced,     // the client or the page put another load (or a download) in its place
};

LoadFailureCause load_failure_cause(std::string_view error_domain, int code);

}  // namespace orvane::shell
