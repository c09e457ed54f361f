#pragma once

// Z85 (ZeroMQ RFC 32): binary frames as printable text, four bytes to five characters. Used for
// keys and tokens that must travel through text-only channels.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvane::z85 {

enum class Error {
  kBinaryLengthNotMultipleOf4,  // encode: Z85 has no padding, so frames come in 4-byte groups
  kTextLengthNotMultipleOf5,    // decode: text comes in 5-character groups
  kCharacterOutsideAlphabet,    // decode: a character that is not one of the 85 digits
  kGroupValueTooLarge,          // decode: a group whose value exceeds 0xFFFFFFFF
};

template <class T>
using Result = orvane::Result<T, Error>;

// The 85 digits, in value order.
inline constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Encodes `bytes`, whose length must be a multiple of 4. The empty frame encodes to "".
Result<std::string> encode(std::span<const std::uint8_t> bytes);

// Decodes `text`, whose length must be a multiple of 5. The length is checked before any
// character, so a wrong-length text always reports kTextLengthNotMultipleOf5.
Result<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace orvane::z85
