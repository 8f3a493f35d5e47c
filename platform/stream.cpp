#include "platform/stream.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/textcode.h"

namespace platform {

namespace {

std::int64_t g_write_budget = -1;  // bytes that may still be written; -1 = no fault
Stream* g_mapped = nullptr;        // streams that hold a mapping, linked through next_mapped_

// A write that honours the injected fault; returns bytes written or -1. An appending stream
// writes at the end with write(2), which pipes, FIFOs and terminals accept; the others write at
// their position.
ssize_t guarded_write(int fd, const void* p, std::size_t n, off_t at, bool append) {
  if (g_write_budget >= 0) {
    if (g_write_budget == 0) {
      errno = ENOSPC;
      return -1;
    }
    if (static_cast<std::int64_t>(n) > g_write_budget) n = static_cast<std::size_t>(g_write_budget);
  }
  ssize_t w = append ? ::write(fd, p, n) : ::pwrite(fd, p, n, at);
  if (w > 0 && g_write_budget >= 0) g_write_budget -= w;
  return w;
}

}  // namespace

struct StreamFaults {
  static bool replace_lost_pages(const void* address) { return Stream::replace_lost_pages(address); }
};

namespace {

struct sigaction g_previous_bus;  // the SIGBUS action before ours
bool g_bus_handler = false;

// A read of a mapped page past the end of a file that another program has shortened raises
// SIGBUS. When the page belongs to a stream's mapping, the mapping is replaced by zero pages and
// the read goes on; any other SIGBUS gets the action it had before.
void on_bus(int sig, siginfo_t* info, void* context) {
  if (StreamFaults::replace_lost_pages(info->si_addr)) return;
  if ((g_previous_bus.sa_flags & SA_SIGINFO) && g_previous_bus.sa_sigaction) {
    g_previous_bus.sa_sigaction(sig, info, context);
    return;
  }
  ::sigaction(SIGBUS, &g_previous_bus, nullptr);  // the fault comes again and takes that action
}

void install_bus_handler() {
  if (g_bus_handler) return;
  struct sigaction sa {};
  sa.sa_sigaction = on_bus;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  if (::sigaction(SIGBUS, &sa, &g_previous_bus) == 0) g_bus_handler = true;
}

}  // namespace

bool Stream::replace_lost_pages(const void* address) {
  const unsigned char* a = static_cast<const unsigned char*>(address);
  for (Stream* s = g_mapped; s; s = s->next_mapped_) {
    if (a < s->map_ || a >= s->map_ + s->map_len_) continue;
    void* p = ::mmap(const_cast<unsigned char*>(s->map_), s->map_len_, PROT_READ,
                     MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    s->map_lost_ = true;
    return true;
  }
  return false;
}

// After the file shrank under the mapping: the zero pages go, and reads see the file again.
void Stream::drop_lost_mapping() {
  if (map_lost_) unmap();
}

void set_write_fault_after(std::int64_t bytes) { g_write_budget = bytes < 0 ? -1 : bytes; }

Stream::Stream(std::size_t buffer_size)
    : own_(new unsigned char[buffer_size < 16 ? 16 : buffer_size]),
      cap_(buffer_size < 16 ? 16 : buffer_size),
      buf_(own_) {}

Stream::~Stream() {
  close();
  delete[] own_;
}

bool Stream::open(const char* name, const char* mode) {
  close();
  bool plus = std::strchr(mode, '+') != nullptr;
  int flags = 0;
  switch (mode[0]) {
    case 'r':
      flags = plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      return false;
  }
  std::string path = resolve_name(name);
  if (is_directory(path)) return false;
  if (flags & O_TRUNC) {
    // Truncating a file that a mapping still covers would make reading that mapping fault.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) drop_mappings_of(st.st_dev, st.st_ino);
  }
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  start(fd, mode, path);
  return true;
}

bool Stream::adopt(int fd, const char* mode, const char* name) {
  close();
  if (fd < 0 || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return false;
  start(fd, mode, name);
  return true;
}

void Stream::start(int fd, const char* mode, const std::string& path) {
  ++changes_;
  const bool plus = std::strchr(mode, '+') != nullptr;
  fd_ = fd;
  name_ = path;
  append_ = mode[0] == 'a';
  writable_ = mode[0] != 'r' || plus;
  readable_ = mode[0] == 'r' || plus;
  eof_ = error_ = false;
  buf_ = own_;
  buf_pos_ = 0;
  buf_len_ = cur_ = 0;
  dirty_lo_ = dirty_hi_ = 0;
  npush_ = 0;
  sequential_ = false;
  decoder_ = nullptr;
  decoded_.clear();
  decoded_at_ = 0;
  raw_pos_ = 0;
  raw_done_ = false;
  struct stat st;
  mappable_ = false;
  regular_ = false;
  if (::fstat(fd, &st) == 0) {
    regular_ = S_ISREG(st.st_mode);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    mappable_ = mode[0] == 'r' && S_ISREG(st.st_mode);
  }
}

bool Stream::close() {
  if (fd_ < 0) return true;
  ++changes_;
  // A write that failed earlier is reported here too, as fclose does.
  bool ok = flush_dirty() && !error_;
  unmap();
  mappable_ = false;
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  return ok;
}

void Stream::read_through_buffer() {
  unmap();
  mappable_ = false;
}

void Stream::set_decoder(DocumentDecoder* decoder) {
  read_through_buffer();
  decoder_ = decoder;
  raw_pos_ = tell();
}

ssize_t Stream::read_raw(void* dst, std::size_t n, std::int64_t at) {
  for (;;) {
    // A pipe, FIFO or terminal cannot be read at a position; it is read in order instead.
    ssize_t r = sequential_ ? ::read(fd_, dst, n) : ::pread(fd_, dst, n, static_cast<off_t>(at));
    if (r < 0 && errno == ESPIPE && !sequential_) {
      sequential_ = true;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

bool Stream::fill_decoded() {
  buf_ = own_;
  buf_pos_ += static_cast<std::int64_t>(cur_);
  buf_len_ = cur_ = 0;
  while (decoded_at_ >= decoded_.size()) {
    decoded_.clear();
    decoded_at_ = 0;
    if (raw_done_) return false;
    unsigned char raw[8192];
    const ssize_t r = read_raw(raw, sizeof raw, raw_pos_);
    if (r < 0) {
      error_ = true;
      return false;
    }
    if (r == 0) {
      decoder_->finish(decoded_);
      raw_done_ = true;
      continue;
    }
    raw_pos_ += r;
    decoder_->feed(std::string_view(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(r)), decoded_);
  }
  std::size_t n = decoded_.size() - decoded_at_;
  if (n > cap_) n = cap_;
  std::memcpy(own_, decoded_.data() + decoded_at_, n);
  decoded_at_ += n;
  buf_len_ = n;
  return true;
}

void Stream::unmap() {
  if (!map_) return;
  if (buf_ == map_) use_own_buffer();
  ::munmap(const_cast<unsigned char*>(map_), map_len_);
  map_ = nullptr;
  map_len_ = 0;
  map_lost_ = false;
  for (Stream** p = &g_mapped; *p; p = &(*p)->next_mapped_) {
    if (*p == this) {
      *p = next_mapped_;
      break;
    }
  }
  next_mapped_ = nullptr;
}

void Stream::drop_mappings_of(std::uint64_t device, std::uint64_t inode) {
  for (Stream* s = g_mapped; s;) {
    Stream* next = s->next_mapped_;
    if (s->device_ == device && s->inode_ == inode) {
      s->unmap();
      s->mappable_ = false;  // the file may shrink from now on: plain reads only
    }
    s = next;
  }
}

// Leaves the mapping for the stream's own buffer, empty, at the same position.
void Stream::use_own_buffer() {
  buf_pos_ += static_cast<std::int64_t>(cur_);
  buf_ = own_;
  buf_len_ = cur_ = 0;
}

// Serves reads at `position` from the mapping, mapping the file (again, when it has grown) as
// needed. False when the position lies past the end of the file or the file is not worth mapping
// (no larger than the own buffer) or cannot be mapped; reads then go through the own buffer.
bool Stream::map_from(std::int64_t position) {
  drop_lost_mapping();
  if (!mappable_ || position < 0) return false;
  // A file that grows while it is read (records appended to a dictionary) is read a little past
  // the old end through the own buffer; it is mapped again once the read lies an eighth beyond.
  if (map_ && static_cast<std::uint64_t>(position) >= map_len_ &&
      static_cast<std::uint64_t>(position) < map_len_ + map_len_ / 8)
    return false;
  if (!map_ || static_cast<std::uint64_t>(position) >= map_len_) {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    if (st.st_size <= static_cast<off_t>(cap_) || position >= st.st_size) return false;
    const std::size_t len = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
      mappable_ = false;
      return false;
    }
    install_bus_handler();
    unmap();
    map_ = static_cast<const unsigned char*>(p);
    map_len_ = len;
    next_mapped_ = g_mapped;
    g_mapped = this;
  }
  buf_ = map_;
  buf_pos_ = 0;
  buf_len_ = map_len_;
  cur_ = static_cast<std::size_t>(position);
  return true;
}

bool Stream::flush_dirty() {
  if (dirty_hi_ <= dirty_lo_) return true;
  std::size_t off = dirty_lo_;
  while (off < dirty_hi_) {
    ssize_t w = guarded_write(fd_, own_ + off, dirty_hi_ - off,
                              static_cast<off_t>(buf_pos_ + static_cast<std::int64_t>(off)), append_);
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = true;
      // The unwritten bytes are dropped so that a later flush does not retry them for ever.
      dirty_lo_ = dirty_hi_ = 0;
      return false;
    }
    if (w == 0) {
      error_ = true;
      dirty_lo_ = dirty_hi_ = 0;
      return false;
    }
    off += static_cast<std::size_t>(w);
  }
  dirty_lo_ = dirty_hi_ = 0;
  return true;
}

bool Stream::flush() {
  if (fd_ < 0) return false;
  return flush_dirty();
}

bool Stream::sync() {
  if (!flush()) return false;
  while (::fdatasync(fd_) != 0) {
    if (errno == EINTR) continue;
    // A file that cannot be synced (a pipe, a special file) has nothing to put on a disk.
    if (errno == EINVAL || errno == EROFS) return true;
    error_ = true;
    return false;
  }
  return true;
}

bool Stream::refresh() {
  if (fd_ < 0) return false;
  ++changes_;
  const bool ok = flush_dirty();
  const std::int64_t position = tell();
  npush_ = 0;
  drop_lost_mapping();
  if (buf_ == own_) {
    buf_pos_ = position;
    buf_len_ = cur_ = 0;
  } else {
    cur_ = static_cast<std::size_t>(position - buf_pos_);  // the shared mapping shows the file as it is
  }
  return ok;
}

bool Stream::lock(int wait_ms) {
  if (fd_ < 0) return false;
  for (int waited = 0;; waited += 5) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= wait_ms) return false;
    const timespec pause{.tv_sec = 0, .tv_nsec = 5'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

bool Stream::truncate(std::int64_t size) {
  if (fd_ < 0 || !writable_ || size < 0) return false;
  flush_dirty();
  const std::int64_t position = tell();
  unmap();
  buf_ = own_;
  buf_pos_ = position;
  buf_len_ = cur_ = 0;
  npush_ = 0;
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void Stream::unlock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

bool Stream::fill() {
  if (!flush_dirty()) return false;
  if (decoder_ != nullptr) return fill_decoded();
  const std::int64_t position = buf_pos_ + static_cast<std::int64_t>(cur_);
  if (map_from(position)) return true;
  buf_ = own_;
  buf_pos_ = position;
  buf_len_ = cur_ = 0;
  const ssize_t r = read_raw(own_, cap_, buf_pos_);
  if (r < 0) {
    error_ = true;
    return false;
  }
  buf_len_ = static_cast<std::size_t>(r);
  return r > 0;
}

// Decoded bytes have no place in the file: a target behind the buffer is reached by decoding the
// file again from its start, one ahead of it by decoding on.
int Stream::seek_decoded(std::int64_t target) {
  if (target < buf_pos_) {
    if (sequential_) return -1;  // a pipe cannot be read again
    decoder_->restart();
    decoded_.clear();
    decoded_at_ = 0;
    raw_pos_ = 0;
    raw_done_ = false;
    buf_pos_ = 0;
    buf_len_ = cur_ = 0;
  }
  while (target > buf_pos_ + static_cast<std::int64_t>(buf_len_)) {
    cur_ = buf_len_;
    if (!fill_decoded()) return -1;
  }
  cur_ = static_cast<std::size_t>(target - buf_pos_);
  return 0;
}

int Stream::getc() {
  if (fd_ < 0 || !readable_) return kEof;
  if (npush_ > 0) return push_[--npush_];
  if (cur_ >= buf_len_ && !fill()) {
    eof_ = !error_;
    return kEof;
  }
  return buf_[cur_++];
}

int Stream::ungetc(int c) {
  if (c == kEof || npush_ >= kPushBack) return kEof;
  push_[npush_++] = static_cast<unsigned char>(c);
  eof_ = false;
  return c & 0xFF;
}

std::size_t Stream::read(void* dst, std::size_t n) {
  unsigned char* out = static_cast<unsigned char*>(dst);
  std::size_t got = 0;
  while (got < n) {
    if (npush_ == 0 && cur_ < buf_len_) {
      std::size_t chunk = buf_len_ - cur_;
      if (chunk > n - got) chunk = n - got;
      std::memcpy(out + got, buf_ + cur_, chunk);
      cur_ += chunk;
      got += chunk;
      continue;
    }
    int c = getc();
    if (c == kEof) break;
    out[got++] = static_cast<unsigned char>(c);
  }
  return got;
}

std::string_view Stream::buffered() const {
  if (fd_ < 0 || !readable_ || npush_ > 0 || cur_ >= buf_len_) return {};
  return std::string_view(reinterpret_cast<const char*>(buf_ + cur_), buf_len_ - cur_);
}

void Stream::skip(std::size_t n) {
  if (npush_ > 0) return;
  if (n > buf_len_ - cur_) n = buf_len_ - cur_;
  cur_ += n;
}

int Stream::putc(int c) {
  unsigned char b = static_cast<unsigned char>(c);
  return write(&b, 1) == 1 ? b : kEof;
}

std::size_t Stream::write(const void* src, std::size_t n) {
  ++changes_;
  if (fd_ < 0 || !writable_) {
    error_ = true;
    return 0;
  }
  if (npush_ > 0) {
    // Writing after a push-back continues at the logical position, as stdio does.
    std::int64_t at = tell();
    seek(at, SEEK_SET);
  }
  // Appending: bytes appended earlier and still waiting in the buffer mark the end of the file;
  // otherwise the end is asked for, so that reads of an "a+" stream see what was written. A
  // stream that only appends needs no position: O_APPEND puts every write at the end.
  if (append_ && readable_ && !(buf_ == own_ && dirty_hi_ > dirty_lo_ && dirty_hi_ == buf_len_ && cur_ == buf_len_)) {
    std::int64_t end = size();
    if (end < 0 || seek(end, SEEK_SET) != 0) return 0;
  }
  // The mapping is read-only: writes collect in the own buffer, from the current position.
  if (buf_ != own_) use_own_buffer();
  // An appending stream's buffer holds only what waits to be appended: new bytes follow it.
  if (append_ && !readable_) cur_ = buf_len_;
  const unsigned char* in = static_cast<const unsigned char*>(src);
  std::size_t done = 0;
  // A write of a whole buffer or more with nothing waiting goes to the file at once, in one system
  // call, so that it is never cut in two pieces on the way (a record appended to a dictionary).
  if (n >= cap_ && dirty_hi_ <= dirty_lo_ && npush_ == 0) {
    const std::int64_t at = buf_pos_ + static_cast<std::int64_t>(cur_);
    while (done < n) {
      ssize_t w =
          guarded_write(fd_, in + done, n - done, static_cast<off_t>(at + static_cast<std::int64_t>(done)), append_);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error_ = true;
        break;
      }
      done += static_cast<std::size_t>(w);
    }
    buf_pos_ = at + static_cast<std::int64_t>(done);
    buf_len_ = cur_ = 0;
    return error_ ? 0 : done;
  }
  while (done < n) {
    if (cur_ >= cap_) {
      if (!flush_dirty()) return done;
      buf_pos_ += static_cast<std::int64_t>(cur_);
      buf_len_ = cur_ = 0;
    }
    std::size_t chunk = cap_ - cur_;
    if (chunk > n - done) chunk = n - done;
    std::memcpy(own_ + cur_, in + done, chunk);
    if (dirty_hi_ <= dirty_lo_) {
      dirty_lo_ = cur_;
      dirty_hi_ = cur_ + chunk;
    } else {
      if (cur_ < dirty_lo_) dirty_lo_ = cur_;
      if (cur_ + chunk > dirty_hi_) dirty_hi_ = cur_ + chunk;
    }
    cur_ += chunk;
    if (cur_ > buf_len_) buf_len_ = cur_;
    done += chunk;
  }
  if (error_) return 0;
  return done;
}

int Stream::seek(std::int64_t offset, int whence) {
  if (fd_ < 0) return -1;
  std::int64_t target;
  switch (whence) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = tell() + offset;
      break;
    case SEEK_END: {
      std::int64_t sz = size();
      if (sz < 0) return -1;
      target = sz + offset;
      break;
    }
    default:
      return -1;
  }
  if (target < 0) return -1;
  npush_ = 0;
  eof_ = false;
  drop_lost_mapping();
  if (target >= buf_pos_ && target <= buf_pos_ + static_cast<std::int64_t>(buf_len_)) {
    cur_ = static_cast<std::size_t>(target - buf_pos_);
    return 0;
  }
  if (decoder_ != nullptr) return seek_decoded(target);
  // Written data waits in the own buffer: a target a little past it is reached by reading the
  // file into the rest of the buffer, so that writes scattered in ascending order (the slots of
  // an index being built) are flushed together instead of each with a system call of its own.
  if (buf_ == own_ && dirty_hi_ > dirty_lo_ && readable_ && target > buf_pos_ + static_cast<std::int64_t>(buf_len_) &&
      target < buf_pos_ + static_cast<std::int64_t>(cap_)) {
    ssize_t r;
    do
      r = ::pread(fd_, own_ + buf_len_, cap_ - buf_len_,
                  static_cast<off_t>(buf_pos_ + static_cast<std::int64_t>(buf_len_)));
    while (r < 0 && errno == EINTR);
    if (r > 0) buf_len_ += static_cast<std::size_t>(r);
    if (target <= buf_pos_ + static_cast<std::int64_t>(buf_len_)) {
      cur_ = static_cast<std::size_t>(target - buf_pos_);
      return 0;
    }
  }
  if (!flush_dirty()) return -1;
  // Back to the mapping when it covers the target; the next read maps or fills otherwise.
  if (map_ && static_cast<std::uint64_t>(target) < map_len_) {
    buf_ = map_;
    buf_pos_ = 0;
    buf_len_ = map_len_;
    cur_ = static_cast<std::size_t>(target);
    return 0;
  }
  buf_ = own_;
  buf_pos_ = target;
  buf_len_ = cur_ = 0;
  return 0;
}

std::int64_t Stream::tell() const {
  if (fd_ < 0) return -1;
  return buf_pos_ + static_cast<std::int64_t>(cur_) - static_cast<std::int64_t>(npush_);
}

std::int64_t Stream::size() {
  if (fd_ < 0) return -1;
  drop_lost_mapping();
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  std::int64_t end = buf_pos_ + static_cast<std::int64_t>(buf_len_);
  return st.st_size > end ? st.st_size : end;
}

std::int64_t Stream::size_on_disk() {
  if (fd_ < 0 || !flush_dirty()) return -1;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool Stream::fingerprint(FileFingerprint& f) {
  if (fd_ < 0 || !regular_ || !flush_dirty()) return false;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return false;
  unsigned char head[kFingerprintHead];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t r = ::pread(fd_, head + got, sizeof head - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < got; ++i) hash = (hash ^ head[i]) * 16777619u;
  f.size = st.st_size;
  f.mtime_sec = st.st_mtim.tv_sec;
  f.mtime_nsec = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  f.head_hash = hash;
  return true;
}

bool Stream::mtime(timespec& t) {
  if (fd_ < 0) return false;
  flush_dirty();
  struct stat st;
  if (::fstat(fd_, &st) != 0) return false;
  t = st.st_mtim;
  return true;
}

}  // namespace platform
