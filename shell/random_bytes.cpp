#include "shell/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace orvane::shell {

Result<void, std::string> random_bytes(std::span<std::uint8_t> out) {
  return random_bytes(out, ::getrandom);
}

Result<void, std::string> random_bytes(std::span<std::uint8_t> out, RandomSource source) {
  std::size_t filled = 0;
  for (int attempt = 0; attempt < kRandomAttempts && filled < out.size(); ++attempt) {
    const ssize_t got = source(out.data() + filled, out.size() - filled, 0);
    if (got < 0 && errno != EINTR) {
      return unexpected(std::string("the kernel's random source failed: ") + std::strerror(errno));
    }
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  if (filled < out.size()) {
    return unexpected(std::string("the kernel's random source gave too few bytes"));
  }
  return {};
}

}  // namespace orvane::shell
