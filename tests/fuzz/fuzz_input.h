#pragma once

// Splitting a fuzzer's bytes into the fields of one input.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane::fuzzing {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // The text up to the next `separator` (or to the end), consumed with the separator.
  std::string_view field(char separator = '\n') {
    const auto at = rest_.find(separator);
    std::string_view taken = rest_.substr(0, at);
    rest_ = at == std::string_view::npos ? std::string_view() : rest_.substr(at + 1);
    return taken;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace orvane::fuzzing
