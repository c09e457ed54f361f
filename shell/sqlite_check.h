#pragma once

// Finding out, before a store is handed to its user, whether an SQLite database file can be used,
// and moving a damaged one aside so that a fresh store can take its place.

#include <chrono>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace orvane::shell {

enum class StoreHealth {
  Usable,
  Damaged,
  // The check could not finish (the file is busy, unreadable or larger than the check's budget):
  // nothing is known to be wrong, so the store is used as it is.
  Undecided,
};

struct StoreCheck {
  StoreHealth health;
  std::string detail;  // why, for the diagnostic line; empty when usable
};

// How much work one check may do, in SQLite virtual-machine steps: about 80 times what a store
// of 5,000 cookies needs (60,000 steps, about a millisecond), so the check's cost stays bounded
// whatever lies on the disk (bench/cookie_store_bench.cpp measures both).
inline constexpr long kStoreCheckBudget = 5'000'000;

// Reads the header and runs SQLite's quick integrity check on `path`. The database is opened for
// writing, as its user would open it, so that a journal left by a killed writer is rolled back
// rather than taken for damage.
StoreCheck check_sqlite_store(const std::filesystem::path& path, long budget = kStoreCheckBudget);

// The files SQLite keeps beside a database while it writes; they belong to that database alone.
inline constexpr const char* kSqliteCompanions[] = {"-journal", "-wal", "-shm"};

// How many damaged stores are kept for a look by hand; the oldest go first.
inline constexpr int kDamagedStoresKept = 3;

// Renames `path` and its companions to `<path>.damaged-<UTC time>` (the companions first, so that
// no journal is ever left to be played into the fresh store) and removes the oldest damaged
// stores beyond kDamagedStoresKept. Returns the new name.
Result<std::filesystem::path, std::string> set_aside_damaged(
    const std::filesystem::path& path, std::chrono::system_clock::time_point now);

// Removes the companions of a database that no longer exists, before a new one takes its name.
void remove_stale_companions(const std::filesystem::path& path);

}  // namespace orvane::shell
