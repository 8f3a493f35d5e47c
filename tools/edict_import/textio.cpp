/*
 * Reads text a character at a time into the caller's string, and writes a whole string through one
 * buffered stream.
 */
#include "tools/edict_import/textio.h"

namespace edict_import {

bool read_line(platform::Stream& s, std::string& line) {
  line.clear();
  int c = s.getc();
  if (c == platform::Stream::kEof) return false;
  for (; c != platform::Stream::kEof && c != '\n'; c = s.getc()) line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool write_file(const std::string& path, std::string_view text) {
  platform::Stream s(256 * 1024);
  if (!s.open(path.c_str(), "w")) return false;
  bool ok = s.puts(text);
  // close stands first so that it runs even after a failed puts.
  return s.close() && ok;
}

}  // namespace edict_import
