// ZIP archives held in memory, written with libzip: an archive is read from its bytes (or begun
// empty), entries are read, added or replaced, and the whole archive comes back as bytes, for the
// caller to put in its file. The library is loaded when it is first needed, not at start. The
// program may be built without libzip, or the library may fail to load; available() then says no,
// and every archive fails to open.
#pragma once

#include <ctime>
#include <deque>
#include <string>
#include <string_view>

namespace output::zip {

// Whether the program was built with libzip.
bool built_with_libzip();
// Whether archives can be made: built with libzip, and the library loads (loaded on the first call).
bool available();

class Archive {
 public:
  Archive() = default;
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Opens the archive whose bytes are `bytes` (kept by the archive), or a new empty one when they
  // are empty. False when they are no ZIP archive, or without libzip.
  bool open(std::string_view bytes);
  // The entries, in the order of the archive: how many, the name of entry i, and whether it is
  // stored uncompressed.
  int entry_count() const;
  std::string entry_name(int i) const;
  bool entry_stored(int i) const;
  // Whether an entry of this name exists; its whole content (false when it cannot be read).
  bool has(const std::string& name) const;
  bool read(const std::string& name, std::string& content) const;
  // Adds an entry at the end, or replaces the one of the same name where it stands: stored as it
  // is or compressed (deflate), with `mtime` as its time.
  bool put(const std::string& name, std::string content, bool compress, std::time_t mtime);
  // Makes the archive's bytes; the archive is closed afterwards. False when libzip fails.
  bool finish(std::string& bytes);

 private:
  void discard();

  void* zip_ = nullptr;     // zip_t
  void* source_ = nullptr;  // zip_source_t of the archive's bytes
  std::string original_;
  std::deque<std::string> contents_;  // what put gave, live until finish
};

}  // namespace output::zip
