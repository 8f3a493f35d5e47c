#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/sjis.h"

// Names are Shift-JIS bytes. A std::filesystem::path made from a std::string keeps its bytes as
// they are (no conversion on POSIX), and native() gives them back the same; the wide forms and the
// constructors that take a locale would convert them as text of another encoding, so only narrow
// strings go in and out here. Every call takes an error_code: a failure is a result (false, no
// match, -1), never an exception.

namespace platform {

namespace fs = std::filesystem;

namespace {

// The entry of `dir` that matches `leaf` ignoring case, or an empty string (also when `dir` cannot
// be read). Entries come in directory order, as readdir gives them; "." and ".." never match, as
// resolve_name asks only for other names.
std::string find_entry(const std::string& dir, const std::string& leaf) {
  // readdir(3) itself: a directory_iterator makes a path object of every entry on the way.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (base::equal_ignoring_case(e->d_name, leaf.c_str())) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

bool file_exists(const std::string& name) {
  std::error_code ec;
  return fs::exists(fs::path(name), ec);
}

bool is_directory(const std::string& name) {
  std::error_code ec;
  return fs::is_directory(fs::path(name), ec);
}

std::string resolve_name(const std::string& name) {
  if (name.empty() || file_exists(name)) return name;
  // Most often only the last component is missing, in a directory that exists as given (a name
  // asked for in another case): then every component before it stays, and only that directory is
  // searched.
  const std::size_t last = name.rfind('/');
  const std::string last_leaf = name.substr(last == std::string::npos ? 0 : last + 1);
  if (!last_leaf.empty() && last_leaf != "." && last_leaf != "..") {
    const std::string parent = last == std::string::npos ? std::string() : name.substr(0, last + 1);
    if (parent.empty() || is_directory(parent)) {
      const std::string match = find_entry(parent, last_leaf);
      return match.empty() ? name : parent + match;
    }
  }
  // Walk the components; keep each one that exists, replace a missing one by its case-insensitive
  // match. The first component that cannot be matched leaves the rest as given.
  std::string out;
  std::size_t i = 0;
  if (name[0] == '/') {
    out = "/";
    i = 1;
  }
  while (i <= name.size()) {
    std::size_t slash = name.find('/', i);
    if (slash == std::string::npos) slash = name.size();
    std::string leaf = name.substr(i, slash - i);
    std::string dir = out;
    std::string candidate = out + leaf;
    if (!leaf.empty() && leaf != "." && leaf != ".." && !file_exists(candidate)) {
      std::string match = find_entry(dir, leaf);
      if (match.empty()) return name;
      candidate = out + match;
    }
    out = candidate;
    if (slash < name.size()) out += '/';
    i = slash + 1;
  }
  return out;
}

// stat(2), not last_write_time: file_time_type holds nanoseconds in 64 bits (about 1678 to 2262),
// so a time outside that span, which file systems store, fails or wraps; st_mtim is exact.
bool file_mtime(const std::string& name, timespec& t) {
  struct stat st;
  if (::stat(resolve_name(name).c_str(), &st) != 0) return false;
  t = st.st_mtim;
  return true;
}

int compare_time(const timespec& a, const timespec& b) {
  if (a.tv_sec != b.tv_sec) return a.tv_sec < b.tv_sec ? -1 : 1;
  if (a.tv_nsec != b.tv_nsec) return a.tv_nsec < b.tv_nsec ? -1 : 1;
  return 0;
}

// unlink(2), not fs::remove, which also removes an empty directory.
bool remove_file(const std::string& name) { return ::unlink(resolve_name(name).c_str()) == 0; }

// access(2): std::filesystem has no writability test. Its permissions are the mode bits alone, which
// tell neither a read-only mount, nor access control lists, nor whose the directory is.
bool directory_writable(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  // "a" gives ".", "/a" gives "/" and "/x/a" gives "/x".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  return ::access(dir.c_str(), W_OK) == 0;
}

// By hand, not fs::copy_file: that gives the copy the source's permissions instead of 0644 and
// leaves a partial copy behind when a write fails.
bool copy_file(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[8192];
  for (;;) {
    const ssize_t r = ::read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = r == 0;
      break;
    }
    for (ssize_t done = 0; done < r;) {
      const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  // The copy keeps the source's modification time, so that an index copied with its text still
  // holds for the copy of the text (its fingerprint records the text's time).
  struct stat st;
  if (ok && ::fstat(in, &st) == 0) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  if (!ok) ::unlink(to.c_str());
  return ok;
}

bool read_whole_file(const std::string& name, std::string& bytes) {
  bytes.clear();
  // Only a regular file: a FIFO would wait for a writer, a device never end.
  const int fd = ::open(resolve_name(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = r == 0;
      break;
    }
    bytes.append(buf, static_cast<std::size_t>(r));
  }
  ::close(fd);
  return ok;
}

bool replace_file(const std::string& name, std::string_view bytes) {
  std::string target = resolve_name(name);
  struct stat st {};
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    // The file the link leads to is replaced, and the link stays.
    char* real = ::realpath(target.c_str(), nullptr);
    if (real == nullptr) return false;
    target = real;
    std::free(real);
    if (::lstat(target.c_str(), &st) != 0) return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = dir + "." + leaf + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  // The data is on the disk before the name moves to it, so a crash leaves the old file or the new.
  if (ok && ::fsync(fd) != 0) ok = false;
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    errno = saved;
  }
  return ok;
}

// mkdir(2), not fs::create_directories, which makes directories with mode 0777 (less the umask).
bool make_directories(const std::string& dir) {
  if (dir.empty() || is_directory(dir)) return !dir.empty();
  const std::size_t slash = dir.rfind('/');
  // Parents come first: for "a/b/c" the recursion makes "a", then "a/b". It stops at a name
  // without a slash or directly under the root.
  if (slash != std::string::npos && slash > 0 && !make_directories(dir.substr(0, slash))) return false;
  // The second test accepts a directory that another process made meanwhile, and a name like
  // "a/b/", whose parent step has already made it.
  return ::mkdir(dir.c_str(), 0755) == 0 || is_directory(dir);
}

// Not fs::temp_directory_path, which also reads TMP, TEMP and TEMPDIR and fails instead of giving
// /tmp when the variable names no directory.
std::string temporary_directory() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && *tmp != '\0' && is_directory(tmp)) return tmp;
  return "/tmp";
}

// fs::space gives statvfs's figure for the space an unprivileged user may take: f_bavail blocks of
// f_frsize bytes (all ones, so -1, when the file system reports either as unknown).
std::int64_t free_space(const std::string& path) {
  std::error_code ec;
  const fs::space_info info = fs::space(path.empty() ? fs::path(".") : fs::path(path), ec);
  if (ec) return -1;
  return static_cast<std::int64_t>(info.available);
}

// stat(2), not fs::equivalent, which never finds a device, FIFO or socket the same as itself.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(resolve_name(a).c_str(), &sa) != 0 || ::stat(resolve_name(b).c_str(), &sb) != 0) return false;
  // Inode numbers are unique only within one device, so both must agree. Hard links and symbolic
  // links to one file therefore count as the same.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform
