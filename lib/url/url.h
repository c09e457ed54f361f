#pragma once

// The WHATWG URL Standard: the URL record, the basic URL parser and the URL API's getters and
// setters. One type, `Url`, holds a parsed record; everything else is a free function named after
// the standard's algorithm.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvane::url {

enum class Error {
  kInvalidUrl,   // the basic URL parser returned failure
  kInvalidBase,  // the base URL given as text did not parse
};

template <class T>
using Result = orvane::Result<T, Error>;

// The states of the basic URL parser that a caller may name as a state override (the URL API
// setters and URL Pattern's canonicalisation run the parser from one of these).
enum class State {
  kSchemeStart,
  kScheme,
  kAuthority,
  kHost,
  kHostname,
  kPort,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

class Url {
 public:
  // A blank URL record: empty scheme, no host, empty list path, no query, no fragment.
  Url() = default;

  // --- The record, as the standard names its fields ---
  const std::string& scheme() const { return scheme_; }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  // The serialised host (a domain, "[v6]", dotted IPv4, an opaque host or ""); nullopt for null.
  const std::optional<std::string>& host() const { return host_; }
  std::optional<std::uint16_t> port() const { return port_; }
  bool has_opaque_path() const { return opaque_path_.has_value(); }
  const std::vector<std::string>& path_segments() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  // Direct record edits, for callers that prepare a record before a state-override parse.
  void set_scheme_record(std::string scheme) { scheme_ = std::move(scheme); }
  void set_opaque_path_record(std::string path) {
    opaque_path_ = std::move(path);
    path_.clear();
  }
  void set_query_record(std::optional<std::string> query) { query_ = std::move(query); }
  void set_fragment_record(std::optional<std::string> fragment) { fragment_ = std::move(fragment); }

  bool is_special() const;
  bool includes_credentials() const { return !username_.empty() || !password_.empty(); }
  bool cannot_have_username_password_port() const;

  // --- The URL API's getters ---
  std::string href() const;           // the URL serializer
  std::string origin() const;         // ASCII serialisation of the origin ("null" when opaque)
  std::string protocol() const;       // scheme + ":"
  std::string host_and_port() const;  // the `host` getter
  std::string hostname() const;
  std::string port_string() const;  // "" when null
  std::string pathname() const;     // the URL path serializer
  std::string search() const;       // "" or "?" + query
  std::string hash() const;         // "" or "#" + fragment

  // --- The URL API's setters. Like the API, they ignore input they cannot use. ---
  Result<void> set_href(std::string_view value);
  void set_protocol(std::string_view value);
  void set_username(std::string_view value);
  void set_password(std::string_view value);
  void set_host(std::string_view value);
  void set_hostname(std::string_view value);
  void set_port(std::string_view value);
  void set_pathname(std::string_view value);
  void set_search(std::string_view value);
  void set_hash(std::string_view value);

 private:
  friend class Parser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The API's `new URL(input, base)`: parse `input` against an optional base.
Result<Url> parse(std::string_view input, const Url* base = nullptr);
Result<Url> parse(std::string_view input, std::string_view base);
bool can_parse(std::string_view input, const Url* base = nullptr);

// The basic URL parser run on an existing record with a state override, as the setters do.
// Returns false on failure; on failure `url` may have been partly changed, as in the standard.
bool parse_with_state_override(std::string_view input, Url& url, State state_override);

bool is_special_scheme(std::string_view scheme);
// The default port of a special scheme, or nullopt ("file" and non-special schemes have none).
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The URL Standard's domain parser ("domain to ASCII" in older editions): UTS #46 ToASCII via ICU
// with the standard's flags; when not strict, an ASCII domain is only lowercased. nullopt on
// failure.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace orvane::url
