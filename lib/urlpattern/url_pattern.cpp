#include "urlpattern/url_pattern.h"

#include <array>
#include <charconv>

#include "url/url.h"
#include "urlpattern/canonicalization.h"
#include "urlpattern/component.h"
#include "urlpattern/constructor_string_parser.h"
#include "urlpattern/init_processing.h"

namespace orvane::urlpattern {

namespace {

// "Hostname pattern is an IPv6 address": a "[" first, possibly behind "{" or "\".
bool hostname_pattern_is_an_ipv6_address(std::string_view input) {
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  if (input[0] == '{' && input[1] == '[') return true;
  if (input[0] == '\\' && input[1] == '[') return true;
  return false;
}

// True when `port` is the default port of `protocol` written in ASCII digits ("443", not
// "0443").
bool is_default_port_string(std::string_view protocol, std::string_view port) {
  if (!url::is_special_scheme(protocol)) return false;
  const std::optional<std::uint16_t> default_port = url::default_port(protocol);
  return default_port && port == std::to_string(*default_port);
}

Result<std::shared_ptr<const Component>> compile(std::string_view input,
                                                 const EncodingCallback& encoding_callback,
                                                 const Options& options) {
  auto component = compile_a_component(input, encoding_callback, options);
  if (!component) return unexpected(component.error());
  return std::shared_ptr<const Component>(std::make_shared<Component>(std::move(*component)));
}

}  // namespace

// The eight component values of a URL to match.
struct UrlPattern::MatchInput {
  std::string protocol;
  std::string username;
  std::string password;
  std::string hostname;
  std::string port;
  std::string pathname;
  std::string search;
  std::string hash;

