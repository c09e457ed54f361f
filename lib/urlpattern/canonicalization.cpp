#include "urlpattern/canonicalization.h"

#include "url/url.h"
#include "urlpattern/unicode.h"

namespace orvane::urlpattern {

namespace {

Unexpected<Error> invalid(std::string_view component, std::string_view value) {
  return unexpected(Error{ErrorCode::kInvalidComponent,
                          "invalid " + std::string(component) + " '" + std::string(value) + "'"});
}

// The userinfo percent-encode set of the URL Standard, for ASCII bytes.
bool in_userinfo_percent_encode_set(unsigned char c) {
  static constexpr std::string_view kUserinfoSet = " \"#<>?`{}/:;=@[\\]^|";
  return c < 0x20 || c > 0x7E || kUserinfoSet.find(static_cast<char>(c)) != std::string_view::npos;
}

// "UTF-8 percent-encode" with the userinfo set, which is all that "set the username" and "set the
// password" do to their value. A blank record cannot take credentials through the URL API's
// setters (it has no host), so this is done here rather than through them.
std::string userinfo_percent_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Malformed UTF-8 becomes U+FFFD first, as a USVString conversion would.
  const std::string text = code_points_to_utf8(utf8_to_code_points(value));
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (in_userinfo_percent_encode_set(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

bool is_ascii_hex_digit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The first code point the URL parser would see: it drops ASCII tabs and newlines everywhere.
std::optional<char> first_parsed_char(std::string_view value) {
  for (char c : value) {
    if (c != '\t' && c != '\n' && c != '\r') return c;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> canonicalize_a_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // The protocol setter's state override has restrictions that do not apply here, so a dummy
  // URL with this scheme goes through the parser's normal entry point instead.
  std::string text(value);
  text += "://dummy.test";
  auto url = url::parse(text);
  if (!url) return invalid("protocol", value);
  return url->scheme();
}

Result<std::string> canonicalize_a_username(std::string_view value) {
  if (value.empty()) return std::string();
  return userinfo_percent_encode(value);
}

Result<std::string> canonicalize_a_password(std::string_view value) {
  if (value.empty()) return std::string();
  return userinfo_percent_encode(value);
}

Result<std::string> canonicalize_a_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  // Parsed as the host of a special URL, so that international names become their ASCII form
  // and a backslash ends the host, as in the URLs the pattern will be matched against.
  url::Url dummy;
  dummy.set_scheme_record("https");
  if (!url::parse_with_state_override(value, dummy, url::State::kHostname)) {
    return invalid("hostname", value);
  }
  return dummy.host().value_or(std::string());
}

Result<std::string> canonicalize_an_ipv6_hostname(std::string_view value) {
  std::string result;
  for (char32_t c : utf8_to_code_points(value)) {
    if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
      return invalid("IPv6 hostname", value);
    }
    result += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  return result;
}

Result<std::string> canonicalize_a_port(std::string_view port_value,
                                        std::optional<std::string_view> protocol_value) {
  if (port_value.empty()) return std::string();
  // With a state override the port state stops quietly at the first non-digit; a value that does
  // not start with a digit would leave the port untouched, which is no port at all.
  const std::optional<char> first = first_parsed_char(port_value);
  if (!first || !is_ascii_digit(static_cast<unsigned char>(*first))) {
    return invalid("port", port_value);
  }
  url::Url dummy;
  // With the scheme known, the parser drops that scheme's default port.
  if (protocol_value) dummy.set_scheme_record(std::string(*protocol_value));
  if (!url::parse_with_state_override(port_value, dummy, url::State::kPort)) {
    return invalid("port", port_value);
  }
  return dummy.port_string();
}

Result<std::string> canonicalize_a_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  // The parser would prepend a slash to a relative piece, and "/." would collapse as a dot
  // segment, so a piece without its own slash gets "/-" in front, removed again below.
  std::string modified_value = leading_slash ? "" : "/-";
  modified_value += value;
  url::Url dummy;
  if (!url::parse_with_state_override(modified_value, dummy, url::State::kPathStart)) {
    return invalid("pathname", value);
  }
  std::string result = dummy.pathname();
  if (!leading_slash) result = result.size() >= 2 ? result.substr(2) : std::string();
  return result;
}

Result<std::string> canonicalize_an_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  url::Url dummy;
  dummy.set_opaque_path_record("");
  if (!url::parse_with_state_override(value, dummy, url::State::kOpaquePath)) {
    return invalid("opaque pathname", value);
  }
  return dummy.pathname();
}

Result<std::string> canonicalize_a_search(std::string_view value) {
  if (value.empty()) return std::string();
  url::Url dummy;
  dummy.set_query_record(std::string());
  if (!url::parse_with_state_override(value, dummy, url::State::kQuery)) {
    return invalid("search", value);
  }
  return dummy.query().value_or(std::string());
}

Result<std::string> canonicalize_a_hash(std::string_view value) {
  if (value.empty()) return std::string();
  url::Url dummy;
  dummy.set_fragment_record(std::string());
  if (!url::parse_with_state_override(value, dummy, url::State::kFragment)) {
    return invalid("hash", value);
  }
  return dummy.fragment().value_or(std::string());
}

}  // namespace orvane::urlpattern
