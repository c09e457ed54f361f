#pragma once

// Where the web engine keeps an application's persistent web data: the XDG data home joined with
// the application identifier. Pure, so the rules are tested without touching the environment.

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvane::shell {

// `xdg_data_home` counts only when it is an absolute path; otherwise the data home is
// `.local/share` in `home`. Without a usable home either, there is no data directory and the
// engine's own defaults apply.
std::optional<std::filesystem::path> web_data_directory(
    std::optional<std::string_view> xdg_data_home, std::optional<std::string_view> home,
    std::string_view identifier);

// The same, read from this process's environment (HOME, falling back to the password database).
std::optional<std::filesystem::path> web_data_directory_for(std::string_view identifier);

}  // namespace orvane::shell
