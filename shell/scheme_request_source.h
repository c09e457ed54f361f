#pragma once

// The engine side of a SchemeRequest. Only shell sources include this header.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/glib_handle.h"
#include "shell/scheme_request.h"

namespace orvane::shell {

struct SchemeRequest::Source {
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  // Ends a request that nobody answered (see SchemeRequest).
  ~Source();

  GRef<WebKitURISchemeRequest> request;
  std::string webview_label;  // of the window whose view made the request; "" when it is gone
  bool answered = false;
};

}  // namespace orvane::shell
