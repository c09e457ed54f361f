#pragma once

// The page bridge: the scripts that set it up in pages, the "ipc" scheme and message handler
// that receive bridge requests, the judgement against the access policy, and the dispatch to
// the command table.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "page_bridge/access_policy.h"
#include "page_bridge/commands.h"
#include "shell/app.h"
#include "shell/refusal_log.h"

namespace orvane::bridge {

// The bridge of one run, whole from the start: this run's invoke key, the access policy and the
// command table. A request goes down once: decoded, its key checked, judged, dispatched to its
// command, answered.
class Bridge {
 public:
  Bridge(std::string invoke_key, AccessPolicy policy, CommandTable commands);

  // The two transports.
  void on_scheme_request(const shell::App& app, const shell::SchemeRequest& request) const;
  void on_message(const shell::App& app, const std::string& webview_label,
                  const shell::ScriptMessage& message) const;

  // Judges a request whose key was checked and hands it to its command; `respond` gets the answer.
  void answer(const shell::App& app, BridgeRequest request, std::string_view webview_label,
              const Responder& respond) const;

  // The scripts that open every page, with this run's key and the labels written in as literals.
  std::vector<std::string> leading_scripts(const std::string& window_label,
                                           const std::string& webview_label) const;

 private:
  // The one place the key is compared: a request without it is dropped unanswered, with a line
  // while the refusal log allows one.
  bool carries_key(std::string_view key, std::string_view command) const;

  // Answers a message-route request by calling the page's callback or error function.
  static Responder message_responder(const shell::App& app, const std::string& webview_label,
                                     std::uint32_t callback, std::uint32_t error);

  std::string invoke_key_;
  AccessPolicy policy_;
  CommandTable commands_;
  // Both transports run on the main thread only; refusals are counted there.
  mutable shell::RefusalLog refusals_;
};

// Hands `bridge` to the builder's "ipc" scheme and message handler.
void install_page_bridge(shell::AppBuilder& builder, std::shared_ptr<const Bridge> bridge);

}  // namespace orvane::bridge
