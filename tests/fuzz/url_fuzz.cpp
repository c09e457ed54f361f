// libFuzzer target for the URL parser. The input is parsed on its own or, when it holds a newline,
// as "input\nbase". Every URL that parses must serialise to an href that parses back to the same
// href, and every getter and a few setters must keep that property.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

namespace url = orvane::url;

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "url_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// parse(href).href == href, and the reparsed record's getters agree with the original's.
void check_round_trip(const url::Url& parsed) {
  const std::string href = parsed.href();
  auto reparsed = url::parse(href);
  if (!reparsed) fail("href does not reparse", href);
  if (reparsed->href() != href) fail("href is not stable under reparse", href);
  if (reparsed->origin() != parsed.origin()) fail("origin changed under reparse", href);
  if (reparsed->pathname() != parsed.pathname()) fail("pathname changed under reparse", href);
  if (reparsed->search() != parsed.search()) fail("search changed under reparse", href);
  if (reparsed->hash() != parsed.hash()) fail("hash changed under reparse", href);
  if (reparsed->host_and_port() != parsed.host_and_port()) fail("host changed under reparse", href);
  if (!url::can_parse(href)) fail("can_parse disagrees with parse", href);
}

void check_getters(const url::Url& parsed) {
  const std::string href = parsed.href();
  if (href.empty()) fail("empty href", href);
  if (parsed.protocol() != parsed.scheme() + ":") fail("protocol is not scheme + ':'", href);
  const std::string search = parsed.search();
  if (!search.empty() && search.front() != '?') fail("search lacks '?'", href);
  const std::string hash = parsed.hash();
  if (!hash.empty() && hash.front() != '#') fail("hash lacks '#'", href);
  // Serialised output is ASCII: the parser percent-encodes or punycodes everything else.
  for (char c : href) {
    if (static_cast<unsigned char>(c) >= 0x80) fail("non-ASCII href", href);
  }
  (void)parsed.username();
  (void)parsed.password();
  (void)parsed.hostname();
  (void)parsed.port_string();
}

// Setters on a copy: whatever they accept, the URL must stay serialisable and stable.
void check_setters(const url::Url& parsed, std::string_view value) {
  using Setter = void (url::Url::*)(std::string_view);
  static constexpr Setter kSetters[] = {
      &url::Url::set_protocol, &url::Url::set_username, &url::Url::set_password,
      &url::Url::set_host,     &url::Url::set_hostname, &url::Url::set_port,
      &url::Url::set_pathname, &url::Url::set_search,   &url::Url::set_hash,
  };
  for (Setter setter : kSetters) {
    url::Url copy = parsed;
    (copy.*setter)(value);
    check_getters(copy);
    check_round_trip(copy);
  }
  url::Url copy = parsed;
  if (copy.set_href(value)) {
    check_getters(copy);
    check_round_trip(copy);
  } else if (copy.href() != parsed.href()) {
    fail("failed set_href changed the URL", value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto parsed = url::parse(text)) {
    check_getters(*parsed);
    check_round_trip(*parsed);
    check_setters(*parsed, text.substr(0, text.size() / 2));
  }

  // "input\nbase": whatever follows the first newline is the base.
  if (const auto newline = text.find('\n'); newline != std::string_view::npos) {
    const std::string_view input = text.substr(0, newline);
    const std::string_view base_text = text.substr(newline + 1);
    if (auto base = url::parse(base_text)) {
      auto parsed = url::parse(input, &*base);
      if (parsed) {
        check_getters(*parsed);
        check_round_trip(*parsed);
        check_setters(*parsed, input);
      }
      if (parsed.has_value() != url::can_parse(input, &*base)) {
        fail("can_parse disagrees with parse", text);
      }
      auto via_text = url::parse(input, base_text);
      if (via_text.has_value() != parsed.has_value() ||
          (parsed && via_text->href() != parsed->href())) {
        fail("parse with base text disagrees with parse with base record", text);
      }
    }
  }
  return 0;
}
