#include "page_bridge/invoke_key.h"

#include <array>
#include <cstdint>

#include "shell/random_bytes.h"
#include "z85/z85.h"

namespace orvane::bridge {

Result<std::string, std::string> make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = shell::random_bytes(bytes); !filled) return unexpected(filled.error());
  auto text = z85::encode(bytes);
  if (!text) return unexpected(std::string("z85 encoding failed"));
  return std::move(*text);
}

bool key_matches(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

}  // namespace orvane::bridge
