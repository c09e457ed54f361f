#pragma once

// An exclusive lock on one file, held for as long as its owner keeps it (at most as long as the
// process: the system drops it however the process ends, a kill included, so a stale lock never
// stays behind).

#include <filesystem>
#include <string>

#include "base/result.h"

namespace orvane::shell {

struct LockError {
  enum class Kind {
    kBusy,    // another process (or another lock object of this one) holds the file
    kSystem,  // the file cannot be opened or locked at all
  };
  Kind kind = Kind::kSystem;
  std::string message;
};

class FileLock {
 public:
  // Both create the file (0600) when missing; programs this process starts do not inherit the
  // lock. `take` does not wait: a lock held elsewhere is `kBusy`. `acquire` waits its turn.
  static Result<FileLock, LockError> take(const std::filesystem::path& path);
  static Result<FileLock, LockError> acquire(const std::filesystem::path& path);

  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  bool held() const { return fd_ >= 0; }
  void release();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace orvane::shell
