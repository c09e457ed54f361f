#include "page_bridge/request_decoding.h"

#include <algorithm>

#include "mime/mime_type.h"
#include "page_bridge/names.h"
#include "url/percent_decoding.h"
#include "utf8/utf8.h"

namespace orvane::bridge {
namespace {

using Text = Result<std::string, std::string>;

Text required_string(const shell::Headers& headers, std::string_view name) {
  auto value = shell::find_header(headers, name);
  if (!value) return unexpected("missing " + std::string(name) + " header");
  if (!is_visible_ascii(*value)) {
    return unexpected(std::string(name) + " header value must be a string");
  }
  return std::string(*value);
}

Result<std::uint32_t, std::string> required_id(const shell::Headers& headers,
                                               std::string_view name) {
  auto text = required_string(headers, name);
  if (!text) return unexpected(text.error());
  auto id = parse_u32(*text);
  if (!id) return unexpected(std::string(name) + " header value must be a numeric string");
  return *id;
}

std::string decoded_command(std::string_view path) {
  return utf8::make_valid(url::percent_decode(path.empty() ? path : path.substr(1)));
}

Result<std::uint32_t, std::string> message_id(const nlohmann::json& message, const char* key) {
  auto found = message.find(key);
  if (found == message.end()) return unexpected("missing field `" + std::string(key) + "`");
  if (!found->is_number_unsigned() || found->get<std::uint64_t>() > UINT32_MAX) {
    return unexpected("field `" + std::string(key) + "` must be an unsigned 32-bit integer");
  }
  return static_cast<std::uint32_t>(found->get<std::uint64_t>());
}

enum class Nesting { kWithinBound, kTooDeep };

// NOLINTNEXTLINE(bugprone-exception-escape): only nlohmann::json's destructor, which frees.
struct PageJson {
  nlohmann::json value;
  Nesting nesting = Nesting::kWithinBound;
};

// Parses page JSON without keeping any container nested deeper than kMaxJsonDepth. The parser
// itself keeps its nesting on the heap, and freeing a value does not recurse; everything after
// it (copies, dumps, comparisons) would, so the deep part is dropped here, while parsing.
// The deepest nesting of arrays and objects in `text`, brackets inside strings aside. A plain
// scan, much cheaper than a parse that asks about every value.
int nesting_depth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

PageJson parse_page_json(std::string_view text) {
  PageJson parsed;
  // Almost every request is shallow: it is parsed as it is.
  if (nesting_depth(text) <= kMaxJsonDepth) {
    parsed.value = nlohmann::json::parse(text);
    return parsed;
  }
  const auto keep = [&parsed](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                       event == nlohmann::json::parse_event_t::array_start;
    if (opens && depth >= kMaxJsonDepth) {
      parsed.nesting = Nesting::kTooDeep;
      return false;
    }
    return true;
  };
  parsed.value = nlohmann::json::parse(text, keep);
  return parsed;
}

// Walks JSON text one value at a time without building anything. Every step stops at the end of
// the text, which may be a head cut anywhere.
class JsonScanner {
 public:
  explicit JsonScanner(std::string_view text) : text_(text) {}

  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool take(char c) {
    skip_space();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // The raw text of a whole string, quotes included.
  std::optional<std::string_view> string() {
    skip_space();
    if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
    const std::size_t start = at_++;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\\') {
        ++at_;
      } else if (c == '"') {
        return text_.substr(start, at_ - start);
      }
    }
    return std::nullopt;
  }

