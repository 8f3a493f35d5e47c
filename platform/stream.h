// Buffered file streams in binary update mode, the one way the program reads and writes files.
// A seek that lands inside the current buffer keeps the buffer, so index probes cost memory
// accesses, not system calls. Text and binary mode are the same; readers drop CR themselves.
//
// A regular file opened for reading ("r", "r+") is read through a shared read-only mapping of the
// whole file: reads and seeks anywhere in it are memory accesses, and its pages belong to the page
// cache, not to the program. Writes go through the stream's own buffer as before; the mapping
// shows them once they are flushed, and a file that has grown is mapped again when read past the
// old end. A file opened with "w" (truncated) is first unmapped from every stream of the program.
// Should another program shorten a mapped file, reading the vanished part gives NUL bytes instead
// of a fault, until the next seek or refill reads the file as it now is.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

class DocumentDecoder;

// What tells one state of a file's contents from another without reading it all: its size, its
// modification time and a hash of its first bytes. A file written, replaced by another, or put
// back from a copy that kept its old time (cp -p) of another size or head, has another fingerprint.
struct FileFingerprint {
  std::int64_t size = 0;
  std::int64_t mtime_sec = 0;
  std::uint32_t mtime_nsec = 0;
  std::uint32_t head_hash = 0;

  bool operator==(const FileFingerprint&) const = default;
};
// Bytes of the head of a file that its fingerprint hashes.
constexpr std::size_t kFingerprintHead = 4096;

class Stream {
 public:
  static constexpr int kEof = -1;
  static constexpr std::size_t kDefaultBuffer = 32 * 1024;
  static constexpr std::size_t kPushBack = 64;

