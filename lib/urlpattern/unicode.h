#pragma once

// UTF-8 <-> code point helpers. The standard works on code points; the library's strings are
// UTF-8. Malformed UTF-8 decodes to U+FFFD, as a USVString conversion would.

#include <string>
#include <string_view>

namespace orvane::urlpattern {

std::u32string utf8_to_code_points(std::string_view input);
std::string code_points_to_utf8(std::u32string_view input);
void append_utf8(std::string& out, char32_t code_point);

// First and last code points of a UTF-8 string (U+FFFD placeholders when malformed); the string
// must not be empty.
char32_t first_code_point(std::string_view input);
char32_t last_code_point(std::string_view input);

// ID_Start / ID_Continue plus "$", "_", ZWNJ and ZWJ, as JavaScript identifiers allow.
bool is_valid_name_code_point(char32_t code_point, bool first);

inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

}  // namespace orvane::urlpattern
