// The random source of the run's secrets: fills completely, or fails; never waits without end.

#include "shell/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace orvane::shell {
namespace {

// Fake sources with getrandom's signature and return convention (a byte count, or -1 with errno
// set) are passed to random_bytes in place of the kernel. The table pairs each with the error text
// it must lead to, or with a complete fill. A last test uses the default source.
ssize_t always_interrupted(void*, std::size_t, unsigned int) {
  errno = EINTR;
  return -1;
}

ssize_t not_implemented(void*, std::size_t, unsigned int) {
  errno = ENOSYS;
  return -1;
}

// No progress and no errno: a loop that merely retried until the buffer was full would never end.
ssize_t never_any_byte(void*, std::size_t, unsigned int) { return 0; }

// Eight bytes take eight calls, so the caller must advance its pointer and shrink the length after
// each one.
ssize_t one_byte_at_a_time(void* buffer, std::size_t length, unsigned int) {
  if (length == 0) return 0;
  *static_cast<std::uint8_t*>(buffer) = 0xA5;
  return 1;
}

// A source has no argument to carry state, so the count lives outside it; only the first call
// fails.
int interruptions = 0;
ssize_t interrupted_once(void* buffer, std::size_t length, unsigned int) {
  if (interruptions++ == 0) {
    errno = EINTR;
    return -1;
  }
  std::fill_n(static_cast<std::uint8_t*>(buffer), length, std::uint8_t{0x5A});
  return static_cast<ssize_t>(length);
}

struct Case {
  const char* name;
  RandomSource source;
  // The whole message is compared, including the system's text for errno.
  const char* error;  // nullptr: filled
};

const Case kCases[] = {
    {"AlwaysInterrupted", always_interrupted, "the kernel's random source gave too few bytes"},
    {"NotImplemented", not_implemented,
     "the kernel's random source failed: Function not implemented"},
    {"NeverAnyByte", never_any_byte, "the kernel's random source gave too few bytes"},
    {"OneByteAtATime", one_byte_at_a_time, nullptr},
    {"InterruptedOnce", interrupted_once, nullptr},
};

class RandomBytes : public ::testing::TestWithParam<Case> {};

TEST_P(RandomBytes, FillsOrFails) {
  const Case& c = GetParam();
  // Starts as zeros, and the fakes write only non-zero bytes, so a zero left at the end marks a
  // place that was never filled.
  std::array<std::uint8_t, 8> bytes{};
  auto filled = random_bytes(bytes, c.source);
  if (c.error != nullptr) {
    ASSERT_FALSE(filled.has_value());
    EXPECT_EQ(filled.error(), c.error);
  } else {
    ASSERT_TRUE(filled.has_value()) << filled.error();
    EXPECT_TRUE(std::none_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RandomBytes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(RandomBytesFromTheKernel, FillsAndDiffers) {
  std::array<std::uint8_t, 32> first{};
  std::array<std::uint8_t, 32> second{};
  ASSERT_TRUE(random_bytes(first).has_value());
  ASSERT_TRUE(random_bytes(second).has_value());
  // Two untouched buffers would both be zeros and fail here, while two real 32-byte fills are
  // equal with a chance of only 1 in 2^256.
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace orvane::shell
