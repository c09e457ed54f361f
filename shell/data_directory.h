#pragma once

// Where the web engine keeps an application's persistent web data: the XDG data home joined with
// the application identifier. Pure, so the rules are tested without touching the environment.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane::shell {

// `xdg_data_home` counts only when it is an absolute path; otherwise the data home is
// `.local/share` in `home`. Without a usable home either, there is no data directory and the
// engine's own defaults apply.
std::optional<std::filesystem::path> web_data_directory(
    std::optional<std::string_view> xdg_data_home, std::optional<std::string_view> home,
    std::string_view identifier);

// The same, read from this process's environment (HOME, falling back to the password database).
std::optional<std::filesystem::path> web_data_directory_for(std::string_view identifier);

// The web data directory holds the player's login: only its owner may enter it. Creates
// `directory` as 0700 with its missing parents (those as any folder of the user's: 0777 less the
// umask). An existing directory open to others is tightened to its owner's bits, never recreated.
// The error is the system's message alone; the caller names the directory.
Result<void, std::string> make_private_directory(const std::filesystem::path& directory);

}  // namespace orvane::shell
