#pragma once

// An exclusive advisory lock (flock) on a file, held while the object lives. Two processes that
// take the same lock run the guarded work one after the other; the kernel drops the lock when
// its holder ends, so a killed holder never blocks the next one.

#include <filesystem>
#include <string>

#include "base/result.h"

namespace orvane::shell {

class FileLock {
 public:
  // Waits until this process holds the lock on `path`, creating the file (0600) when missing.
  static Result<FileLock, std::string> acquire(const std::filesystem::path& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace orvane::shell
