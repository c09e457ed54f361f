#include "shell/main_response.h"

#include <webkit2/webkit2.h>

#include "shell/glib_callback.h"

namespace orvane::shell {
namespace {

// No header value a server means is longer; a longer one is left out.
constexpr std::size_t kMaxHeader = 256;

std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  if (text.size() > kMaxHeader) return std::nullopt;
  return std::string(text);
}

}  // namespace

void connect_main_response(WebKitWebView* view, MainResponseHandler handler) {
  // Connected after the navigation handler, which leaves response decisions to the engine.
  connect_signal<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
      view, "decide-policy",
      [handler = std::move(handler)](WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type) -> gboolean {
        if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) {
          return FALSE;
        }
        WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response_decision);
        if (answer == nullptr) return FALSE;
        SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(answer);
        const gchar* uri = webkit_uri_response_get_uri(answer);
        MainResponse response{uri ? uri : "", webkit_uri_response_get_status_code(answer),
                              header(headers, "Retry-After"),
                              header(headers, "Content-Length") == std::optional<std::string>("0")};
        if (handler(response) == MainResponseVerdict::kShow) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
      });
}

}  // namespace orvane::shell
