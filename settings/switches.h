// The option switches' text interface: option text (command line, OPTION settings, `.option`)
// sets the OptionSet and reports every switch it touches; in guide mode it only explains.
#pragma once

#include <string_view>

#include "base/text.h"

namespace settings {

// Applies option text: lower-cases `text` in place, then for each switch letter (first occurrence
// wins) reads its value, puts its report lines in class 0 and, unless guide mode is on, stores it.
// Empty text puts the status line instead. Under format 4 line_length holds the column width.
void apply_options(base::TextBuf& text);
// The same for text that the caller cannot modify (copied into a 256-byte buffer first).
void apply_options(std::string_view text);

}  // namespace settings
