#include "urlpattern/init_processing.h"

#include <string>

#include "url/url.h"
#include "urlpattern/canonicalization.h"
#include "urlpattern/component.h"

namespace orvane::urlpattern {

namespace {

std::string process_a_base_url_string(std::string_view input, InitType type) {
  if (type != InitType::kPattern) return std::string(input);
  return escape_a_pattern_string(input);
}

bool is_an_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::kUrl) return false;
  if (input.size() < 2) return false;
  if (input[0] == '\\' && input[1] == '/') return true;
  if (input[0] == '{' && input[1] == '/') return true;
  return false;
}

Result<std::string> process_protocol_for_init(std::string_view value, InitType type) {
  std::string_view stripped = value;
  if (!stripped.empty() && stripped.back() == ':') stripped.remove_suffix(1);
  if (type == InitType::kPattern) return std::string(stripped);
  return canonicalize_a_protocol(stripped);
}

Result<std::string> process_username_for_init(std::string_view value, InitType type) {
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_a_username(value);
}

Result<std::string> process_password_for_init(std::string_view value, InitType type) {
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_a_password(value);
}

Result<std::string> process_hostname_for_init(std::string_view value, InitType type) {
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_a_hostname(value);
}

Result<std::string> process_port_for_init(std::string_view port_value,
                                          std::optional<std::string_view> protocol_value,
                                          InitType type) {
  if (type == InitType::kPattern) return std::string(port_value);
  return canonicalize_a_port(port_value, protocol_value);
}

Result<std::string> process_pathname_for_init(std::string_view pathname_value,
                                              std::string_view protocol_value, InitType type) {
  if (type == InitType::kPattern) return std::string(pathname_value);
  // No protocol at all is treated like a special scheme: the common case.
  if (protocol_value.empty() || url::is_special_scheme(protocol_value)) {
    return canonicalize_a_pathname(pathname_value);
  }
  return canonicalize_an_opaque_pathname(pathname_value);
}

Result<std::string> process_search_for_init(std::string_view value, InitType type) {
  std::string_view stripped = value;
  if (!stripped.empty() && stripped.front() == '?') stripped.remove_prefix(1);
  if (type == InitType::kPattern) return std::string(stripped);
  return canonicalize_a_search(stripped);
}

Result<std::string> process_hash_for_init(std::string_view value, InitType type) {
  std::string_view stripped = value;
  if (!stripped.empty() && stripped.front() == '#') stripped.remove_prefix(1);
  if (type == InitType::kPattern) return std::string(stripped);
  return canonicalize_a_hash(stripped);
}

// Stores a processed value, or passes its error on.
Result<void> assign(std::optional<std::string>& member, Result<std::string> value) {
  if (!value) return unexpected(value.error());
  member = std::move(*value);
  return {};
}

}  // namespace

Result<UrlPatternInit> process_a_url_pattern_init(const UrlPatternInit& init, InitType type) {
  UrlPatternInit result;
  if (type == InitType::kUrl) {
    result.protocol = result.username = result.password = result.hostname = result.port =
        result.pathname = result.search = result.hash = std::string();
  }

  std::optional<url::Url> base_url;
  if (init.base_url) {
    auto parsed = url::parse(*init.base_url);
    if (!parsed) {
      return make_error(ErrorCode::kInvalidBaseUrl, "invalid base URL '" + *init.base_url + "'");
    }
    base_url = std::move(*parsed);
    const url::Url& base = *base_url;
    // A component is inherited only while the init names nothing at least as specific. Username
    // and password are never inherited by a pattern.
    if (!init.protocol) result.protocol = process_a_base_url_string(base.scheme(), type);
    if (type != InitType::kPattern && !init.protocol && !init.hostname && !init.port &&
        !init.username) {
      result.username = process_a_base_url_string(base.username(), type);
    }
    if (type != InitType::kPattern && !init.protocol && !init.hostname && !init.port &&
        !init.username && !init.password) {
      result.password = process_a_base_url_string(base.password(), type);
    }
    if (!init.protocol && !init.hostname) {
      result.hostname = process_a_base_url_string(base.host().value_or(""), type);
    }
    if (!init.protocol && !init.hostname && !init.port) {
      result.port = base.port_string();
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = process_a_base_url_string(base.pathname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = process_a_base_url_string(base.query().value_or(""), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = process_a_base_url_string(base.fragment().value_or(""), type);
    }
  }

  if (init.protocol) {
    if (auto r = assign(result.protocol, process_protocol_for_init(*init.protocol, type)); !r) {
      return unexpected(r.error());
    }
  }
  if (init.username) {
    if (auto r = assign(result.username, process_username_for_init(*init.username, type)); !r) {
      return unexpected(r.error());
    }
  }
  if (init.password) {
    if (auto r = assign(result.password, process_password_for_init(*init.password, type)); !r) {
      return unexpected(r.error());
    }
  }
  if (init.hostname) {
    if (auto r = assign(result.hostname, process_hostname_for_init(*init.hostname, type)); !r) {
      return unexpected(r.error());
    }
  }
  if (init.port) {
    std::optional<std::string_view> protocol;
    if (result.protocol) protocol = *result.protocol;
    if (auto r = assign(result.port, process_port_for_init(*init.port, protocol, type)); !r) {
      return unexpected(r.error());
    }
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname resolves against the base URL's directory.
    if (base_url && !base_url->has_opaque_path() && !is_an_absolute_pathname(pathname, type)) {
      const std::string base_path = process_a_base_url_string(base_url->pathname(), type);
      const std::size_t slash_index = base_path.rfind('/');
      if (slash_index != std::string::npos) {
        pathname = base_path.substr(0, slash_index + 1) + pathname;
      }
    }
    if (auto r = assign(result.pathname,
                        process_pathname_for_init(pathname, result.protocol.value_or(""), type));
        !r) {
      return unexpected(r.error());
    }
  }
  if (init.search) {
    if (auto r = assign(result.search, process_search_for_init(*init.search, type)); !r) {
      return unexpected(r.error());
    }
  }
  if (init.hash) {
    if (auto r = assign(result.hash, process_hash_for_init(*init.hash, type)); !r) {
      return unexpected(r.error());
    }
  }
  return result;
}

}  // namespace orvane::urlpattern
