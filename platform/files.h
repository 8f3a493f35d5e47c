// File-system services: name resolution as DOS did it (ignoring ASCII case), modification times,
// removal and free space.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

// Returns the name to open for `name`: the name itself when it exists; otherwise, component by
// component, the first directory entry that matches ignoring ASCII case; otherwise `name` unchanged.
std::string resolve_name(const std::string& name);

// Whether `name` (exactly as given, symbolic links followed) exists / is a directory; false also
// when it cannot be told (a directory on the way that may not be searched, a file where a
// directory is expected).
bool file_exists(const std::string& name);
bool is_directory(const std::string& name);
// Modification time with full resolution; false when the file does not exist.
bool file_mtime(const std::string& name, timespec& t);
// -1, 0, 1 as a is older, as old as, or newer than b.
int compare_time(const timespec& a, const timespec& b);
// Removes the file (resolved as resolve_name does; never a directory); false when it cannot.
bool remove_file(const std::string& name);
// True when both names (resolved as resolve_name does) lead to one existing file.
bool same_file(const std::string& a, const std::string& b);
// Free bytes on the file system that holds `path`; -1 when it cannot be told.
std::int64_t free_space(const std::string& path);

// True when files may be created in the directory that holds `file` (checked with access, so a
// read-only file system or a directory the user may not write is told apart from other failures).
bool directory_writable(const std::string& file);
// Copies the file `from` to `to` (created with mode 0644, truncated when it exists) with the
// source's modification time; false when either cannot be opened or a read or write fails,
// leaving no partial `to` behind.
bool copy_file(const std::string& from, const std::string& to);
// Reads the whole regular file (resolved as resolve_name does) into `bytes`; false when it cannot
// be read or is no regular file.
bool read_whole_file(const std::string& name, std::string& bytes);
// Replaces the file (resolved as resolve_name does; through a symbolic link, the file it leads to)
// with `bytes`, safely: a new file is written beside it, put on the disk and renamed over it, so
// a failure at any step (a full disk) leaves the old file as it was and no new file behind. The
// new file keeps the old one's permissions, or gets 0666 less the umask. False, with errno set,
// when the file cannot be replaced; an existing name that is not a regular file is refused
// (EINVAL), since renaming over it would take its place.
bool replace_file(const std::string& name, std::string_view bytes);
// Makes the directory and its missing parents (mode 0755); false when it cannot be made.
bool make_directories(const std::string& dir);

// The directory for temporary files: TMPDIR when it names a directory, else /tmp.
std::string temporary_directory();

// A name beginning with "/" is absolute.
inline bool is_absolute(const std::string& name) { return !name.empty() && name[0] == '/'; }

}  // namespace platform
