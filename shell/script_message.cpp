#include "shell/script_message.h"

namespace orvane::shell {

std::size_t TextMessage::length() const {
  // Every code point but those beyond the BMP (four bytes, two units) is one unit: count the
  // bytes that start one, and once more those that start four.
  std::size_t units = 0;
  for (const char c : text_) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

std::optional<std::string> TextMessage::text(std::size_t max_bytes) const {
  if (text_.size() > max_bytes) return std::nullopt;
  return std::string(text_);
}

std::string TextMessage::head(std::size_t count) const {
  std::size_t units = 0;
  std::size_t end = 0;
  for (; end < text_.size(); ++end) {
    const auto byte = static_cast<unsigned char>(text_[end]);
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
    if (units > count) break;
  }
  return std::string(text_.substr(0, end));
}

}  // namespace orvane::shell
