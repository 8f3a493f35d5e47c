#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/sjis.h"

namespace platform {

namespace {

// The entry of `dir` that matches `leaf` ignoring case, or an empty string.
std::string find_entry(const std::string& dir, const std::string& leaf) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (engine::equal_ignoring_case(e->d_name, leaf.c_str())) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

bool file_exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

bool is_directory(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string resolve_name(const std::string& name) {
  if (name.empty() || file_exists(name)) return name;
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

bool remove_file(const std::string& name) { return ::unlink(resolve_name(name).c_str()) == 0; }

bool directory_writable(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  return ::access(dir.c_str(), W_OK) == 0;
}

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
  ::close(in);
  if (::close(out) != 0) ok = false;
  if (!ok) ::unlink(to.c_str());
  return ok;
}

bool make_directories(const std::string& dir) {
  if (dir.empty() || is_directory(dir)) return !dir.empty();
  const std::size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !make_directories(dir.substr(0, slash))) return false;
  return ::mkdir(dir.c_str(), 0755) == 0 || is_directory(dir);
}

std::string temporary_directory() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && *tmp != '\0' && is_directory(tmp)) return tmp;
  return "/tmp";
}

std::int64_t free_space(const std::string& path) {
  struct statvfs sv;
  if (::statvfs(path.empty() ? "." : path.c_str(), &sv) != 0) return -1;
  return static_cast<std::int64_t>(sv.f_bavail) * static_cast<std::int64_t>(sv.f_frsize);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(resolve_name(a).c_str(), &sa) != 0 || ::stat(resolve_name(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform
