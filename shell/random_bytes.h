#pragma once

// Bytes from the kernel's random source, for the secrets of a run (the invoke key, the nonces of
// the own origin's pages). A source that keeps failing is an error, never a wait without end.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace orvane::shell {

// Shaped like getrandom(2): fills up to `length` bytes, or returns -1 with errno set.
using RandomSource = ssize_t (*)(void* buffer, std::size_t length, unsigned int flags);

// Interruptions and short reads are retried, a bounded number of times.
inline constexpr int kRandomAttempts = 16;

// Fills `out` completely, or says why it could not.
Result<void, std::string> random_bytes(std::span<std::uint8_t> out);
Result<void, std::string> random_bytes(std::span<std::uint8_t> out, RandomSource source);

}  // namespace orvane::shell
