#pragma once

// What kind of failure the engine reports when a top-level load fails, from the GLib error it
// gives (its domain's name and its code). Plain data in, a kind out.

#include <string_view>

namespace orvane::shell {

enum class LoadFailureCause {
  kNetwork,      // the server was not reached, or went away before it answered
  kCertificate,  // the server's certificate is not trusted: never to be worked around
  kOther,        // a cancelled load, a policy decision, a scheme the engine cannot load...
};

LoadFailureCause load_failure_cause(std::string_view error_domain, int code);

}  // namespace orvane::shell
