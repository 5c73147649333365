#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>

#include "platform/automation/error.h"

namespace svx {

std::string fileSystemName(BStrView name) {
  if (name.find(u'\0') != BStrView::npos) raise(err::BadFileNameOrNumber);
  return utf8(name);
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<uint8_t> RegularFile::readAll(size_t limit) const {
  // The size at the open is a hint only: files of /proc say 0 and have more.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<int64_t>(size_, static_cast<int64_t>(limit))) + 1);
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > limit) raise(err::OutOfMemory);
      bytes.resize(std::min(bytes.size() * 2, limit + 1));
    }
    const ssize_t n = ::read(fd_, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raise(err::PathFileAccessError);
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > limit) raise(err::OutOfMemory);
  bytes.resize(used);
  return bytes;
}

void RegularFile::writeAll(std::span<const uint8_t> bytes) const {
  // A write past the file size limit is refused before a byte is written.
  if (const auto limit = fileSizeLimit()) {
    struct stat st {};
    const int flags = ::fcntl(fd_, F_GETFL);
    const off_t at = flags >= 0 && (flags & O_APPEND) ? (::fstat(fd_, &st) == 0 ? st.st_size : -1)
                                                      : ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || static_cast<uint64_t>(at) + bytes.size() > *limit) raise(err::PathFileAccessError);
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) raise(err::PathFileAccessError);
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
}

namespace {

int32_t openError(int e, FileOpen mode) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return mode == FileOpen::Read ? err::FileNotFound
             : mode == FileOpen::Append ? err::PathNotFound
                                        : err::PathFileAccessError;
    case EACCES:
    case EPERM:
    case EROFS: return mode == FileOpen::Append ? err::PermissionDenied : err::PathFileAccessError;
    default: return err::PathFileAccessError;
  }
}

}  // namespace

RegularFile openRegularFile(const std::string& path, FileOpen mode, int32_t& error) noexcept {
  RegularFile file;
  error = 0;
  if (path.find('\0') != std::string::npos) {
    error = err::BadFileNameOrNumber;
    return file;
  }
  // O_NONBLOCK: the open of a FIFO or a device returns at once (to be
  // refused below); for a regular file it changes nothing.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case FileOpen::Read: flags |= O_RDONLY; break;
    case FileOpen::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case FileOpen::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  do file.fd_ = ::open(path.c_str(), flags, 0666);
  while (file.fd_ < 0 && errno == EINTR);
  if (file.fd_ < 0) {
    error = openError(errno, mode);
    return file;
  }
  // The type and the size, and nothing else: a full fstat costs the log
  // record twice as much.
  struct statx st {};
  if (::statx(file.fd_, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE, &st) != 0) {
    struct stat full {};
    if (::fstat(file.fd_, &full) != 0) {
      error = err::PathFileAccessError;
      return RegularFile();
    }
    st.stx_mode = static_cast<uint16_t>(full.st_mode);
    st.stx_size = static_cast<uint64_t>(full.st_size);
  }
  if (!S_ISREG(st.stx_mode)) {
    error = err::PathFileAccessError;
    return RegularFile();
  }
  file.size_ = static_cast<int64_t>(st.stx_size);
  return file;
}

RegularFile openRegularFile(BStrView name, FileOpen mode) {
  int32_t error = 0;
  RegularFile file = openRegularFile(fileSystemName(name), mode, error);
  if (error) raise(error);
  return file;
}