  explicit Stream(std::size_t buffer_size = kDefaultBuffer);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Opens a file with an fopen-style mode ("r", "w", "a", "r+", "w+", "a+"; "b" and "t" are
  // ignored). An existing file is found ignoring ASCII case (resolve_name); a new one is created
  // with the name exactly as given. Returns false when the file cannot be opened. "a" and "a+"
  // open with O_APPEND and write with write(2) at the end, never at a position, so a pipe, a
  // FIFO, /dev/stdout or a terminal serves as well as a file; any file is read in order when it
  // cannot be read at a position.
  bool open(const char* name, const char* mode);
  // Takes over the open descriptor fd (closed by close) as a stream of `mode`, named `name`:
  // standard output as the result file. Returns false for a negative fd or a mode it cannot take.
  bool adopt(int fd, const char* mode, const char* name);
  bool is_open() const { return fd_ >= 0; }
  // A regular file (not a pipe, FIFO, terminal or device).
  bool regular_file() const { return regular_; }
  // Flushes and closes; returns false when pending data could not be written.
  bool close();
  const std::string& name() const { return name_; }

  // Reading: the next byte (0..255) or kEof at the end or on an error.
  int getc();
  // Pushes a byte back (up to kPushBack deep); returns the byte, or kEof when the stack is full.
  int ungetc(int c);
  std::size_t read(void* dst, std::size_t n);
  // The bytes that can be read from the current position without a system call (all the rest of
  // a mapped file); empty while bytes are pushed back or nothing is buffered. They stay valid
  // until the next operation on the stream; skip(n) consumes the first n of them (n <= size).
  std::string_view buffered() const;
  void skip(std::size_t n);

  // Writing: returns the byte written or kEof on failure.
  int putc(int c);
  // Writes n bytes; returns the number written (n unless an error occurred).
  std::size_t write(const void* src, std::size_t n);
  bool puts(std::string_view s) { return write(s.data(), s.size()) == s.size(); }

  // Seeks like fseek (SEEK_SET, SEEK_CUR, SEEK_END); returns 0 on success, -1 on failure.
  // Clears the end-of-file state and the push-back stack.
  int seek(std::int64_t offset, int whence);
  std::int64_t tell() const;
  // Size of the file, including data still in the buffer.
  std::int64_t size();
  bool flush();
  // Flushes, then asks the system to put the file's data on the disk (fdatasync). False when
  // either fails.
  bool sync();
  // Flushes, then forgets what the stream's own buffer holds, so that the next read sees the file
  // as it is now (another program may have written it). The position stays.
  bool refresh();
  // Takes the exclusive advisory lock (flock) of the open file, waiting up to `wait_ms`
  // milliseconds for another program to release it; false when it was not had by then. The lock
  // belongs to this stream's open file and ends with unlock() or close.
  bool lock(int wait_ms);
  void unlock();
  // Cuts the file to `size` bytes (what is waiting in the buffer is written first; the buffer and
  // any mapping are let go), the position staying where it was. False when it cannot be cut.
  bool truncate(std::int64_t size);
  // True when the stream was opened for writing.
  bool writable() const { return fd_ >= 0 && writable_; }

  bool eof() const { return eof_; }
  bool error() const { return error_; }
  void clearerr() { eof_ = error_ = false; }

  // Counts the opens, closes, writes and refreshes of this stream: what was worked out from the
  // file's contents is out of date once the count has moved.
  std::uint64_t changes() const { return changes_; }

  // Modification time of the open file (after flushing pending writes).
  bool mtime(timespec& t);
  // The size of the file as the system has it now (after flushing pending writes), not counting
  // what a mapping or the buffer still holds of an older, longer state; -1 on an error.
  std::int64_t size_on_disk();
  // The fingerprint of the open regular file (after flushing pending writes); the stream's
  // position and buffer are left as they are. False on an error.
  bool fingerprint(FileFingerprint& f);

  // From now until the stream is opened again, reads go through the stream's own buffer only,
  // never through a mapping: for a file read once from start to end (the input document), whose
  // mapped pages would otherwise all stay with the program, however long the file.
  void read_through_buffer();
  // From now until the stream is opened again, what is read passes through `decoder` (owned by the
  // caller, live while the stream uses it): the stream reads the file from its start in order
  // through its own buffer, and positions count the decoded bytes. A seek decodes again from the
  // start or on to the target (on a pipe only forwards).
  void set_decoder(DocumentDecoder* decoder);

 private:
  void start(int fd, const char* mode, const std::string& path);
  bool fill();
  bool fill_decoded();
  int seek_decoded(std::int64_t target);
  ssize_t read_raw(void* dst, std::size_t n, std::int64_t at);
  bool flush_dirty();
  bool map_from(std::int64_t position);
  void use_own_buffer();
  void unmap();
  static void drop_mappings_of(std::uint64_t device, std::uint64_t inode);
  static bool replace_lost_pages(const void* address);
  void drop_lost_mapping();
  friend struct StreamFaults;  // the SIGBUS handler of the mappings

  int fd_ = -1;
  std::string name_;
  bool append_ = false;
  bool writable_ = false;
  bool readable_ = false;
  bool sequential_ = false;
  bool regular_ = false;  // a pipe, FIFO or terminal: read with read(2), not at a position
  bool eof_ = false;
  bool error_ = false;

  unsigned char* own_;  // the stream's own buffer: every write goes through it
  std::size_t cap_;
  const unsigned char* buf_;            // what is read: own_, or map_ while the mapping serves reads
  const unsigned char* map_ = nullptr;  // shared read-only mapping of the file, or none
  std::size_t map_len_ = 0;
  bool mappable_ = false;                    // a regular file opened for reading: may be (re)mapped
  volatile bool map_lost_ = false;           // the file shrank under the mapping: it now reads as zeros
  Stream* next_mapped_ = nullptr;            // list of the streams that hold a mapping
  std::uint64_t device_ = 0, inode_ = 0;     // identity of the open file
  std::int64_t buf_pos_ = 0;                 // file offset of buf_[0]
  std::size_t buf_len_ = 0;                  // bytes of the buffer that mirror the file
  std::size_t cur_ = 0;                      // current position within the buffer
  std::size_t dirty_lo_ = 0, dirty_hi_ = 0;  // bytes written but not yet flushed
  DocumentDecoder* decoder_ = nullptr;
  std::string decoded_;  // decoded bytes not yet in the buffer, from decoded_at_ on
  std::size_t decoded_at_ = 0;
  std::int64_t raw_pos_ = 0;  // file offset of the next byte the decoder gets
  bool raw_done_ = false;     // the decoder has had the whole file
  unsigned char push_[kPushBack];
  std::size_t npush_ = 0;
  std::uint64_t changes_ = 0;
};

// Test hook: after `bytes` more bytes have been written by any stream, writes fail as on a full
// disk. A negative value turns the fault off.
void set_write_fault_after(std::int64_t bytes);

}  // namespace platform
