// The lock that keeps a second process off files the first is using (`take`), or makes two
// starts take turns (`acquire`).

#include "shell/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/scratch_directory.h"

namespace orvane::shell {
namespace {

class FileLockTest : public ::testing::Test {
 protected:
  testing::ScratchDirectory scratch_;
  const std::filesystem::path folder_ = scratch_.path();
};

TEST_F(FileLockTest, ASecondTakeIsRefusedUntilTheFirstIsReleased) {
  auto first = FileLock::take(folder_ / "lock");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(std::filesystem::status(folder_ / "lock").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  auto second = FileLock::take(folder_ / "lock");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, LockError::Kind::kBusy);

  first->release();
  auto third = FileLock::take(folder_ / "lock");
  EXPECT_TRUE(third);
}

TEST_F(FileLockTest, AMovedLockStaysHeld) {
  auto taken = FileLock::take(folder_ / "lock");
  ASSERT_TRUE(taken);
  FileLock kept = std::move(*taken);
  EXPECT_TRUE(kept.held());
  EXPECT_FALSE(FileLock::take(folder_ / "lock"));
}

TEST_F(FileLockTest, ALockDiesWithItsProcess) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = FileLock::take(folder_ / "lock");
    char byte = held ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    pause();  // killed below, never ends by itself
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  EXPECT_FALSE(FileLock::take(folder_ / "lock"));

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(FileLock::take(folder_ / "lock"));
}

TEST_F(FileLockTest, AcquireWaitsForTheHolderToLetGo) {
  auto first = FileLock::acquire(folder_ / "lock");
  ASSERT_TRUE(first) << first.error().message;

  std::atomic<bool> released = false;
  std::atomic<bool> second_saw_release = false;
  std::thread second([&] {
    auto lock = FileLock::acquire(folder_ / "lock");
    second_saw_release = lock && released;
  });
  // However long the first holds it, the second gets it only after the release.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  released = true;
  first->release();
  second.join();
  EXPECT_TRUE(second_saw_release);
}

TEST_F(FileLockTest, AMissingFolderIsASystemError) {
  auto taken = FileLock::take(folder_ / "missing" / "lock");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().kind, LockError::Kind::kSystem);
  EXPECT_NE(taken.error().message.find("missing/lock"), std::string::npos);
  auto acquired = FileLock::acquire(folder_ / "missing" / "lock");
  ASSERT_FALSE(acquired);
  EXPECT_EQ(acquired.error().kind, LockError::Kind::kSystem);
}

}  // namespace
}  // namespace orvane::shell
