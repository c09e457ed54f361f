// Hand-made cases for the API setters and for parsing with a state override, one named row each.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "url/url.h"

namespace orvane::url {
namespace {

enum class Op {
  kHref,
  kProtocol,
  kUsername,
  kPassword,
  kHost,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kOverride,  // parse_with_state_override with `state`
};

enum class Field { kHref, kProtocol, kHostname, kPort, kPathname, kSearch, kHash };

struct Case {
  const char* name;
  // The starting URL; empty means a blank record, prepared from the columns below.
  std::string_view start;
  Op op;
  std::string_view value;
  Field field;
  std::string_view expected;
  State state = State::kSchemeStart;
  bool expect_ok = true;               // for kHref and kOverride
  std::string_view blank_scheme = "";  // the blank record's scheme, when set
  bool blank_opaque_path = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // protocol
    {"ProtocolSpecialToSpecial", "http://example.com/", Op::kProtocol, "https", Field::kHref,
     "https://example.com/"},
    {"ProtocolSpecialToNonSpecialIgnored", "http://example.com/", Op::kProtocol, "foo",
     Field::kHref, "http://example.com/"},
    {"ProtocolNonSpecialToSpecialIgnored", "foo://example.com/", Op::kProtocol, "http",
     Field::kHref, "foo://example.com/"},
    {"ProtocolNonSpecialToNonSpecial", "foo://example.com/", Op::kProtocol, "Bar-2", Field::kHref,
     "bar-2://example.com/"},
    {"ProtocolDropsNewDefaultPort", "http://example.com:443/", Op::kProtocol, "https", Field::kHref,
     "https://example.com/"},
    {"ProtocolToFileWithPortIgnored", "http://example.com:8080/", Op::kProtocol, "file",
     Field::kHref, "http://example.com:8080/"},
    {"ProtocolFromFileWithEmptyHostIgnored", "file:///tmp/x", Op::kProtocol, "http", Field::kHref,
     "file:///tmp/x"},
    {"ProtocolStopsAtColon", "http://a/", Op::kProtocol, "wss:rest", Field::kHref, "wss://a/"},
    {"ProtocolInvalidIgnored", "http://a/", Op::kProtocol, "1http", Field::kHref, "http://a/"},
    // username and password
    {"UsernameEncoded", "http://example.com/", Op::kUsername, "a b@c:d", Field::kHref,
     "http://a%20b%40c%3Ad@example.com/"},
    {"PasswordEncoded", "http://u@example.com/", Op::kPassword, "p/w", Field::kHref,
     "http://u:p%2Fw@example.com/"},
    {"PasswordOnFileIgnored", "file:///tmp", Op::kPassword, "secret", Field::kHref, "file:///tmp"},
    {"UsernameWithoutHostIgnored", "foo:/x", Op::kUsername, "me", Field::kHref, "foo:/x"},
    // host and hostname
    {"HostWithPort", "http://example.com/", Op::kHost, "EXAMPLE.net:8080", Field::kHref,
     "http://example.net:8080/"},
    {"HostEmptyOnSpecialIgnored", "http://example.com/", Op::kHost, "", Field::kHref,
     "http://example.com/"},
    {"HostnameWithPortIgnored", "http://example.com/", Op::kHostname, "example.net:8080",
     Field::kHref, "http://example.com/"},
    {"HostnameOnOpaquePathIsNoOp", "mailto:me@example.com", Op::kHostname, "example.net",
     Field::kHref, "mailto:me@example.com"},
    {"HostnameIpv4Normalised", "http://example.com/", Op::kHostname, "0x7f.1", Field::kHostname,
     "127.0.0.1"},
    {"HostnameStopsAtPath", "http://example.com/p", Op::kHostname, "a.test/q", Field::kHref,
     "http://a.test/p"},
    // port
    {"PortTrailingLettersIgnored", "http://example.com/", Op::kPort, "8080abc", Field::kHref,
     "http://example.com:8080/"},
    {"PortDefaultDropped", "https://example.com:8080/", Op::kPort, "443", Field::kHref,
     "https://example.com/"},
    {"PortOutOfRangeIgnored", "http://example.com/", Op::kPort, "65536", Field::kHref,
     "http://example.com/"},
    {"PortNotANumberIgnored", "http://example.com:1/", Op::kPort, "x80", Field::kHref,
     "http://example.com:1/"},
    {"PortEmptyClears", "http://example.com:8080/", Op::kPort, "", Field::kHref,
     "http://example.com/"},
    {"PortOnFileIgnored", "file:///tmp", Op::kPort, "8080", Field::kHref, "file:///tmp"},
    // pathname
    {"PathnameDotSegments", "http://example.com/x", Op::kPathname, "/a/./b/../c", Field::kPathname,
     "/a/c"},
    {"PathnameEncodesQuestionMark", "http://example.com/", Op::kPathname, "a b?c#d", Field::kHref,
     "http://example.com/a%20b%3Fc%23d"},
    {"PathnameOnOpaquePathIgnored", "data:text/plain,x", Op::kPathname, "/y", Field::kHref,
     "data:text/plain,x"},
    // search and hash
    {"SearchAddsQuestionMark", "http://example.com/", Op::kSearch, "a=1", Field::kHref,
     "http://example.com/?a=1"},
    {"SearchDropsOneLeadingQuestionMark", "http://example.com/", Op::kSearch, "??a", Field::kSearch,
     "??a"},
    {"SearchEmptyRemovesQuery", "http://example.com/?a#f", Op::kSearch, "", Field::kHref,
     "http://example.com/#f"},
    {"SearchQuoteEncodedWhenSpecial", "http://x/", Op::kSearch, "'#", Field::kSearch, "?%27%23"},
    {"SearchQuoteKeptWhenNotSpecial", "foo://x/", Op::kSearch, "'", Field::kSearch, "?'"},
    {"HashEncoded", "http://x/", Op::kHash, "#a b`", Field::kHref, "http://x/#a%20b%60"},
    {"HashEmptyRemovesFragment", "http://x/#f", Op::kHash, "", Field::kHref, "http://x/"},
    // The parser already wrote the space before "#" or "?" of an opaque path as "%20"; clearing
    // the fragment or query leaves the path alone (the setters no longer strip trailing spaces).
    {"HashEmptyOnOpaquePath", "sc:opaque #f", Op::kHash, "", Field::kHref, "sc:opaque%20"},
    {"HashEmptyOnOpaquePathTwoSpaces", "sc:opaque  #f", Op::kHash, "", Field::kHref,
     "sc:opaque %20"},
    {"SearchEmptyOnOpaquePath", "sc:opaque ?q#f", Op::kSearch, "", Field::kHref, "sc:opaque%20#f"},
    {"HashOnOpaquePathKeepsPath", "sc:opaque ?q", Op::kHash, "x y", Field::kHref,
     "sc:opaque%20?q#x%20y"},
    // href
    {"HrefReplacesEverything", "http://x/", Op::kHref, "wss://y:1/z", Field::kHref, "wss://y:1/z"},
    {"HrefInvalidLeavesUrl", "http://x/", Op::kHref, "http://[::1", Field::kHref, "http://x/",
     State::kSchemeStart, false},
    // state overrides on a blank record, as URL Pattern uses them
    {"OverrideHostnameSpecialLowercases", "", Op::kOverride, "EXAMPLE.com", Field::kHostname,
     "example.com", State::kHostname, true, "https"},
    {"OverrideHostnameBlankIsOpaqueHost", "", Op::kOverride, "EXAMPLE.com", Field::kHostname,
     "EXAMPLE.com", State::kHostname},
    {"OverrideHostnameForbiddenCodePoint", "", Op::kOverride, "a b", Field::kHostname, "",
     State::kHostname, false},
    {"OverrideHostnameIpv6", "", Op::kOverride, "[0:0::1]", Field::kHostname, "[::1]",
     State::kHostname},
    {"OverridePort", "", Op::kOverride, "8443", Field::kPort, "8443", State::kPort, true, "https"},
    {"OverridePortDefaultIsNull", "", Op::kOverride, "443", Field::kPort, "", State::kPort, true,
     "https"},
    {"OverridePortStopsAtNonDigit", "", Op::kOverride, "80x", Field::kPort, "80", State::kPort},
    {"OverridePortEmptyFails", "", Op::kOverride, "x", Field::kPort, "", State::kPort, false},
    {"OverridePortTooLargeFails", "", Op::kOverride, "65536", Field::kPort, "", State::kPort,
     false},
    {"OverridePathStart", "", Op::kOverride, "/a/../b", Field::kPathname, "/b", State::kPathStart},
    {"OverridePathStartEncodes", "", Op::kOverride, "/a b/%2e/c?", Field::kPathname, "/a%20b/c%3F",
     State::kPathStart},
    {"OverridePathStartSpecialBackslash", "", Op::kOverride, "\\a\\b", Field::kPathname, "/a/b",
     State::kPathStart, true, "https"},
    {"OverrideOpaquePath", "", Op::kOverride, "a b^c\x01", Field::kPathname, "a b^c%01",
     State::kOpaquePath, true, "", true},
    {"OverrideQuery", "", Op::kOverride, "a b#c", Field::kSearch, "?a%20b%23c", State::kQuery},
    {"OverrideFragment", "", Op::kOverride, "a b#c", Field::kHash, "#a%20b#c", State::kFragment},
    {"OverrideSchemeNonSpecial", "", Op::kOverride, "Foo+Bar:", Field::kProtocol,
     "foo+bar:", State::kSchemeStart},
    {"OverrideSchemeSpecialOnBlank", "", Op::kOverride, "HTTPS:", Field::kProtocol,
     "https:", State::kSchemeStart},
    {"OverrideSchemeInvalidFails", "", Op::kOverride, "a b:", Field::kProtocol, ":",
     State::kSchemeStart, false},
};

std::string field_of(const Url& url, Field field) {
  switch (field) {
    case Field::kHref:
      return url.href();
    case Field::kProtocol:
      return url.protocol();
    case Field::kHostname:
      return url.hostname();
    case Field::kPort:
      return url.port_string();
    case Field::kPathname:
      return url.pathname();
    case Field::kSearch:
      return url.search();
    case Field::kHash:
      return url.hash();
  }
  return {};
}

class Setters : public ::testing::TestWithParam<Case> {};

TEST_P(Setters, Apply) {
  const Case& c = GetParam();
  Url url;
  if (!c.start.empty()) {
    auto parsed = parse(c.start);
    ASSERT_TRUE(parsed.has_value()) << "start URL does not parse";
    url = *parsed;
  } else {
    if (!c.blank_scheme.empty()) url.set_scheme_record(std::string(c.blank_scheme));
    if (c.blank_opaque_path) url.set_opaque_path_record("");
  }
  bool ok = true;
  switch (c.op) {
    case Op::kHref:
      ok = url.set_href(c.value).has_value();
      break;
    case Op::kProtocol:
      url.set_protocol(c.value);
      break;
    case Op::kUsername:
      url.set_username(c.value);
      break;
    case Op::kPassword:
      url.set_password(c.value);
      break;
    case Op::kHost:
      url.set_host(c.value);
      break;
    case Op::kHostname:
      url.set_hostname(c.value);
      break;
    case Op::kPort:
      url.set_port(c.value);
      break;
    case Op::kPathname:
      url.set_pathname(c.value);
      break;
    case Op::kSearch:
      url.set_search(c.value);
      break;
    case Op::kHash:
      url.set_hash(c.value);
      break;
    case Op::kOverride:
      ok = parse_with_state_override(c.value, url, c.state);
      break;
  }
  EXPECT_EQ(ok, c.expect_ok);
  if (ok) {
    EXPECT_EQ(field_of(url, c.field), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Setters, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::url
