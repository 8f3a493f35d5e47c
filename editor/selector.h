// The file selector: a directory listing in the top five rows of the screen, 20 names a page
// (matching files first, then every subdirectory), walked with the cursor keys; CR chooses a file
// or enters a directory, D and F change the directory and the pattern, ESC cancels. It writes
// straight to the screen with escape sequences, not through the message windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// Lets the user pick a file. `start` may be empty, a directory ending in "/", a pattern, or a
// directory followed by a pattern; an empty part takes `default_directory` or `default_pattern`
// (those of the command that asks; a null pattern is "*.*"). Returns directory + file name for a
// file, the directory alone for the entry ".", the empty text for ESC. The text is the selector's
// own and stays valid until the next call.
const char* select_file(const char* start, const char* default_directory, const char* default_pattern);

// One entry of a listing: its name and the attribute the listing colours it by.
struct ListedName {
  std::string name;
  int attribute;  // 0x10 directory, 0x01 read-only file, 0x04 not a regular file, 0x20 other files
};
constexpr int kDirectoryAttribute = 0x10;
constexpr int kReadOnlyAttribute = 0x01;
constexpr int kSystemAttribute = 0x04;
constexpr int kArchiveAttribute = 0x20;

// True when `name` matches the wildcard `pattern` ("*" any run, "?" one character, ASCII case
// ignored, a double-byte character counting as one). A pattern ending in ".*" also matches a name
// without a dot, so "*.*" matches every name.
bool pattern_matches(std::string_view pattern, std::string_view name);

// The entries of `directory` ("" is the current directory) in listing order: the files that match
// `pattern`, then every subdirectory including "." and "..", each group sorted by name ignoring
// ASCII case. Names beginning with "." are left out, except "." and "..". A directory that cannot
// be read gives no entries. At most `limit` entries of each group are kept.
void list_directory(const std::string& directory, std::string_view pattern, std::vector<ListedName>& files,
                    std::vector<ListedName>& directories, std::size_t limit = 100000);

// The directory one level up from `directory` as the selector walks it: "" and a text ending in
// "../" get "../" appended; "/" stays; otherwise the last component is dropped.
std::string parent_directory(const std::string& directory);

}  // namespace editor
