#include "shell/js_string.h"

#include <cstdint>
#include <cstdio>

#include "utf8/utf8.h"

namespace orvane::shell {
namespace {

void append_escape(std::string& out, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04X", value);
  out += buffer;
}

}  // namespace

std::string js_string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '<':
        case '>':
        case '&':
          append_escape(out, c);
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            append_escape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const utf8::Decoded decoded = utf8::decode_at(text, i);
    if (!decoded.well_formed) {
      out += "\\uFFFD";
      ++i;
      continue;
    }
    const std::size_t length = decoded.length;
    if (decoded.code_point == 0x2028 || decoded.code_point == 0x2029) {
      append_escape(out, decoded.code_point);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  out += '"';
  return out;
}

}  // namespace orvane::shell
