#include "shell/headers.h"

#include <strings.h>

namespace orvane::shell {

std::optional<std::string_view> find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return std::string_view(value);
    }
  }
  return std::nullopt;
}

bool is_visible_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

}  // namespace orvane::shell
