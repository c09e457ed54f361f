#include "shell/sqlite_check.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <system_error>
#include <vector>

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

fs::path with_suffix(const fs::path& path, const char* suffix) { return fs::path(path) += suffix; }

bool is_companion_name(const std::string& name) {
  return std::any_of(std::begin(kSqliteCompanions), std::end(kSqliteCompanions),
                     [&](const char* suffix) { return name.ends_with(suffix); });
}

std::string utc_stamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Keeps the newest kDamagedStoresKept of `<path>.damaged-*`; their stamps sort by time.
void prune_damaged(const fs::path& path) {
  const std::string prefix = path.filename().string() + ".damaged-";
  std::vector<fs::path> kept;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && !is_companion_name(name)) kept.push_back(entry.path());
  }
  std::sort(kept.begin(), kept.end());
  while (kept.size() > static_cast<std::size_t>(kDamagedStoresKept)) {
    remove_stale_companions(kept.front());
    fs::remove(kept.front(), error);
    kept.erase(kept.begin());
  }
}

}  // namespace

StoreCheck check_sqlite_store(const fs::path& path, long budget) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return {StoreHealth::Undecided, error.message()};
  // SQLite takes an empty file for an empty database, but a store is never empty once made:
  // an empty one is what a write that found no room left behind.
  if (size == 0) return {StoreHealth::Damaged, "the file is empty"};

  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  std::unique_ptr<sqlite3, SqliteCloser> db(raw);
  if (opened != SQLITE_OK) {
    return {StoreHealth::Undecided, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened)};
  }
  sqlite3_busy_timeout(db.get(), 2000);
  // Called every 1,000 steps; a non-zero answer interrupts the check.
  sqlite3_progress_handler(
      db.get(), 1000, [](void* left) { return (*static_cast<long*>(left) -= 1000) < 0 ? 1 : 0; },
      &budget);

  sqlite3_stmt* raw_statement = nullptr;
  int step = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check(1)", -1, &raw_statement, nullptr);
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw_statement, sqlite3_finalize);
  std::string first_row;
  if (step == SQLITE_OK) {
    step = sqlite3_step(statement.get());
    if (step == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement.get(), 0);
      first_row = text ? reinterpret_cast<const char*>(text) : "";
      step = sqlite3_step(statement.get());
    }
  }
  switch (step & 0xff) {  // the primary result code
    case SQLITE_DONE:
      if (first_row == "ok") return {StoreHealth::Usable, {}};
      return {StoreHealth::Damaged, first_row};
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return {StoreHealth::Damaged, sqlite3_errmsg(db.get())};
    default:  // busy, interrupted, out of memory, an input/output error
      return {StoreHealth::Undecided, sqlite3_errmsg(db.get())};
  }
}

Result<fs::path, std::string> set_aside_damaged(const fs::path& path,
                                                std::chrono::system_clock::time_point now) {
  const fs::path base = with_suffix(path, (".damaged-" + utc_stamp(now)).c_str());
  fs::path aside = base;
  for (int n = 2; fs::exists(aside) || fs::exists(with_suffix(aside, "-journal")); ++n) {
    aside = with_suffix(base, ("-" + std::to_string(n)).c_str());
  }
  std::error_code error;
  for (const char* suffix : kSqliteCompanions) {
    const fs::path companion = with_suffix(path, suffix);
    if (!fs::exists(companion, error)) continue;
    fs::rename(companion, with_suffix(aside, suffix), error);
    if (error)
      return unexpected("cannot move " + companion.string() + " aside: " + error.message());
  }
  fs::rename(path, aside, error);
  if (error) return unexpected("cannot move " + path.string() + " aside: " + error.message());
  prune_damaged(path);
  return aside;
}

void remove_stale_companions(const fs::path& path) {
  std::error_code ignored;
  for (const char* suffix : kSqliteCompanions) fs::remove(with_suffix(path, suffix), ignored);
}

}  // namespace orvane::shell
