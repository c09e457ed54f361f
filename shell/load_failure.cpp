#include "shell/load_failure.h"

#include <gio/gio.h>  // the error codes only; nothing of GIO is linked

namespace orvane::shell {

// What the engine was seen to report: a refused port gives G_IO_ERROR_CONNECTION_REFUSED, an
// unknown host a G_RESOLVER_ERROR, no route G_IO_ERROR_NETWORK_UNREACHABLE, a connection closed
// without an answer G_IO_ERROR_PARTIAL_INPUT, and an untrusted certificate G_TLS_ERROR (after
// load-failed-with-tls-errors). The domains are compared by name so that no quark is needed.
LoadFailureCause load_failure_cause(std::string_view error_domain, int code) {
  if (error_domain == "g-tls-error-quark") return LoadFailureCause::kCertificate;
  if (error_domain == "g-resolver-error-quark") return LoadFailureCause::kNetwork;
  if (error_domain != "g-io-error-quark") return LoadFailureCause::kOther;
  switch (code) {
    case G_IO_ERROR_TIMED_OUT:
    case G_IO_ERROR_HOST_NOT_FOUND:
    case G_IO_ERROR_PARTIAL_INPUT:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_CONNECTION_CLOSED:
    case G_IO_ERROR_NOT_CONNECTED:
      return LoadFailureCause::kNetwork;
    default:
      return LoadFailureCause::kOther;
  }
}

}  // namespace orvane::shell
