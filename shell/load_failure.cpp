#include "shell/load_failure.h"

#include <gio/gio.h>  // the error codes only; nothing of GIO is linked

namespace orvane::shell {
namespace {

// The engine's own codes (WebKitNetworkError, WebKitPolicyError), which this file does not
// include the engine's headers for.
constexpr int kEngineLoadCancelled = 302;        // WEBKIT_NETWORK_ERROR_CANCELLED
constexpr int kEngineInterruptedByPolicy = 102;  // WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_...

}  // namespace

// What the engine was seen to report. Not tried again:
// - an untrusted certificate: load-failed-with-tls-errors, then G_TLS_ERROR_BAD_CERTIFICATE;
// - a load that another took the place of (a new navigation of the page's or the client's, or
//   the page's window.stop()): WebKitNetworkError "Load request cancelled";
// - a load that became a download (or whose answer the client turned down):
//   WebKitPolicyError "Frame load interrupted".
// Everything else is: a name lookup that never answers ends, at the engine's timeout, as
// G_IO_ERROR_CANCELLED; a refused port as G_IO_ERROR_CONNECTION_REFUSED; an answer cut short
// (or a connection closed without one) as G_IO_ERROR_PARTIAL_INPUT; a reset during the TLS
// handshake as G_TLS_ERROR_NOT_TLS; an unknown host as a G_RESOLVER_ERROR. The domains are
// compared by name so that no quark is needed.
LoadFailureCause load_failure_cause(std::string_view error_domain, int code) {
  if (error_domain == "g-tls-error-quark" && code == G_TLS_ERROR_BAD_CERTIFICATE) {
    return LoadFailureCause::kCertificate;
  }
  if (error_domain == "WebKitNetworkError" && code == kEngineLoadCancelled) {
    return LoadFailureCause::kReplaced;
  }
  if (error_domain == "WebKitPolicyError" && code == kEngineInterruptedByPolicy) {
    return LoadFailureCause::kReplaced;
  }
  return LoadFailureCause::kFailed;
}

}  // namespace orvane::shell
