#include "z85/z85.h"

#include <array>

namespace orvane::z85 {
namespace {

constexpr std::uint8_t kNotADigit = 0xFF;

constexpr std::array<std::uint8_t, 256> make_digit_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotADigit);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}

constexpr std::array<std::uint8_t, 256> kDigitValues = make_digit_values();

}  // namespace

Result<std::string> encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return orvane::unexpected(Error::kBinaryLengthNotMultipleOf4);
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // Each group is a big-endian 32-bit number written most significant digit first.
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    for (int d = 4; d >= 0; --d) {
      group[d] = kAlphabet[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

Result<std::vector<std::uint8_t>> decode(std::string_view text) {
  if (text.size() % 5 != 0) return orvane::unexpected(Error::kTextLengthNotMultipleOf5);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    // 64 bits hold 85^5 - 1, so an oversized group is seen rather than wrapped.
    std::uint64_t value = 0;
    for (std::size_t d = 0; d < 5; ++d) {
      std::uint8_t digit = kDigitValues[static_cast<unsigned char>(text[i + d])];
      if (digit == kNotADigit) return orvane::unexpected(Error::kCharacterOutsideAlphabet);
      value = value * 85 + digit;
    }
    if (value > 0xFFFFFFFFu) return orvane::unexpected(Error::kGroupValueTooLarge);
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
  return bytes;
}

}  // namespace orvane::z85
