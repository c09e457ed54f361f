#include "urlpattern/unicode.h"

#include <unicode/uchar.h>

#include "utf8/utf8.h"

namespace orvane::urlpattern {

std::u32string utf8_to_code_points(std::string_view input) { return utf8::decode(input); }

void append_utf8(std::string& out, char32_t c) { utf8::append(out, c); }

std::string code_points_to_utf8(std::u32string_view input) { return utf8::encode(input); }

char32_t first_code_point(std::string_view input) {
  return input.empty() ? utf8::kReplacement : utf8::decode_at(input, 0).code_point;
}

char32_t last_code_point(std::string_view input) {
  if (input.empty()) return utf8::kReplacement;
  // Step back over continuation bytes to the start of the last sequence.
  std::size_t start = input.size() - 1;
  for (int k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(input[start]) & 0xC0) == 0x80;
       ++k) {
    --start;
  }
  const utf8::Decoded last = utf8::decode_at(input, start);
  return start + last.length == input.size() ? last.code_point : utf8::kReplacement;
}

bool is_valid_name_code_point(char32_t c, bool first) {
  if (c == '$' || c == '_') return true;
  const auto cp = static_cast<UChar32>(c);
  if (first) return u_hasBinaryProperty(cp, UCHAR_ID_START) != 0;
  if (c == 0x200C || c == 0x200D) return true;
  return u_hasBinaryProperty(cp, UCHAR_ID_CONTINUE) != 0;
}

}  // namespace orvane::urlpattern
