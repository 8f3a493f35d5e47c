// Runs the line editor on a text with a script of keys and keeps what it wrote to the screen:
// the editor tests' one way of typing into edit_text without a terminal.
#pragma once

#include <cstddef>
#include <string>

#include "base/text.h"
#include "editor/editor.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

namespace testsupport {

struct EditResult {
  std::string text;  // the edited text
  bool modified;     // what edit_text returned
  std::string out;   // every byte written to the screen meanwhile
};

// Edits `initial` with `keys` (which must end with CR, or the input ends there); with
// `pause_at`, typing pauses before the key at that offset.
inline EditResult edit_keys(const std::string& initial, const std::string& keys, int pause_at = -1) {
  base::Text4256 buf(initial);
  EditResult r;
  platform::keyboard_source_set(keys, true);
  if (pause_at >= 0) platform::keyboard_source_pause_at(static_cast<std::size_t>(pause_at));
  platform::terminal_capture(&r.out);
  r.modified = editor::edit_text(buf);
  platform::terminal_capture(nullptr);
  r.text = buf.c_str();
  return r;
}

}  // namespace testsupport
