#include "shell/log_text.h"

#include <array>
#include <cstdint>
#include <optional>

#include "utf8/utf8.h"

namespace orvane::shell {
namespace {

constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

std::string byte_escape(unsigned char byte) {
  return {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
}

std::string code_point_escape(std::uint32_t code_point) {
  std::string out = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code_point >> shift) & 0xF];
  return out;
}

bool needs_escape(std::uint32_t code_point) {
  return code_point < 0x20 || code_point == 0x7F || (code_point >= 0x80 && code_point <= 0x9F) ||
         code_point == 0x2028 || code_point == 0x2029;
}

// The printable form of the character at the start of `text`, and how many bytes it took.
std::pair<std::string, std::size_t> next_piece(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x80) {
    switch (byte) {
      case '\n':
        return {"\\n", 1};
      case '\r':
        return {"\\r", 1};
      case '\t':
        return {"\\t", 1};
      case '\\':
        return {"\\\\", 1};
      default:
        break;
    }
    if (needs_escape(byte)) return {byte_escape(byte), 1};
    return {std::string(1, static_cast<char>(byte)), 1};
  }
  const utf8::Decoded decoded = utf8::decode_at(text, 0);
  if (!decoded.well_formed) return {byte_escape(byte), 1};
  if (needs_escape(decoded.code_point)) {
    return {code_point_escape(decoded.code_point), decoded.length};
  }
  return {std::string(text.substr(0, decoded.length)), decoded.length};
}

}  // namespace

std::string log_text(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t characters = 0;
  while (!text.empty()) {
    auto [piece, consumed] = next_piece(text);
    // An escape counts as the characters it shows; a multi-byte character as one.
    const std::size_t width = static_cast<unsigned char>(piece[0]) < 0x80 ? piece.size() : 1;
    if (characters + width > limit) {
      out += kLogCutMark;
      return out;
    }
    out += piece;
    characters += width;
    text.remove_prefix(consumed);
  }
  return out;
}

}  // namespace orvane::shell
