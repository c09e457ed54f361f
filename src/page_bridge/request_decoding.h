#pragma once

// Turning what a page sent into a bridge request: the scheme route's path, headers and body, and
// the message route's JSON text. Pure functions; every failure is a text the page will see.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "page_bridge/request.h"
#include "shell/headers.h"

namespace orvane::bridge {

// Splits a command's text into its group and name. Text after a second '|' is no part of the
// name.
Command parse_command(std::string text);

// Everything but the body, which is read only once the invoke key has matched.
struct SchemeRequestHead {
  Command command;
  std::string media_type;  // essence, e.g. "application/json"
  std::string invoke_key;
  url::Url page;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
};

Result<SchemeRequestHead, std::string> decode_scheme_head(std::string_view path,
                                                          const shell::Headers& headers);

// A scheme request's body, or a whole message, may be this long and no longer. The commands a
// page may call take a few bytes of arguments; nothing reads or parses more of a page's bytes.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 20;

// What a page whose request is longer than kMaxRequestBytes is told.
std::string too_large_text();

// Page JSON may nest containers this deep, and no deeper: copying, writing out and comparing
// JSON recurse once per level, and a page can send a million levels in a few kilobytes.
inline constexpr int kMaxJsonDepth = 128;

// What a page whose JSON nests deeper than kMaxJsonDepth is told.
std::string too_deep_text();

Result<Body, std::string> decode_scheme_body(std::string_view media_type, std::string body);

// NOLINTNEXTLINE(bugprone-exception-escape): only nlohmann::json's destructor, which frees.
struct BridgeMessage {
  Command command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  nlohmann::json payload;
  shell::Headers headers;
  std::string invoke_key;
  // Set when the message nests deeper than kMaxJsonDepth: the payload was not kept, and the
  // message is answered with this text once its key has matched.
  std::optional<std::string> refusal;
};

Result<BridgeMessage, std::string> decode_message(std::string_view text);

// What a bridge message says of itself, read off its top-level members without parsing it: the
// invoke key (the raw text of the key field's string, absent when the field is missing, holds an
// escape, is not a string or appears twice), the command (raw, for a diagnostic line only) and
// the error id. `text` may be only the head of a message: the scan stops where it ends.
struct MessageHead {
  std::optional<std::string_view> invoke_key;
  std::string_view command;
  std::optional<std::uint32_t> error;
};

MessageHead scan_message_head(std::string_view text);

// How much of a message too long to copy is read to find its key and error id: the transport
// script writes them first, and the head of its messages holds them well within this bound.
inline constexpr std::size_t kMessageHeadUnits = 4096;

// A decimal unsigned 32-bit number, with an optional leading '+'.
std::optional<std::uint32_t> parse_u32(std::string_view text);

using shell::is_visible_ascii;

}  // namespace orvane::bridge
