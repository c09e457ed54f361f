// The store check on a table of files as a disk, a torn write or a stray program leaves them;
// moving a damaged store aside with its journal.

#include "shell/sqlite_check.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <set>

#include "cookie_store_files.h"
#include "support/scratch_directory.h"

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

// Stores are built on disk, damaged in a chosen way and given to check_sqlite_store, which answers
// Usable, Damaged or Undecided. Further tests cover a journal left by an open transaction, a check
// that runs out of budget, and set_aside_damaged, which renames a store and prunes older copies.
// The row count makes the file large enough to be cut or overwritten in the middle, and to exceed
// a small budget.
constexpr int kCookies = 2000;  // a store of many pages

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller goes on.
void write_all(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string random_bytes(std::size_t count) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 rng(1313);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(rng());
  return bytes;
}

// ASSERT_TRUE returns from this function only; a caller carries on after a failure, though the
// test is marked failed.
void valid(const fs::path& path) { ASSERT_TRUE(write_store(path, kCookies)); }

struct Case {
  const char* name;
  std::function<void(const fs::path&)> make;
  StoreHealth expected;
};

// Failure messages name the row.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Damaged is expected where the content itself is wrong. A directory at the store's path gives
// Undecided instead, since it says nothing about a store's content.
const Case kCases[] = {
    {"AValidStore", valid, StoreHealth::Usable},
    {"AnEmptyFile", create_empty, StoreHealth::Damaged},
    {"RandomBytes", [](const fs::path& p) { write_all(p, random_bytes(4096)); },
     StoreHealth::Damaged},
    {"AFewBytes", [](const fs::path& p) { write_all(p, "SQLite"); }, StoreHealth::Damaged},
    {"AnotherHeader",
     [](const fs::path& p) {
       valid(p);
       std::string bytes = read_all(p);
       // An SQLite file starts with a 16-byte magic string that ends in a zero byte. The explicit
       // length keeps that zero, and the replacement has equal size, so nothing after it moves.
       bytes.replace(0, 16, std::string("SQLite format 4\0", 16));
       write_all(p, bytes);
     },
     StoreHealth::Damaged},
    {"TruncatedToHalfItsPages",
     [](const fs::path& p) {
       valid(p);
       // Rounds half the size down to a multiple of 4096, so the cut falls on a block boundary:
       // 413,696 bytes (101 blocks) become 204,800 (50 blocks).
       fs::resize_file(p, fs::file_size(p) / 2 / 4096 * 4096);
     },
     StoreHealth::Damaged},
    {"ATornPageInTheMiddle",
     [](const fs::path& p) {
       valid(p);
       std::string bytes = read_all(p);
       // One aligned block in the middle is overwritten. The header and the file size stay right,
       // so only reading further into the file can reveal the damage.
       bytes.replace(bytes.size() / 2 / 4096 * 4096, 4096, random_bytes(4096));
       write_all(p, bytes);
     },
     StoreHealth::Damaged},
    {"ADirectory", [](const fs::path& p) { fs::create_directory(p); }, StoreHealth::Undecided},
};

class StoreCheckOf : public ::testing::TestWithParam<Case> {};

