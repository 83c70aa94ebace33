#include "document/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace velmora {

std::string ErrnoMessage(int errnum) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may or may not be `buffer`.
  const char* text = strerror_r(errnum, buffer, sizeof buffer);
  return text ? std::string(text) : "error " + std::to_string(errnum);
}

namespace {

// The process's umask, read without changing it: calling umask() to find
// out would race with other threads creating files.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
  }
  return 022;
}

// Folder and name of a path; the folder of "name" is ".".
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file a chain of symbolic links ends at, whether it exists or not (a
// dangling link names the file to create). A loop gives the path itself,
// which then fails as the system decides.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    if (target.front() != '/') {
      const std::string folder = SplitPath(current).first;
      target = (folder == "/" ? "/" : folder + "/") + target;
    }
    current = target;
  }
  return path;
}

// After the rename the new content is in place whatever happens here; a
// folder that cannot be synced (some file systems refuse) only makes the
// rename less durable, so its failure is not reported.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

std::string FolderMessage(const std::string& folder, int err) {
  return "the folder " + folder + " cannot be written (" + ErrnoMessage(err) + ")";
}

bool FolderNotWritable(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// Why a temporary file could not be made in `folder`.
std::string CreateError(const std::string& folder, int err) {
  return FolderNotWritable(err) ? FolderMessage(folder, err) : ErrnoMessage(err);
}

// "." + name + ".XXXXXX" within the folder's limit on names: a long name
// is cut (at a UTF-8 character boundary) to make room for the rest.
std::string TemporaryName(const std::string& folder, const std::string& name) {
  long max = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (max <= 0) max = NAME_MAX;
  const std::size_t room = static_cast<std::size_t>(std::max(max - 8, 1L));
  std::size_t keep = std::min(name.size(), room);
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + ".XXXXXX";
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "/" : folder + "/") + name;
}

std::atomic<bool> unnamedAllowed{true};

// The named temporary files in existence, for RemoveTemporaryFiles. A slot
// is 0 when free, 1 while it is being filled, 2 when it names a file.
struct TemporarySlot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
TemporarySlot temporaries[32];

int Remember(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(std::size(temporaries)); ++i) {
    int expected = 0;
    if (temporaries[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
      temporaries[i].state.store(2);
      return i;
    }
  }
  return -1;  // more writes at once than slots: that one is not cleaned up on a signal
}

}  // namespace

void RemoveTemporaryFiles() noexcept {
  for (auto& slot : temporaries)
    if (slot.state.load() == 2) unlink(slot.path);
}

void AtomicFile::AllowUnnamedTemporaries(bool allow) { unnamedAllowed = allow; }

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(std::string& error) {
  Discard();
  if (path_.empty()) {
    error = ErrnoMessage(ENOENT);
    return false;
  }
  target_ = FollowLinks(path_);
  auto [folder, name] = SplitPath(target_);
  if (name.empty()) {
    error = ErrnoMessage(EISDIR);
    return false;
  }
  struct stat existing;
  bool exists = stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    error = ErrnoMessage(EISDIR);
    return false;
  }
  // The rename would replace a file the user may not write; refuse as a
  // direct write would.
  if (exists && access(target_.c_str(), W_OK) != 0) {
    error = ErrnoMessage(errno);
    return false;
  }

  int fd = -1;
  if (unnamedAllowed && access("/proc/self/fd", X_OK) == 0) {
    fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Only a file system without unnamed files falls back to a named one.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      error = CreateError(folder, errno);
      return false;
    }
    unnamed_ = fd >= 0;
  }
  if (fd < 0) {
    int err = 0;
    const bool named = CreateNamed(err, [&fd](const std::string& candidate) {
      fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      return fd >= 0;
    });
    if (!named) {
      error = CreateError(folder, err);
      return false;
    }
  }
  // The file gets the permissions the replaced file had. A new unnamed file
  // took the umask as it was made; mkstemp makes a private one (0600), which
  // gets those a newly created file would have.
  if (exists && S_ISREG(existing.st_mode)) {
    (void)fchown(fd, existing.st_uid, existing.st_gid);
    (void)fchmod(fd, existing.st_mode & 07777);
  } else if (!unnamed_) {
    (void)fchmod(fd, 0666 & ~CurrentUmask());
  }
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    const int err = errno;
    close(fd);
    Discard();
    error = ErrnoMessage(err);
    return false;
  }
  return true;
}

bool AtomicFile::CreateNamed(int& err, const std::function<bool(const std::string&)>& create) {
  const auto [folder, name] = SplitPath(target_);
  // A name of mkstemp's form, tried until one is free. The name is in the
  // table RemoveTemporaryFiles reads before the file has it, so a signal
  // at any moment finds it; a name that turns out taken leaves the table
  // at once.
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<unsigned> counter{0};
  const std::string pattern = InFolder(folder, TemporaryName(folder, name));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = pattern;
    uint64_t v = (static_cast<uint64_t>(getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^
                 static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this));
    for (std::size_t i = candidate.size() - 6; i < candidate.size(); ++i, v /= 62) candidate[i] = kLetters[v % 62];
    slot_ = Remember(candidate);
    if (create(candidate)) {
      tempPath_ = candidate;
      return true;
    }
    err = errno;
    if (slot_ >= 0) temporaries[slot_].state.store(0);
    slot_ = -1;
    if (err != EEXIST) return false;
  }
  err = EEXIST;
  return false;
}

bool AtomicFile::LinkUnnamed(int& err) {
  const std::string fdPath = "/proc/self/fd/" + std::to_string(fileno(stream_));
  return CreateNamed(err, [&fdPath](const std::string& candidate) {
    return linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

bool AtomicFile::Commit(std::string& error) {
  if (!stream_) {
    error = ErrnoMessage(EBADF);
    return false;
  }
  int err = 0;
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) err = errno ? errno : EIO;
  if (!err && fsync(fileno(stream_)) != 0) err = errno;
  // The unnamed file gets its name only now, complete and on the disk; it
  // has it for no longer than the rename takes.
  if (!err && unnamed_ && !LinkUnnamed(err) && FolderNotWritable(err)) {
    Discard();
    error = FolderMessage(SplitPath(target_).first, err);
    return false;
  }
  if (std::fclose(stream_) != 0 && !err) err = errno ? errno : EIO;
  stream_ = nullptr;
  if (!err && rename(tempPath_.c_str(), target_.c_str()) != 0) err = errno;
  if (err) {
    Discard();
    error = ErrnoMessage(err);
    return false;
  }
  Forget();
  SyncFolder(SplitPath(target_).first);
  return true;
}

void AtomicFile::Forget() {
  if (slot_ >= 0) temporaries[slot_].state.store(0);
  slot_ = -1;
  tempPath_.clear();
  unnamed_ = false;
}

void AtomicFile::Discard() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!tempPath_.empty()) unlink(tempPath_.c_str());
  Forget();
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*, std::string&)>& write,
                         std::string& error) {
  AtomicFile file(path);
  if (!file.Open(error)) return false;
  std::string reason;
  if (!write(file.Stream(), reason)) {
    file.Discard();
    error = reason.empty() ? ErrnoMessage(EIO) : reason;
    return false;
  }
  return file.Commit(error);
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error) {
  return WriteFileAtomically(
      path,
      [&](std::FILE* f, std::string& reason) {
        errno = 0;
        if (size != 0 && std::fwrite(data, 1, size, f) != size) {
          reason = ErrnoMessage(errno ? errno : EIO);
          return false;
        }
        return true;
      },
      error);
}

}  // namespace velmora
