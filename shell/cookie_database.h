#pragma once

// The cookie store's file as the HTTP library reads and writes it: an SQLite database with one
// table, `moz_cookies`, one row a cookie. The client writes it itself only when it builds a new
// store; from then on the library alone writes to it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/result.h"

namespace orvane::shell {

struct StoredCookie {
  std::string name;
  std::string value;
  std::string host;
  std::string path;
  std::int64_t expiry = 0;  // seconds since the epoch
  bool secure = false;
  bool http_only = false;
  int same_site = 0;  // the library's same-site policy number
};

// Writes `cookies` into the new, empty database file at `path`, in one transaction that is on
// the disk when this returns.
Result<void, std::string> write_cookie_database(const std::filesystem::path& path,
                                                std::span<const StoredCookie> cookies);

// Reads a newly written store back: it must pass the integrity check and hold exactly `expected`
// cookies. A store that holds fewer (a disk that filled up, a write that failed half-way) is
// refused, so that it never takes the place of the cookies it was meant to hold.
Result<void, std::string> verify_cookie_database(const std::filesystem::path& path,
                                                 std::size_t expected);

}  // namespace orvane::shell
