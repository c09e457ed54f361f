#pragma once

// The shell's one UTF-8 decoder, on GLib's strict check: no overlong forms, no surrogates,
// nothing above U+10FFFF.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::shell {

struct Utf8Character {
  std::uint32_t code_point;
  std::size_t length;  // in bytes
};

// The well-formed character at the start of `text`, or nullopt (also when `text` is empty).
std::optional<Utf8Character> decode_utf8(std::string_view text);

}  // namespace orvane::shell
