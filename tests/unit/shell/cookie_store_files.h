#pragma once

// Cookie stores for the tests, written the way the client writes a new store.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/cookie_database.h"

namespace orvane::shell {

inline std::vector<StoredCookie> numbered_cookies(int count) {
  std::vector<StoredCookie> cookies;
  for (int i = 0; i < count; ++i) {
    cookies.push_back({"cookie_" + std::to_string(i), std::string(40, 'v') + std::to_string(i),
                       "game.orvane.test", "/", 4102444800, true, i % 2 == 0, 1});
  }
  return cookies;
}

// A new empty file, as the client makes it before it writes a store into it.
inline void create_empty(const std::filesystem::path& path) { std::ofstream{path}; }

inline Result<void, std::string> write_store(const std::filesystem::path& path, int count) {
  create_empty(path);
  return write_cookie_database(path, numbered_cookies(count));
}

}  // namespace orvane::shell
