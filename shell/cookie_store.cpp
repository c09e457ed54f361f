#include "shell/cookie_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "shell/cookie_database.h"
#include "shell/file_lock.h"
#include "shell/glib_handle.h"
#include "shell/sqlite_check.h"

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPartialSuffix = ".import-";

// The line's bytes as they are: g_printerr would convert them to the locale's character set, and
// under LANG=C a path with an accent would come out as one that cannot be found.
void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

// Whether `path` exists; nullopt when that cannot be found out.
std::optional<bool> present(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error && error != std::errc::no_such_file_or_directory) return std::nullopt;
  return fs::exists(status);
}

// The unexpired cookies of the text file, through the HTTP library's own reader. That reader
// takes a file it cannot read for a file without cookies, so the file is read once first: an
// unreadable file must end in a retry, not in an empty store.
Result<std::vector<StoredCookie>, std::string> read_text_cookies(const fs::path& text) {
  std::ifstream probe(text, std::ios::binary);
  const std::string contents{std::istreambuf_iterator<char>(probe), {}};
  if (!probe.is_open() || probe.bad()) return unexpected("cannot read " + text.string());
  auto reader = GRef<SoupCookieJar>::adopt(soup_cookie_jar_text_new(text.c_str(), TRUE));
  GSList* cookies = soup_cookie_jar_all_cookies(reader.get());
  std::vector<StoredCookie> stored;
  for (GSList* item = cookies; item != nullptr; item = item->next) {
    auto* cookie = static_cast<SoupCookie*>(item->data);
    // Every line of the file has an expiry; the store keeps only cookies that have one.
    if (GDateTime* expires = soup_cookie_get_expires(cookie)) {
      stored.push_back({soup_cookie_get_name(cookie), soup_cookie_get_value(cookie),
                        soup_cookie_get_domain(cookie), soup_cookie_get_path(cookie),
                        g_date_time_to_unix(expires), soup_cookie_get_secure(cookie) != FALSE,
                        soup_cookie_get_http_only(cookie) != FALSE,
                        static_cast<int>(soup_cookie_get_same_site_policy(cookie))});
    }
    soup_cookie_free(cookie);
  }
  g_slist_free(cookies);
  return stored;
}

void sync_directory(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Builds the store under a temporary name (0600: it holds the login), reads it back, and renames
// it into place only when it holds every cookie. On any failure no store is left behind.
Result<void, std::string> make_store(const fs::path& store,
                                     const std::vector<StoredCookie>& cookies) {
  std::string partial = store.string() + kPartialSuffix + "XXXXXX";
  const int fd = g_mkstemp_full(partial.data(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return unexpected("cannot create " + partial + ": " + std::strerror(errno));
  ::close(fd);
  Result<void, std::string> made = write_cookie_database(partial, cookies);
  if (made) made = verify_cookie_database(partial, cookies.size());
  std::error_code error;
  if (made) {
    remove_stale_companions(store);  // a journal of a store gone would be played into this one
    fs::rename(partial, store, error);
    if (error) made = unexpected("cannot rename " + partial + ": " + error.message());
  }
  if (!made) {
    fs::remove(partial, error);
    return made;
  }
  sync_directory(store.parent_path());
  return {};
}

// What a start killed while it built a store left behind (earlier releases built it under
// the name `<store>.import`, beside its journal). Only called under the lock, so no other start
// is building one now.
void remove_partial_stores(const fs::path& store) {
  const std::string prefix = store.filename().string() + ".import";
  std::error_code error;
  std::vector<fs::path> partials;
  for (const auto& entry : fs::directory_iterator(store.parent_path(), error)) {
    if (entry.path().filename().string().starts_with(prefix)) partials.push_back(entry.path());
  }
  for (const fs::path& partial : partials) fs::remove_all(partial, error);
}

// Leaves a usable store at `store`, or says why there is none.
Result<void, std::string> prepare_store(const fs::path& store, const fs::path& text) {
  remove_partial_stores(store);
  std::optional<bool> exists = present(store);
  if (!exists) return unexpected("cannot look for " + store.string());
  if (*exists) {
    const StoreCheck check = check_sqlite_store(store);
    if (check.health != StoreHealth::Damaged) return {};
    auto aside = set_aside_damaged(store, std::chrono::system_clock::now());
    if (!aside) return unexpected(aside.error());
    say("the cookie store " + store.string() + " is damaged (" + check.detail + "); kept as " +
        aside->filename().string() + ", a new store is made");
  }
  std::vector<StoredCookie> cookies;
  std::error_code error;
  const bool has_text = fs::is_regular_file(text, error);
  if (error && error != std::errc::no_such_file_or_directory) {
    return unexpected("cannot look for " + text.string() + ": " + error.message());
  }
  if (has_text) {
    auto read = read_text_cookies(text);
    if (!read) return unexpected(read.error());
    cookies = std::move(*read);
  }
  return make_store(store, cookies);
}

}  // namespace

void use_cookie_store(WebKitWebsiteDataManager* manager, const fs::path& directory) {
  const fs::path store = directory / kCookieStoreName;
  // Without the lock (a directory that cannot be written) nothing can be built either; an
  // existing store is still checked and used.
  auto lock = FileLock::acquire(directory / kCookieStoreLockName);
  if (!lock) say(lock.error().message);
  if (auto prepared = prepare_store(store, directory / kTextCookieFileName); !prepared) {
    say("no cookie store: the cookies of this run are not kept (" + prepared.error() + ")");
    return;
  }
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), store.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

}  // namespace orvane::shell