TEST_P(StoreCheckOf, Judges) {
  testing::ScratchDirectory scratch;
  const fs::path store = scratch / "cookies.sqlite";
  GetParam().make(store);
  const StoreCheck check = check_sqlite_store(store);
  EXPECT_EQ(check.health, GetParam().expected) << check.detail;
  // The detail is required only for Damaged, where it has to give a reason.
  if (check.health == StoreHealth::Damaged) {
    EXPECT_FALSE(check.detail.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, StoreCheckOf, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

int count_rows(const fs::path& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM moz_cookies", -1, &statement, nullptr);
  // A failed open or prepare leaves no statement to step, so the result is -1, which cannot be
  // mistaken for an empty table's 0.
  const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
  // The statement has to be finalized first, because sqlite3_close refuses to close a connection
  // that still has one.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// A writer killed in a transaction leaves a store whose changed pages are only made whole by
// its journal. That is the normal state after a kill, never damage: the check rolls it back.
TEST(StoreCheck, AJournalLeftByAKilledWriterIsRolledBackNotTakenForDamage) {
  testing::ScratchDirectory scratch;
  const fs::path live = scratch / "live.sqlite";
  valid(live);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(live.c_str(), &writer), SQLITE_OK);
  // A tiny cache makes the writer spill changed pages into the file before the commit.
  ASSERT_EQ(sqlite3_exec(writer,
                         "PRAGMA cache_size = 2; BEGIN; DELETE FROM moz_cookies WHERE id % 3 = 0;"
                         "UPDATE moz_cookies SET value = 'changed';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The files as a kill in the middle of the transaction leaves them.
  const fs::path store = scratch / "cookies.sqlite";
  // Both copies must be taken while the transaction is open, because the rollback below restores
  // the live file and ends its journal.
  fs::copy_file(live, store);
  // += appends to the file name without a separator. SQLite looks for the journal under the
  // store's name plus "-journal", so the copy needs the matching name.
  fs::copy_file(fs::path(live) += "-journal", fs::path(store) += "-journal");
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  // After the rollback the live file has its old content again, so a difference proves that the
  // copy holds uncommitted pages.
  ASSERT_NE(read_all(store), read_all(live)) << "the writer did not spill; no journal to test";

  const StoreCheck check = check_sqlite_store(store);
  EXPECT_EQ(check.health, StoreHealth::Usable) << check.detail;
  // The transaction had deleted every row whose id is divisible by 3; finding all 2000 shows that
  // the journal was applied.
  EXPECT_EQ(count_rows(store), kCookies);
}

TEST(StoreCheck, ACheckBeyondItsBudgetDecidesNothing) {
  testing::ScratchDirectory scratch;
  const fs::path store = scratch / "cookies.sqlite";
  valid(store);
  // The second argument is the budget, here too small for this store. The default budget then
  // finds the same file Usable, so giving up must not alter it.
  EXPECT_EQ(check_sqlite_store(store, 1000).health, StoreHealth::Undecided);
  EXPECT_EQ(check_sqlite_store(store).health, StoreHealth::Usable);
}

// Directory iteration has no set order; a std::set makes the comparison independent of it.
std::set<std::string> names_in(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(SetAsideDamaged, MovesTheStoreWithItsJournalAndKeepsTheNewestFew) {
  testing::ScratchDirectory scratch;
  const fs::path store = scratch / "cookies.sqlite";
  const auto day = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16};
  for (int n = 0; n < 5; ++n) {
    write_all(store, "damaged " + std::to_string(n));
    write_all(fs::path(store) += "-journal", "journal " + std::to_string(n));
    // The time is passed in, so the names are predictable: n = 0 to 4 gives 10:00 to 14:00 UTC.
    // Three stores remain, from 12:00 on, each with its journal.
    auto aside = set_aside_damaged(store, day + std::chrono::hours(10 + n));
    ASSERT_TRUE(aside) << aside.error();
    EXPECT_EQ(read_all(*aside), "damaged " + std::to_string(n));
  }
  EXPECT_EQ(names_in(scratch.path()), (std::set<std::string>{
                                          "cookies.sqlite.damaged-20261216T120000Z",
                                          "cookies.sqlite.damaged-20261216T120000Z-journal",
                                          "cookies.sqlite.damaged-20261216T130000Z",
                                          "cookies.sqlite.damaged-20261216T130000Z-journal",
                                          "cookies.sqlite.damaged-20261216T140000Z",
                                          "cookies.sqlite.damaged-20261216T140000Z-journal",
                                      }));
}

TEST(SetAsideDamaged, TwoInTheSameSecondKeepBoth) {
  testing::ScratchDirectory scratch;
  const fs::path store = scratch / "cookies.sqlite";
  // Read once and used for both calls, so the two names compete for the same second. The returned
  // path must hold "second", and two files must remain, or the first was overwritten.
  const auto now = std::chrono::system_clock::now();
  write_all(store, "first");
  ASSERT_TRUE(set_aside_damaged(store, now));
  write_all(store, "second");
  auto second = set_aside_damaged(store, now);
  ASSERT_TRUE(second);
  EXPECT_EQ(read_all(*second), "second");
  EXPECT_EQ(names_in(scratch.path()).size(), 2u);
}

}  // namespace
}  // namespace orvane::shell