  static MatchInput of(const url::Url& url) {
    return {url.scheme(),       url.username(),     url.password(),
            url.host().value_or(""), url.port_string(), url.pathname(),
            url.query().value_or(""), url.fragment().value_or("")};
  }
};

Result<UrlPattern> UrlPattern::create(const UrlPatternInput& input,
                                      std::optional<std::string_view> base_url,
                                      const UrlPatternOptions& options) {
  UrlPatternInit init;
  if (const std::string* text = std::get_if<std::string>(&input)) {
    auto parsed = parse_a_constructor_string(*text);
    if (!parsed) return unexpected(parsed.error());
    init = std::move(*parsed);
    if (!base_url && !init.protocol) {
      return make_error(ErrorCode::kMissingProtocol,
                        "a relative constructor string needs a base URL");
    }
    if (base_url) init.base_url = std::string(*base_url);
  } else {
    if (base_url) {
      return make_error(ErrorCode::kUnexpectedBaseUrl,
                        "a base URL is only allowed with a constructor string");
    }
    init = std::get<UrlPatternInit>(input);
  }

  auto processed = process_a_url_pattern_init(init, InitType::kPattern);
  if (!processed) return unexpected(processed.error());
  UrlPatternInit& p = *processed;
  for (std::optional<std::string>* member : {&p.protocol, &p.username, &p.password, &p.hostname,
                                             &p.port, &p.pathname, &p.search, &p.hash}) {
    if (!*member) *member = "*";
  }
  if (is_default_port_string(*p.protocol, *p.port)) p.port = "";

  UrlPattern pattern;
  const Options defaults = default_options();
  auto protocol = compile(*p.protocol, canonicalize_a_protocol, defaults);
  if (!protocol) return unexpected(protocol.error());
  pattern.protocol_ = std::move(*protocol);

  auto username = compile(*p.username, canonicalize_a_username, defaults);
  if (!username) return unexpected(username.error());
  pattern.username_ = std::move(*username);

  auto password = compile(*p.password, canonicalize_a_password, defaults);
  if (!password) return unexpected(password.error());
  pattern.password_ = std::move(*password);

  auto hostname = hostname_pattern_is_an_ipv6_address(*p.hostname)
                      ? compile(*p.hostname, canonicalize_an_ipv6_hostname, hostname_options())
                      : compile(*p.hostname, canonicalize_a_hostname, hostname_options());
  if (!hostname) return unexpected(hostname.error());
  pattern.hostname_ = std::move(*hostname);

  const EncodingCallback port_callback = [](std::string_view value) {
    return canonicalize_a_port(value, std::nullopt);
  };
  auto port = compile(*p.port, port_callback, defaults);
  if (!port) return unexpected(port.error());
  pattern.port_ = std::move(*port);

  Options compile_options = defaults;
  compile_options.ignore_case = options.ignore_case;
  auto pathname = [&]() {
    if (protocol_component_matches_a_special_scheme(*pattern.protocol_)) {
      Options path_compile_options = pathname_options();
      path_compile_options.ignore_case = options.ignore_case;
      return compile(*p.pathname, canonicalize_a_pathname, path_compile_options);
    }
    return compile(*p.pathname, canonicalize_an_opaque_pathname, compile_options);
  }();
  if (!pathname) return unexpected(pathname.error());
  pattern.pathname_ = std::move(*pathname);

  auto search = compile(*p.search, canonicalize_a_search, compile_options);
  if (!search) return unexpected(search.error());
  pattern.search_ = std::move(*search);

  auto hash = compile(*p.hash, canonicalize_a_hash, compile_options);
  if (!hash) return unexpected(hash.error());
  pattern.hash_ = std::move(*hash);
  return pattern;
}

Result<UrlPattern> UrlPattern::create(const UrlPatternInput& input,
                                      const UrlPatternOptions& options) {
  return create(input, std::nullopt, options);
}

Result<std::optional<UrlPatternResult>> UrlPattern::exec(
    const UrlPatternInput& input, std::optional<std::string_view> base_url) const {
  using NoMatch = std::optional<UrlPatternResult>;
  MatchInput values;
  UrlPatternResult result;
  result.inputs.push_back(input);

  if (const UrlPatternInit* init = std::get_if<UrlPatternInit>(&input)) {
    if (base_url) {
      return make_error(ErrorCode::kUnexpectedBaseUrl,
                        "a base URL is only allowed with a URL string");
    }
    // An init that does not canonicalise simply does not match.
    auto applied = process_a_url_pattern_init(*init, InitType::kUrl);
    if (!applied) return NoMatch();
    values.protocol = applied->protocol.value_or("");
    values.username = applied->username.value_or("");
    values.password = applied->password.value_or("");
    values.hostname = applied->hostname.value_or("");
    values.port = applied->port.value_or("");
    values.pathname = applied->pathname.value_or("");
    values.search = applied->search.value_or("");
    values.hash = applied->hash.value_or("");
  } else {
    const std::string& text = std::get<std::string>(input);
    std::optional<url::Url> base;
    if (base_url) {
      auto parsed_base = url::parse(*base_url);
      if (!parsed_base) return NoMatch();
      base = std::move(*parsed_base);
      result.inputs.emplace_back(std::string(*base_url));
    }
    auto url = url::parse(text, base ? &*base : nullptr);
    if (!url) return NoMatch();
    values = MatchInput::of(*url);
  }
  return match(values, std::move(result));
}

bool UrlPattern::test(const url::Url& url) const {
  return match(MatchInput::of(url), UrlPatternResult{}).has_value();
}

std::optional<UrlPatternResult> UrlPattern::match(const MatchInput& values,
                                                  UrlPatternResult result) const {
  using NoMatch = std::optional<UrlPatternResult>;

  const std::array<std::pair<const Component*, const std::string*>, 8> components = {{
      {protocol_.get(), &values.protocol},
      {username_.get(), &values.username},
      {password_.get(), &values.password},
      {hostname_.get(), &values.hostname},
      {port_.get(), &values.port},
      {pathname_.get(), &values.pathname},
      {search_.get(), &values.search},
      {hash_.get(), &values.hash},
  }};
  const std::array<ComponentResult*, 8> outputs = {
      &result.protocol, &result.username, &result.password, &result.hostname,
      &result.port,     &result.pathname, &result.search,   &result.hash};

  for (std::size_t i = 0; i < components.size(); ++i) {
    const auto& [component, value] = components[i];
    auto exec_result = regexp_exec(*component->regular_expression, *value);
    // A match that runs past the regexp limits counts as no match.
    if (!exec_result || !exec_result->has_value()) return NoMatch();
    // "Create a component match result": group i takes the i-th name.
    ComponentResult& out = *outputs[i];
    out.input = *value;
    const GroupValues& groups = **exec_result;
    for (std::size_t g = 0; g < groups.size() && g < component->group_name_list.size(); ++g) {
      std::optional<std::string> group = groups[g];
      if (group && group->empty() && component->empty_capture_is_unmatched[g]) group.reset();
      out.groups[component->group_name_list[g]] = std::move(group);
    }
  }
  return NoMatch(std::move(result));
}

Result<bool> UrlPattern::test(const UrlPatternInput& input,
                              std::optional<std::string_view> base_url) const {
  auto result = exec(input, base_url);
  if (!result) return unexpected(result.error());
  return result->has_value();
}

const std::string& UrlPattern::protocol() const { return protocol_->pattern_string; }
const std::string& UrlPattern::username() const { return username_->pattern_string; }
const std::string& UrlPattern::password() const { return password_->pattern_string; }
const std::string& UrlPattern::hostname() const { return hostname_->pattern_string; }
const std::string& UrlPattern::port() const { return port_->pattern_string; }
const std::string& UrlPattern::pathname() const { return pathname_->pattern_string; }
const std::string& UrlPattern::search() const { return search_->pattern_string; }
const std::string& UrlPattern::hash() const { return hash_->pattern_string; }

bool UrlPattern::has_regexp_groups() const {
  for (const Component* component :
       {protocol_.get(), username_.get(), password_.get(), hostname_.get(), port_.get(),
        pathname_.get(), search_.get(), hash_.get()}) {
    if (component->has_regexp_groups) return true;
  }
  return false;
}

}  // namespace orvane::urlpattern
