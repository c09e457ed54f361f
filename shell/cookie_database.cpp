#include "shell/cookie_database.h"

#include <sqlite3.h>

#include <memory>

#include "shell/sqlite_check.h"

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

// The table as the HTTP library creates it; it reads exactly these columns.
constexpr const char* kCreateTable =
    "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT, "
    "path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER, isHttpOnly INTEGER, "
    "sameSite INTEGER)";
constexpr const char* kInsert =
    "INSERT INTO moz_cookies VALUES (NULL, ?1, ?2, ?3, ?4, ?5, NULL, ?6, ?7, ?8)";

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Result<Database, std::string> open(const fs::path& path, int flags) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Database db(raw, sqlite3_close);
  if (opened != SQLITE_OK) {
    return unexpected(std::string(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened)));
  }
  return db;
}

std::string failure(const fs::path& path, sqlite3* db) {
  return path.string() + ": " + sqlite3_errmsg(db);
}

bool bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
}

bool insert(sqlite3_stmt* statement, const StoredCookie& cookie) {
  sqlite3_reset(statement);
  return bind_text(statement, 1, cookie.name) && bind_text(statement, 2, cookie.value) &&
         bind_text(statement, 3, cookie.host) && bind_text(statement, 4, cookie.path) &&
         sqlite3_bind_int64(statement, 5, cookie.expiry) == SQLITE_OK &&
         sqlite3_bind_int(statement, 6, cookie.secure ? 1 : 0) == SQLITE_OK &&
         sqlite3_bind_int(statement, 7, cookie.http_only ? 1 : 0) == SQLITE_OK &&
         sqlite3_bind_int(statement, 8, cookie.same_site) == SQLITE_OK &&
         sqlite3_step(statement) == SQLITE_DONE;
}

}  // namespace

Result<void, std::string> write_cookie_database(const fs::path& path,
                                                std::span<const StoredCookie> cookies) {
  auto db = open(path, SQLITE_OPEN_READWRITE);
  if (!db) return unexpected(path.string() + ": " + db.error());
  sqlite3* raw = db->get();
  // The file is new and thrown away on any failure, so its rollback journal may live in memory:
  // no other file has to be written for it. The commit is synced to the disk.
  if (sqlite3_exec(raw, "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = FULL; BEGIN", nullptr,
                   nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(raw, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return unexpected(failure(path, raw));
  }
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(raw, kInsert, -1, &raw_statement, nullptr) != SQLITE_OK) {
    return unexpected(failure(path, raw));
  }
  Statement statement(raw_statement, sqlite3_finalize);
  for (const StoredCookie& cookie : cookies) {
    if (!insert(statement.get(), cookie)) return unexpected(failure(path, raw));
  }
  statement.reset();
  if (sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return unexpected(failure(path, raw));
  }
  if (sqlite3_close(db->release()) != SQLITE_OK) return unexpected(path.string() + ": not closed");
  return {};
}

Result<void, std::string> verify_cookie_database(const fs::path& path, std::size_t expected) {
  if (StoreCheck check = check_sqlite_store(path); check.health != StoreHealth::Usable) {
    return unexpected(path.string() + " does not read back: " + check.detail);
  }
  auto db = open(path, SQLITE_OPEN_READONLY);
  if (!db) return unexpected(path.string() + ": " + db.error());
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(db->get(), "SELECT count(*) FROM moz_cookies", -1, &raw_statement,
                         nullptr) != SQLITE_OK) {
    return unexpected(failure(path, db->get()));
  }
  Statement statement(raw_statement, sqlite3_finalize);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return unexpected(failure(path, db->get()));
  const auto stored = static_cast<std::size_t>(sqlite3_column_int64(statement.get(), 0));
  if (stored != expected) {
    return unexpected(path.string() + " holds " + std::to_string(stored) + " cookies of " +
                      std::to_string(expected));
  }
  return {};
}

}  // namespace orvane::shell
