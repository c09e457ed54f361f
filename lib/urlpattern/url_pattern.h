#pragma once

// The WHATWG URL Pattern Standard: the URLPattern class. A pattern is built from a constructor
// string ("https://*.example.com/books/:id") or from a URLPatternInit of per-component pattern
// strings, each compiled to a regular expression run on ICU. test() and exec() match a URL
// (text, or an init of component values) against all eight components at once.
//
// Failures the standard reports by throwing a TypeError come back as an Error value.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "urlpattern/error.h"
#include "url/url.h"
#include "urlpattern/pattern_parser.h"

namespace orvane::urlpattern {

// URLPatternInit: every member may be absent, which is not the same as empty.
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;

  bool operator==(const UrlPatternInit&) const = default;
};

// URLPatternInput: a constructor string (or URL text, when matching) or an init.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

struct UrlPatternOptions {
  IgnoreCase ignore_case = IgnoreCase::kNo;
};

// URLPatternComponentResult. A group that did not take part in the match maps to nullopt (the
// standard's `undefined`). Unnamed groups are named "0", "1", ... in order.
struct ComponentResult {
  std::string input;
  std::map<std::string, std::optional<std::string>> groups;
};

// URLPatternResult.
struct UrlPatternResult {
  std::vector<UrlPatternInput> inputs;  // the input, then the base URL when one was given
  ComponentResult protocol;
  ComponentResult username;
  ComponentResult password;
  ComponentResult hostname;
  ComponentResult port;
  ComponentResult pathname;
  ComponentResult search;
  ComponentResult hash;
};

struct Component;

class UrlPattern {
 public:
  // new URLPattern(input, baseURL, options). A base URL is only allowed with a string input.
  static Result<UrlPattern> create(const UrlPatternInput& input,
                                   std::optional<std::string_view> base_url,
                                   const UrlPatternOptions& options = {});
  // new URLPattern(input, options).
  static Result<UrlPattern> create(const UrlPatternInput& input,
                                   const UrlPatternOptions& options = {});

  // test(input, baseURL). An error only where the standard throws: an init input given
  // together with a base URL. Input that is not a URL simply does not match.
  Result<bool> test(const UrlPatternInput& input,
                    std::optional<std::string_view> base_url = std::nullopt) const;

  // test() of a URL that is already parsed: its components are matched as they are, with no
  // serialising and parsing again.
  bool test(const url::Url& url) const;

  // exec(input, baseURL): nullopt when the input does not match. Errors as for test().
  Result<std::optional<UrlPatternResult>> exec(
      const UrlPatternInput& input, std::optional<std::string_view> base_url = std::nullopt) const;

  // The normalised pattern string of each component.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;

  // True when any component holds a custom regexp group, such as "(\\d+)".
  bool has_regexp_groups() const;

 private:
  UrlPattern() = default;

  struct MatchInput;
  std::optional<UrlPatternResult> match(const MatchInput& values, UrlPatternResult result) const;

  // Shared so that copies of a pattern stay cheap; a compiled pattern never changes.
  std::shared_ptr<const Component> protocol_;
  std::shared_ptr<const Component> username_;
  std::shared_ptr<const Component> password_;
  std::shared_ptr<const Component> hostname_;
  std::shared_ptr<const Component> port_;
  std::shared_ptr<const Component> pathname_;
  std::shared_ptr<const Component> search_;
  std::shared_ptr<const Component> hash_;
};

}  // namespace orvane::urlpattern
