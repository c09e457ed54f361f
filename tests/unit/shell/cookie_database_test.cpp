// A new cookie store is written whole, and its read-back refuses anything less than every cookie.

#include "shell/cookie_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <ostream>

#include "cookie_store_files.h"
#include "support/scratch_directory.h"

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

void run_sql(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

struct Case {
  const char* name;
  std::function<void(const fs::path&)> make;
  std::size_t expected;  // what the text file gave
  bool agrees;
};

// Failure messages name the row.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"EveryCookie", [](const fs::path& p) { ASSERT_TRUE(write_store(p, 300)); }, 300, true},
    {"NoCookieOfNone", [](const fs::path& p) { ASSERT_TRUE(write_store(p, 0)); }, 0, true},
    {"OneCookieShort",
     [](const fs::path& p) {
       ASSERT_TRUE(write_store(p, 300));
       run_sql(p, "DELETE FROM moz_cookies WHERE id = 7");
     },
     300, false},
    {"OneCookieMore", [](const fs::path& p) { ASSERT_TRUE(write_store(p, 301)); }, 300, false},
    // What a write on a full disk renamed into place before: nothing at all.
    {"AnEmptyFile", create_empty, 3, false},
    {"AnEmptyFileForNoCookie", create_empty, 0, false},
    {"NoTable", [](const fs::path& p) { run_sql(p, "CREATE TABLE other (x)"); }, 0, false},
    {"Damaged",
     [](const fs::path& p) {
       ASSERT_TRUE(write_store(p, 300));
       fs::resize_file(p, fs::file_size(p) / 2);
     },
     300, false},
};

class ReadBack : public ::testing::TestWithParam<Case> {};

TEST_P(ReadBack, AgreesOnlyWithEveryCookie) {
  testing::ScratchDirectory scratch;
  const fs::path store = scratch / "cookies.sqlite.import-test";
  GetParam().make(store);
  auto verified = verify_cookie_database(store, GetParam().expected);
  EXPECT_EQ(verified.has_value(), GetParam().agrees) << (verified ? "" : verified.error());
}

INSTANTIATE_TEST_SUITE_P(Stores, ReadBack, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteCookieDatabase, WritesWhatTheHttpLibraryReads) {
  testing::ScratchDirectory scratch;
  const fs::path store = scratch / "cookies.sqlite";
  ASSERT_TRUE(write_store(store, 2));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* row = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT name, value, host, path, expiry, isSecure, isHttpOnly, "
                               "sameSite FROM moz_cookies ORDER BY id",
                               -1, &row, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)), "cookie_0");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(row, 2)), "game.orvane.test");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(row, 3)), "/");
  EXPECT_EQ(sqlite3_column_int64(row, 4), 4102444800);
  EXPECT_EQ(sqlite3_column_int(row, 5), 1);
  EXPECT_EQ(sqlite3_column_int(row, 6), 1);
  EXPECT_EQ(sqlite3_column_int(row, 7), 1);
  ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(row, 6), 0);
  EXPECT_EQ(sqlite3_step(row), SQLITE_DONE);
  sqlite3_finalize(row);
  sqlite3_close(db);
}

TEST(WriteCookieDatabase, APathThatIsNoFileIsAnError) {
  testing::ScratchDirectory scratch;
  fs::create_directory(scratch / "cookies.sqlite");
  EXPECT_FALSE(write_cookie_database(scratch / "cookies.sqlite", numbered_cookies(3)));
}

TEST(WriteCookieDatabase, AMissingFileIsAnError) {
  testing::ScratchDirectory scratch;
  EXPECT_FALSE(write_cookie_database(scratch / "absent", numbered_cookies(3)));
}

}  // namespace
}  // namespace orvane::shell
