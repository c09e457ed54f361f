#include "shell/cookie_store.h"

#include <system_error>

#include "shell/glib_handle.h"

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

// Copies the text file's cookies into a new store through the HTTP library's own readers and
// writers. The store is built under a temporary name and renamed into place only when complete,
// so a kill during the import leaves no half store behind and the next start imports again.
// The text reader drops expired cookies and gives every other one its expiry, and the store
// keeps only cookies with an expiry: nothing lives longer than it did before.
Result<void, std::string> import_text_cookies(const fs::path& text, const fs::path& store) {
  const fs::path partial = fs::path(store) += ".import";
  const fs::path partial_journal = fs::path(partial) += "-journal";
  std::error_code ignored;
  fs::remove(partial, ignored);
  fs::remove(partial_journal, ignored);

  auto reader = GRef<SoupCookieJar>::adopt(soup_cookie_jar_text_new(text.c_str(), TRUE));
  auto writer = GRef<SoupCookieJar>::adopt(soup_cookie_jar_db_new(partial.c_str(), FALSE));
  GSList* cookies = soup_cookie_jar_all_cookies(reader.get());
  for (GSList* item = cookies; item != nullptr; item = item->next) {
    soup_cookie_jar_add_cookie(writer.get(), static_cast<SoupCookie*>(item->data));  // takes it
  }
  g_slist_free(cookies);
  writer.reset();  // closes the database: every cookie is committed

  std::error_code error;
  fs::rename(partial, store, error);
  if (error) {
    fs::remove(partial, ignored);
    return unexpected("could not import the cookies of " + text.string() + ": " + error.message());
  }
  return {};
}

}  // namespace

Result<void, std::string> use_cookie_store(WebKitWebsiteDataManager* manager,
                                           const fs::path& directory) {
  const fs::path store = directory / kCookieStoreName;
  const fs::path text = directory / kTextCookieFileName;
  Result<void, std::string> imported;
  std::error_code error;
  if (!fs::exists(store, error) && fs::is_regular_file(text, error)) {
    imported = import_text_cookies(text, store);
  }
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), store.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return imported;
}

}  // namespace orvane::shell
