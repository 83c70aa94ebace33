#include "document/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "document/files/AtomicFile.h"

namespace velmora {

int OpenRegularFile(const std::string& path, std::string& reason) {
  // O_NONBLOCK only for the open: on a FIFO without a writer a plain open
  // waits for good.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    reason = ErrnoMessage(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? ErrnoMessage(EISDIR) : "not a regular file";
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool ReadRegularFile(const std::string& path, std::size_t cap, std::string& content, bool* truncated) {
  content.clear();
  if (truncated) *truncated = false;
  std::string reason;
  const int fd = OpenRegularFile(path, reason);
  if (fd < 0) return false;
  // One byte past the cap tells a file of exactly `cap` bytes from a
  // larger one.
  std::string buffer(cap + 1, '\0');
  std::size_t used = 0;
  while (used < buffer.size()) {
    const ssize_t n = read(fd, buffer.data() + used, buffer.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  if (used > cap) {
    used = cap;
    if (truncated) *truncated = true;
  }
  buffer.resize(used);
  content = std::move(buffer);
  return true;
}

}  // namespace velmora
