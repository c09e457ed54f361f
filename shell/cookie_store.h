#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

#include "base/result.h"

namespace orvane::shell {

// Where the engine keeps the cookies of a web data directory: an SQLite database, so that every
// change is one atomic commit and a crash or a kill at any moment leaves the store readable with
// either the old or the new cookie in it.
inline constexpr const char* kCookieStoreName = "cookies.sqlite";
// The plain-text cookie file of earlier releases. The engine rewrites it in place (truncate, then
// write) on every change, so a kill between the two emptied it; it is only read now, never written.
inline constexpr const char* kTextCookieFileName = "cookies";

// Points `manager`'s cookies at the store in `directory`. On the first start with a text cookie
// file and no store yet, its unexpired cookies are copied into the store first, so a player who
// was logged in stays logged in; the text file is left as it is for an older release to find.
// A failed import is reported but does not stop the store from being used.
Result<void, std::string> use_cookie_store(WebKitWebsiteDataManager* manager,
                                           const std::filesystem::path& directory);

}  // namespace orvane::shell
