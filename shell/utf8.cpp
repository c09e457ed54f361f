#include "shell/utf8.h"

#include <glib.h>

namespace orvane::shell {

std::optional<Utf8Character> decode_utf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const gunichar c = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return std::nullopt;
  return Utf8Character{c, static_cast<std::size_t>(g_utf8_skip[static_cast<guchar>(text[0])])};
}

}  // namespace orvane::shell
