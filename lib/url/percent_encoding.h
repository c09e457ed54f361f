#pragma once

// Percent-encode sets and percent-decoding. Internal to the URL library.
//
// The parser works on UTF-8 bytes that are known to be well formed, so encoding a code point is
// the same as encoding each of its bytes: every byte >= 0x80 is in every set below.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/percent_decoding.h"

namespace orvane::url::internal {

// A set as a 256-entry table indexed by byte.
using EncodeSet = std::array<bool, 256>;

extern const EncodeSet kC0ControlSet;
extern const EncodeSet kFragmentSet;
extern const EncodeSet kQuerySet;
extern const EncodeSet kSpecialQuerySet;
extern const EncodeSet kPathSet;
extern const EncodeSet kUserinfoSet;
extern const EncodeSet kComponentSet;

inline bool in_set(const EncodeSet& set, unsigned char c) { return set[c]; }

// Appends `c`, percent-encoded when it is in `set`.
inline void append_encoded(std::string& out, unsigned char c, const EncodeSet& set) {
  if (!set[c]) {
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

// Appends the UTF-8 percent-encoding of `input` (well-formed UTF-8) with `set`.
void append_encoded(std::string& out, std::string_view input, const EncodeSet& set);
std::string percent_encode(std::string_view input, const EncodeSet& set);


inline bool is_ascii_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline bool is_ascii_hex_digit(int c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline int hex_value(int c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace orvane::url::internal