  // The raw text of a whole value of any kind.
  std::optional<std::string_view> value() {
    skip_space();
    if (at_ >= text_.size()) return std::nullopt;
    const std::size_t start = at_;
    const char first = text_[at_];
    if (first == '"') return string();
    if (first == '{' || first == '[') {
      std::size_t depth = 0;
      while (at_ < text_.size()) {
        const char c = text_[at_];
        if (c == '"') {
          if (!string()) return std::nullopt;
          continue;
        }
        ++at_;
        if (c == '{' || c == '[') {
          ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
          return text_.substr(start, at_ - start);
        }
      }
      return std::nullopt;
    }
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']' &&
           text_[at_] != ' ' && text_[at_] != '\t' && text_[at_] != '\n' && text_[at_] != '\r') {
      ++at_;
    }
    if (at_ >= text_.size()) return std::nullopt;  // a number may go on past the head
    return text_.substr(start, at_ - start);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The inside of a raw string, when it holds no escape.
std::optional<std::string_view> plain_string(std::string_view raw) {
  if (raw.size() < 2 || raw.front() != '"' || raw.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  return raw.substr(1, raw.size() - 2);
}

}  // namespace

MessageHead scan_message_head(std::string_view text) {
  MessageHead head;
  bool key_seen = false;
  JsonScanner scanner(text);
  if (!scanner.take('{')) return head;
  while (true) {
    const auto name = scanner.string();
    if (!name || !scanner.take(':')) return head;
    const auto value = scanner.value();
    if (!value) return head;
    const auto plain_name = plain_string(*name);
    if (plain_name == kInvokeKeyField) {
      if (key_seen) {
        // Two keys: whichever a parser would keep, the message is not to be trusted.
        head.invoke_key.reset();
        return head;
      }
      key_seen = true;
      head.invoke_key = plain_string(*value);
    } else if (plain_name == "cmd") {
      head.command = value->size() >= 2 ? value->substr(1, value->size() - 2) : *value;
    } else if (plain_name == "error") {
      head.error = parse_u32(*value);
    }
    if (!scanner.take(',')) return head;
  }
}

Command parse_command(std::string text) {
  constexpr std::string_view kPluginPrefix = "plugin:";
  Command command;
  const std::string_view whole = text;
  if (whole.starts_with(kPluginPrefix)) {
    const std::string_view rest = whole.substr(kPluginPrefix.size());
    const auto bar = rest.find('|');
    command.group = std::string(rest.substr(0, bar));
    if (bar != std::string_view::npos) {
      const std::string_view after = rest.substr(bar + 1);
      command.name = std::string(after.substr(0, after.find('|')));
    }
  } else {
    command.name = text;
  }
  command.text = std::move(text);
  return command;
}

std::string too_large_text() {
  return "the request is larger than " + std::to_string(kMaxRequestBytes) + " bytes";
}

std::string too_deep_text() {
  return "the request's JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

Result<SchemeRequestHead, std::string> decode_scheme_head(std::string_view path,
                                                          const shell::Headers& headers) {
  SchemeRequestHead head;
  head.command = parse_command(decoded_command(path));

  head.media_type = "application/octet-stream";
  if (auto content_type = shell::find_header(headers, "Content-Type");
      content_type && is_visible_ascii(*content_type)) {
    auto parsed = mime::parse(*content_type);
    if (!parsed) return unexpected(std::string("unknown content type"));
    head.media_type = parsed->essence();
  }

  auto key = required_string(headers, kInvokeKeyHeader);
  if (!key) return unexpected(key.error());
  head.invoke_key = std::move(*key);

  auto origin = shell::find_header(headers, "Origin");
  if (!origin) return unexpected(std::string("missing Origin header"));
  if (!is_visible_ascii(*origin))
    return unexpected(std::string("Origin header value must be a string"));
  auto page = url::parse(*origin);
  if (!page) return unexpected(std::string("Origin header is not a valid URL"));
  head.page = std::move(*page);

  auto callback = required_id(headers, kCallbackHeader);
  if (!callback) return unexpected(callback.error());
  head.callback = *callback;
  auto error = required_id(headers, kErrorHeader);
  if (!error) return unexpected(error.error());
  head.error = *error;
  return head;
}

Result<Body, std::string> decode_scheme_body(std::string_view media_type, std::string body) {
  if (media_type == "application/octet-stream") return Body(std::move(body));
  if (media_type == "application/json") {
    if (body.empty()) return Body(nlohmann::json::object());
    try {
      auto parsed = parse_page_json(body);
      if (parsed.nesting == Nesting::kTooDeep) return unexpected(too_deep_text());
      return Body(std::move(parsed.value));
    } catch (const nlohmann::json::exception& error) {
      return unexpected(std::string(error.what()));
    }
  }
  return unexpected("content type " + std::string(media_type) + " is not implemented");
}

Result<BridgeMessage, std::string> decode_message(std::string_view text) {
  // Measured before anything walks it.
  if (text.size() > kMaxRequestBytes) {
    return unexpected("invalid bridge message: " + too_large_text());
  }
  PageJson parsed;
  try {
    parsed = parse_page_json(text);
  } catch (const nlohmann::json::exception& error) {
    return unexpected("invalid bridge message: " + std::string(error.what()));
  }
  const nlohmann::json& message = parsed.value;
  if (!message.is_object()) return unexpected(std::string("invalid bridge message: not an object"));

  BridgeMessage decoded;
  auto command = message.find("cmd");
  if (command == message.end() || !command->is_string()) {
    return unexpected(std::string("invalid bridge message: field `cmd` must be a string"));
  }
  decoded.command = parse_command(command->get<std::string>());
  auto callback = message_id(message, "callback");
  if (!callback) return unexpected("invalid bridge message: " + callback.error());
  decoded.callback = *callback;
  auto error = message_id(message, "error");
  if (!error) return unexpected("invalid bridge message: " + error.error());
  decoded.error = *error;

  auto key = message.find(kInvokeKeyField);
  if (key == message.end() || !key->is_string()) {
    return unexpected("invalid bridge message: field `" + std::string(kInvokeKeyField) +
                      "` must be a string");
  }
  decoded.invoke_key = key->get<std::string>();
  if (parsed.nesting == Nesting::kTooDeep) {
    // Enough to drop it (wrong key) or answer it (right key); nothing deep is kept.
    decoded.refusal = too_deep_text();
    return decoded;
  }

  if (auto payload = message.find("payload"); payload != message.end()) {
    decoded.payload = *payload;
  }
  if (auto options = message.find("options"); options != message.end() && !options->is_null()) {
    if (!options->is_object()) {
      return unexpected(std::string("invalid bridge message: field `options` must be an object"));
    }
    if (auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
      if (!headers->is_object()) {
        return unexpected(
            std::string("invalid bridge message: `options.headers` must be an object"));
      }
      for (const auto& [name, value] : headers->items()) {
        if (!value.is_string()) {
          return unexpected("invalid bridge message: header `" + name + "` must be a string");
        }
        decoded.headers.emplace_back(name, value.get<std::string>());
      }
    }
  }
  return decoded;
}

}  // namespace orvane::bridge
