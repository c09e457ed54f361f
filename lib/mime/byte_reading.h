#pragma once

// Bounds-checked reads of fixed-size fields from a resource header, shared by the sniffing
// files. Not part of the library's interface.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mime/sniffing.h"

namespace orvane::mime::detail {

// Whether `input` holds `expected` at `offset`; false when it would run past the end.
inline bool bytes_equal(Bytes input, std::size_t offset, std::string_view expected) {
  if (offset > input.size() || input.size() - offset < expected.size()) return false;
  const Bytes window = input.subspan(offset, expected.size());
  return std::equal(expected.begin(), expected.end(), window.begin(),
                    [](char e, std::uint8_t b) { return static_cast<std::uint8_t>(e) == b; });
}

// Callers check that the field lies inside `input`.
inline std::uint32_t read_u32_big_endian(Bytes input, std::size_t offset) {
  return (std::uint32_t{input[offset]} << 24) | (std::uint32_t{input[offset + 1]} << 16) |
         (std::uint32_t{input[offset + 2]} << 8) | std::uint32_t{input[offset + 3]};
}

inline std::uint32_t read_u32_little_endian(Bytes input, std::size_t offset) {
  return std::uint32_t{input[offset]} | (std::uint32_t{input[offset + 1]} << 8) |
         (std::uint32_t{input[offset + 2]} << 16) | (std::uint32_t{input[offset + 3]} << 24);
}

inline std::uint16_t read_u16_little_endian(Bytes input, std::size_t offset) {
  return static_cast<std::uint16_t>(input[offset] | (input[offset + 1] << 8));
}

}  // namespace orvane::mime::detail
