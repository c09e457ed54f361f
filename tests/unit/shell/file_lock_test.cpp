// The lock that makes two starts take turns: the second waits for the first, a released or
// dropped lock lets the next one in.

#include "shell/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/scratch_directory.h"

namespace orvane::shell {
namespace {

// flock locks belong to an open file, so two acquisitions in one process contend like two
// processes would.
TEST(FileLock, TheSecondHolderWaitsForTheFirstToLetGo) {
  testing::ScratchDirectory scratch;
  const auto path = scratch / "store.lock";
  auto first = FileLock::acquire(path);
  ASSERT_TRUE(first) << first.error();

  std::atomic<bool> released = false;
  std::atomic<bool> second_saw_release = false;
  std::thread second([&] {
    auto lock = FileLock::acquire(path);
    second_saw_release = lock && released;
  });
  // However long the first holds it, the second gets it only after the release.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  released = true;
  { FileLock gone = std::move(*first); }
  second.join();
  EXPECT_TRUE(second_saw_release);
}

TEST(FileLock, IsCreatedPrivateAndFreedWhenItsHolderEnds) {
  testing::ScratchDirectory scratch;
  const auto path = scratch / "store.lock";
  {
    auto lock = FileLock::acquire(path);
    ASSERT_TRUE(lock) << lock.error();
  }
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // A process that ends holds nothing: the kernel releases its locks.
  const pid_t child = fork();
  if (child == 0) {
    auto lock = FileLock::acquire(path);
    _exit(lock ? 0 : 1);  // ends still holding it
  }
  int child_status = 0;
  ASSERT_EQ(waitpid(child, &child_status, 0), child);
  ASSERT_EQ(WEXITSTATUS(child_status), 0);
  auto again = FileLock::acquire(path);
  EXPECT_TRUE(again) << again.error();
}

TEST(FileLock, AMissingDirectoryIsAnError) {
  testing::ScratchDirectory scratch;
  auto lock = FileLock::acquire(scratch / "absent" / "store.lock");
  ASSERT_FALSE(lock);
  EXPECT_NE(lock.error().find("absent/store.lock"), std::string::npos) << lock.error();
}

}  // namespace
}  // namespace orvane::shell
