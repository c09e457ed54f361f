#include "shell/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace orvane::shell {
namespace {

// flock, not fcntl: its lock belongs to this open file, so a second lock in the same process
// contends like another process would, and closing some other descriptor of the file never
// drops it.
Result<int, LockError> lock_file(const std::filesystem::path& path, int operation) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return unexpected(LockError{LockError::Kind::kSystem,
                                "cannot open " + path.string() + ": " + std::strerror(errno)});
  }
  int status;
  do {
    status = ::flock(fd, operation);
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return unexpected(LockError{LockError::Kind::kBusy, path.string() + " is locked"});
    }
    return unexpected(LockError{LockError::Kind::kSystem,
                                "cannot lock " + path.string() + ": " + std::strerror(error)});
  }
  return fd;
}

}  // namespace

Result<FileLock, LockError> FileLock::take(const std::filesystem::path& path) {
  auto fd = lock_file(path, LOCK_EX | LOCK_NB);
  if (!fd) return unexpected(std::move(fd.error()));
  return FileLock(*fd);
}

Result<FileLock, LockError> FileLock::acquire(const std::filesystem::path& path) {
  auto fd = lock_file(path, LOCK_EX);
  if (!fd) return unexpected(std::move(fd.error()));
  return FileLock(*fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() { release(); }

// Closing the only descriptor of the open file releases the lock.
void FileLock::release() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace orvane::shell
