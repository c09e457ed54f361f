// The web data directory holds the login: whatever the umask, only its owner may enter it, and an
// existing directory is tightened in place, never recreated.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <ostream>

#include "shell/data_directory.h"
#include "support/scratch_directory.h"

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

class WithUmask {
 public:
  explicit WithUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~WithUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

struct Case {
  const char* name;
  mode_t umask;
  int existing_mode;  // -1: the directory is missing, with its parents
  unsigned expected_mode;
};

// Failure messages name the row.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"MissingUnderTheUsualUmask", 022, -1, 0700},    {"MissingUnderAnOpenUmask", 0, -1, 0700},
    {"ExistingOpenToAll", 022, 0777, 0700},          {"ExistingReadableByOthers", 022, 0755, 0700},
    {"ExistingOpenToTheGroup", 027, 0750, 0700},     {"ExistingPrivate", 022, 0700, 0700},
    {"ExistingWithoutWriteLeftSo", 022, 0555, 0500},
};

class PrivateDirectory : public ::testing::TestWithParam<Case> {};

TEST_P(PrivateDirectory, OnlyItsOwnerMayEnter) {
  const Case& c = GetParam();
  testing::ScratchDirectory scratch;
  const fs::path directory = scratch / "home/.local/share/fr.orvane.rorivedavu";
  ino_t inode = 0;
  if (c.existing_mode >= 0) {
    fs::create_directories(directory);
    std::ofstream(directory / "cookies.sqlite") << "kept";
    ::chmod(directory.c_str(), static_cast<mode_t>(c.existing_mode));
    struct stat status {};
    ::stat(directory.c_str(), &status);
    inode = status.st_ino;
  }
  {
    WithUmask mask(c.umask);
    auto made = make_private_directory(directory);
    ASSERT_TRUE(made) << made.error();
  }
  EXPECT_EQ(mode_of(directory), c.expected_mode);
  if (c.existing_mode >= 0) {
    struct stat status {};
    ::stat(directory.c_str(), &status);
    EXPECT_EQ(status.st_ino, inode) << "the directory was recreated";
    ::chmod(directory.c_str(), 0700);
    EXPECT_TRUE(fs::exists(directory / "cookies.sqlite"));
  } else {
    // The parents are folders of the user's like any other: the umask decides.
    EXPECT_EQ(mode_of(directory.parent_path()), 0777u & ~c.umask);
  }
}

INSTANTIATE_TEST_SUITE_P(Directories, PrivateDirectory, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateDirectory, AFileInTheWayIsAnError) {
  testing::ScratchDirectory scratch;
  std::ofstream(scratch / "fr.orvane.rorivedavu") << "not a directory";
  EXPECT_FALSE(make_private_directory(scratch / "fr.orvane.rorivedavu"));
}

}  // namespace
}  // namespace orvane::shell