namespace {

// Writes every byte from the file's start; false (errno set) when a write fails.
bool writeFromStart(int fd, std::span<const uint8_t> bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

bool aboveFileSizeLimit(size_t length) {
  const auto limit = fileSizeLimit();
  return limit && length > *limit;
}

// Rewrites an open file in place. Its room is taken first, so that a full
// disk fails while the old content is still whole.
void rewriteInPlace(int fd, int64_t oldSize, std::span<const uint8_t> bytes) {
  const auto length = static_cast<int64_t>(bytes.size());
  if (length > oldSize) {
    // Blocks taken without changing the size; a file system that cannot
    // take them ahead is written as it comes.
    int r;
    do r = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
    while (r != 0 && errno == EINTR);
    if (r != 0 && errno != EOPNOTSUPP && errno != ENOSYS) raise(err::PathFileAccessError);
  }
  if (!writeFromStart(fd, bytes)) raise(err::PathFileAccessError);
  if (length < oldSize && ::ftruncate(fd, length) != 0) raise(err::PathFileAccessError);
}

// The folder part of `path` ("" for a name in the working folder, else up
// to and with its last slash).
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name of the folder of `target` that no file has yet: its name, a dot
// before it and random letters after it.
std::string freshNameBeside(const std::string& target) {
  const std::string folder = folderOf(target);
  const std::string base = target.substr(folder.size(), 96);  // room left below NAME_MAX
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string suffix(8, 'x');
  for (char& c : suffix) c = letters[random() % (sizeof letters - 1)];
  return folder + "." + base + "." + suffix + ".tmp";
}

// A new file for the content of `target`, with `mode` (the umask applies):
// without a name in the target's folder where the file system makes such
// files (`name` then stays empty), so that a process killed while it writes
// leaves nothing behind; else under a fresh name beside it, set in `name`.
// Returns its descriptor, or -1 with errno set.
int createFor(const std::string& target, mode_t mode, std::string& name) {
  name.clear();
  const std::string folder = folderOf(target);
  int fd;
  do fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = freshNameBeside(target);
    do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file `fd` the name `name`; false (errno set) when it
// cannot (EEXIST when the name is taken).
bool linkUnnamed(int fd, const std::string& name) {
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno != ENOENT && errno != EPERM) return false;  // ENOENT: AT_EMPTY_PATH needs a privilege
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Where a save of `path` writes: `path` itself, or where its chain of
// symbolic links ends, whether a file is there or not. A loop raises 75.
std::string savedName(const std::string& path) {
  std::string name = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(name.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<size_t>(n) >= to.size()) raise(err::PathFileAccessError);
    to.resize(static_cast<size_t>(n));
    name = to.front() == '/' ? to : folderOf(name) + to;
  }
  raise(err::PathFileAccessError);
}

}  // namespace

namespace {
// The limit as last read; a child made by fork reads it again.
constexpr uint64_t kLimitUnknown = UINT64_MAX;
constexpr uint64_t kNoLimit = UINT64_MAX - 1;
std::atomic<uint64_t> knownLimit{kLimitUnknown};
}  // namespace

std::optional<uint64_t> fileSizeLimit() {
  static const bool forgottenInChildren = [] {
    ::pthread_atfork(nullptr, nullptr, [] { knownLimit.store(kLimitUnknown, std::memory_order_relaxed); });
    return true;
  }();
  (void)forgottenInChildren;
  uint64_t known = knownLimit.load(std::memory_order_relaxed);
  if (known == kLimitUnknown) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kNoLimit)
      known = kNoLimit;
    else
      known = static_cast<uint64_t>(limit.rlim_cur);
    knownLimit.store(known, std::memory_order_relaxed);
  }
  if (known == kNoLimit) return std::nullopt;
  return known;
}

void writeWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  if (path.find('\0') != std::string::npos) raise(err::BadFileNameOrNumber);
  if (path.empty() || aboveFileSizeLimit(bytes.size())) raise(err::PathFileAccessError);

  // A link is followed to the name it ends at: the file there is written,
  // the links stay.
  const std::string target = savedName(path);

  // The file there now: opened for writing (never waiting), to find a name
  // that is no regular file, or one the process may not write.
  RegularFile old;
  do old.fd_ = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  while (old.fd_ < 0 && errno == EINTR);
  if (!old && errno != ENOENT) raise(err::PathFileAccessError);
  struct stat st {};
  if (old && (::fstat(old.fd_, &st) != 0 || !S_ISREG(st.st_mode))) raise(err::PathFileAccessError);
  old.size_ = st.st_size;

  // A file of more than one name is rewritten in place, so that every name
  // keeps it.
  if (old && st.st_nlink > 1) return rewriteInPlace(old.fd_, old.size_, bytes);

  // The new file is readable by its owner alone until it has the old one's
  // owner and mode, and holds nothing before then; a file of a new name
  // gets the mode the umask gives from the start.
  std::string tempName;
  RegularFile temp;
  temp.fd_ = createFor(target, old ? 0600 : 0666, tempName);
  if (!temp) {
    if (old && (errno == EACCES || errno == EPERM)) return rewriteInPlace(old.fd_, old.size_, bytes);
    raise(err::PathFileAccessError);
  }
  const auto fail = [&] {
    if (!tempName.empty()) ::unlink(tempName.c_str());
    raise(err::PathFileAccessError);
  };
  if (old) {
    // The owner first (a change of owner clears the set-id bits of the
    // mode); where the process may not give the file away, the group alone.
    [[maybe_unused]] const bool owned = ::fchown(temp.fd_, st.st_uid, st.st_gid) == 0 ||
                                        ::fchown(temp.fd_, static_cast<uid_t>(-1), st.st_gid) == 0;
    if (::fchmod(temp.fd_, st.st_mode & 07777) != 0) fail();
  }
  if (!writeFromStart(temp.fd_, bytes) || ::fsync(temp.fd_) != 0) fail();
  if (tempName.empty()) {
    // Unnamed: linked as the target where no file has that name, else
    // under a fresh name that is then renamed over it.
    if (!old) {
      if (linkUnnamed(temp.fd_, target)) return;
      if (errno != EEXIST) fail();
    }
    for (int attempt = 0; tempName.empty(); ++attempt) {
      std::string name = freshNameBeside(target);
      if (linkUnnamed(temp.fd_, name)) tempName = std::move(name);
      else if (errno != EEXIST || attempt == 100) fail();
    }
  }
  const bool closed = ::close(std::exchange(temp.fd_, -1)) == 0;
  if (!closed || ::rename(tempName.c_str(), target.c_str()) != 0) fail();
}

void writeWholeFile(BStrView name, std::span<const uint8_t> bytes) { writeWholeFile(fileSystemName(name), bytes); }

}  // namespace svx
