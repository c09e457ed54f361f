#pragma once

// A bridge request as the native side sees it once either transport has been decoded, and the
// answer that settles the page's promise.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "shell/headers.h"
#include "url/url.h"

namespace orvane::bridge {

// A JSON value, or raw bytes.
using Body = std::variant<nlohmann::json, std::string>;

// A command as a page names it: "plugin:<group>|<name>" for a command of a group, a bare name for
// one of the application's own.
struct Command {
  std::string text;                  // as sent: the access policy's key, quoted by refusals
  std::optional<std::string> group;  // absent for an application command
  std::string name;                  // the command within its group, or the bare name
};

struct BridgeRequest {
  Command command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  Body body;
  shell::Headers headers;
  url::Url page;
  // Set when the request was decoded only far enough to be answered with this failure text.
  std::optional<std::string> refusal;
  // The label of the web view that sent it; set once the request is admitted.
  std::string webview_label = {};
};

struct Answer {
  bool ok = true;
  // Success: JSON or raw bytes. Failure: a JSON value (always a string here).
  Body value;

  static Answer success(Body value) { return Answer{true, std::move(value)}; }
  static Answer failure(std::string message) {
    return Answer{false, nlohmann::json(std::move(message))};
  }
};

}  // namespace orvane::bridge
