// The URL record's serialisers, the API's getters and setters, and the parse entry points.

#include "url/url.h"

#include <array>

#include "url/parser.h"
#include "url/percent_encoding.h"

namespace orvane::url {
namespace {

struct SpecialScheme {
  std::string_view scheme;
  std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* find_special(std::string_view scheme) {
  for (const auto& special : kSpecialSchemes) {
    if (special.scheme == scheme) return &special;
  }
  return nullptr;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) { return find_special(scheme) != nullptr; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  const SpecialScheme* special = find_special(scheme);
  return special != nullptr ? special->port : std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme_); }

bool Url::cannot_have_username_password_port() const {
  return !host_ || host_->empty() || scheme_ == "file";
}

std::string Url::href() const {
  std::string out;
  out.reserve(scheme_.size() + (host_ ? host_->size() : 0) + 16);
  out += scheme_;
  out += ':';
  if (host_) {
    out += "//";
    if (includes_credentials()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += *host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  }
  // "/." keeps a path starting with an empty segment from reading as an authority.
  if (!host_ && !opaque_path_ && path_.size() > 1 && path_[0].empty()) out += "/.";
  out += pathname();
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    // The origin of a blob URL is that of the URL in its path, when that is http(s).
    auto inner = parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "ftp" || scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" ||
      scheme_ == "wss") {
    std::string out = scheme_ + "://" + host_.value_or("");
    // Appended piece by piece: `":" + std::to_string(...)` trips GCC 12's -Wrestrict false
    // positive at -O3 (GCC bug 105329).
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
    return out;
  }
  return "null";
}

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::host_and_port() const {
  if (!host_) return "";
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(""); }

std::string Url::port_string() const { return port_ ? std::to_string(*port_) : ""; }

std::string Url::pathname() const {
  if (opaque_path_) return *opaque_path_;
  std::string out;
  for (const auto& segment : path_) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::search() const {
  if (!query_ || query_->empty()) return "";
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return "";
  return "#" + *fragment_;
}

Result<void> Url::set_href(std::string_view value) {
  auto parsed = parse(value);
  if (!parsed) return unexpected(parsed.error());
  *this = std::move(*parsed);
  return {};
}

void Url::set_protocol(std::string_view value) {
  std::string input(value);
  input += ':';
  (void)Parser::run(input, nullptr, *this, State::kSchemeStart);
}

void Url::set_username(std::string_view value) {
  if (cannot_have_username_password_port()) return;
  username_ = internal::percent_encode(value, internal::kUserinfoSet);
}

void Url::set_password(std::string_view value) {
  if (cannot_have_username_password_port()) return;
  password_ = internal::percent_encode(value, internal::kUserinfoSet);
}

void Url::set_host(std::string_view value) {
  if (has_opaque_path()) return;
  (void)Parser::run(value, nullptr, *this, State::kHost);
}

void Url::set_hostname(std::string_view value) {
  if (has_opaque_path()) return;
  (void)Parser::run(value, nullptr, *this, State::kHostname);
}

void Url::set_port(std::string_view value) {
  if (cannot_have_username_password_port()) return;
  if (value.empty()) {
    port_.reset();
    return;
  }
  (void)Parser::run(value, nullptr, *this, State::kPort);
}

void Url::set_pathname(std::string_view value) {
  if (has_opaque_path()) return;
  path_.clear();
  (void)Parser::run(value, nullptr, *this, State::kPathStart);
}

void Url::set_search(std::string_view value) {
  if (value.empty()) {
    query_.reset();
    return;
  }
  if (value.front() == '?') value.remove_prefix(1);
  query_ = std::string();
  (void)Parser::run(value, nullptr, *this, State::kQuery);
}

void Url::set_hash(std::string_view value) {
  if (value.empty()) {
    fragment_.reset();
    return;
  }
  if (value.front() == '#') value.remove_prefix(1);
  fragment_ = std::string();
  (void)Parser::run(value, nullptr, *this, State::kFragment);
}

Result<Url> parse(std::string_view input, const Url* base) {
  Url url;
  if (!Parser::run(input, base, url, std::nullopt)) return unexpected(Error::kInvalidUrl);
  return url;
}

Result<Url> parse(std::string_view input, std::string_view base) {
  auto parsed_base = parse(base);
  if (!parsed_base) return unexpected(Error::kInvalidBase);
  return parse(input, &*parsed_base);
}

bool can_parse(std::string_view input, const Url* base) {
  Url url;
  return Parser::run(input, base, url, std::nullopt);
}

bool parse_with_state_override(std::string_view input, Url& url, State state_override) {
  return Parser::run(input, nullptr, url, state_override);
}

}  // namespace orvane::url
