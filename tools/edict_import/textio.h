// Line input and whole-file output of the importer, through the program's buffered streams.
#pragma once

#include <string>
#include <string_view>

#include "platform/stream.h"

namespace edict_import {

// Reads one line without its LF (and without a CR before it). False at the end of the file when
// nothing was read.
bool read_line(platform::Stream& s, std::string& line);

// Writes `text` to a new file `path` (replacing any old one); false when it cannot be written.
bool write_file(const std::string& path, std::string_view text);

}  // namespace edict_import
