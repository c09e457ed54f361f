#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace orvane::shell {

// Where the engine keeps the cookies of a web data directory: an SQLite database, so that every
// change is one atomic commit and a crash or a kill at any moment leaves the store readable with
// either the old or the new cookie in it.
inline constexpr const char* kCookieStoreName = "cookies.sqlite";
// The plain-text cookie file of earlier releases. The engine rewrites it in place (truncate, then
// write) on every change, so a kill between the two emptied it; it is only read now, never written.
inline constexpr const char* kTextCookieFileName = "cookies";
// Held while the store is checked and made, so that two starts at once take turns.
inline constexpr const char* kCookieStoreLockName = "cookies.lock";

// Points `manager`'s cookies at the store in `directory`, after making sure it can be used:
// - a damaged store is moved aside (kept for a look by hand) and a new one is made;
// - a new store starts with the unexpired cookies of the text file when there is one, so a
//   player who was logged in stays logged in; the text file is left as it is.
// A new store takes its place only once it holds every cookie. When it cannot be made (a full
// disk, a directory that cannot be written), the cookies of this run stay in memory, the text
// file stays for the next start to try again, and one line on standard error says why.
void use_cookie_store(WebKitWebsiteDataManager* manager, const std::filesystem::path& directory);

}  // namespace orvane::shell
