#include "utf8/utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace orvane::utf8 {
namespace {

constexpr std::string_view kReplacementText = "\xEF\xBF\xBD";

}  // namespace

Decoded decode_at(std::string_view text, std::size_t at) {
  // A sequence is at most four bytes long: ICU is shown only those, so its 32-bit index is
  // enough whatever the length of the text.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
  const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - at, 4));
  std::int32_t next = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, next, window, c);
  const auto consumed = static_cast<std::size_t>(next);
  if (c < 0) return {kReplacement, consumed, false};
  return {static_cast<char32_t>(c), consumed, true};
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decode_at(text, at);
    out.push_back(d.code_point);
    at += d.length;
  }
  return out;
}

void append(std::string& out, char32_t code_point) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = kReplacement;
  }
  std::uint8_t buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(code_point));
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::string encode(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) append(out, c);
  return out;
}

bool make_valid(std::string_view text, std::string& repaired) {
  std::size_t copied_upto = 0;
  bool copying = false;
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const Decoded d = decode_at(text, at);
    if (!d.well_formed) {
      if (!copying) {
        copying = true;
        repaired.clear();
        repaired.reserve(text.size() + 8);
      }
      repaired.append(text.substr(copied_upto, at - copied_upto));
      repaired.append(kReplacementText);
      copied_upto = at + d.length;
    }
    at += d.length;
  }
  if (!copying) return true;
  repaired.append(text.substr(copied_upto));
  return false;
}

std::string make_valid(std::string text) {
  std::string repaired;
  return make_valid(text, repaired) ? std::move(text) : std::move(repaired);
}

}  // namespace orvane::utf8
