#include "shell/data_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace orvane::shell {
namespace {

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

std::optional<std::string_view> home_directory() {
  if (auto home = env("HOME"); home && !home->empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return std::string_view(entry->pw_dir);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> web_data_directory(
    std::optional<std::string_view> xdg_data_home, std::optional<std::string_view> home,
    std::string_view identifier) {
  std::filesystem::path data_home;
  if (xdg_data_home && std::filesystem::path(*xdg_data_home).is_absolute()) {
    data_home = *xdg_data_home;
  } else if (home && std::filesystem::path(*home).is_absolute()) {
    data_home = std::filesystem::path(*home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  return data_home / identifier;
}

std::optional<std::filesystem::path> web_data_directory_for(std::string_view identifier) {
  return web_data_directory(env("XDG_DATA_HOME"), home_directory(), identifier);
}

}  // namespace orvane::shell
