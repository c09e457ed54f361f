#include "shell/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace orvane::shell {

Result<FileLock, LockError> FileLock::take(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return unexpected(LockError{LockError::Kind::kSystem,
                                "cannot open " + path.string() + ": " + std::strerror(errno)});
  }
  // flock, not fcntl: its lock belongs to this open file, so a second take() in the same process
  // is refused as well, and closing some other descriptor of the file never drops it.
  int status;
  do {
    status = ::flock(fd, LOCK_EX | LOCK_NB);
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
  return FileLock(fd);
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

void FileLock::release() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace orvane::shell
