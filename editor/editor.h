// The full-screen line editor: edits a caller's Shift-JIS text in place in the main window, with
// the control keys of the key table, two-byte characters, word wrap at the screen width,
// continuation lines (^J), insert and overwrite modes, and a redraw that writes only what changed.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/text.h"

namespace editor {

// The longest text the editor keeps (the NUL comes after it).
constexpr std::size_t kEditTextLimit = 3999;

// Edits `text` until the user presses CR and returns the modified flag: true when a key that
// edits was pressed, even if it then changed nothing. `text` holds the initial text (it may be
// empty; a single newline at its very end is dropped), the cursor starts after its last character,
// and on return it holds the final text, which never ends with a newline. The text never grows
// beyond kEditTextLimit bytes, nor beyond text.capacity() - 1; a change that would pass that is
// dropped without a word. The editor draws from the main window's saved position (output/message.h),
// where the previous output ended. Guide mode (output/session.h) is on while it runs, so messages
// go to the guide window; the assist level it began with is set back on return. With a source save
// file open, the finished text and a newline are appended to it.
// When keyboard input has ended for good (console::kInputEnded) the edit ends as after CR: with
// the text typed so far, or with ".end" when the text is empty.
bool edit_text(base::TextBuf& text);
// edit_text for a line that is no source text (a search word of the help viewer): the finished
// line is not written to the source save file.
bool edit_line(base::TextBuf& text);

// Insert mode (on) or overwrite mode (off) for typed characters. It belongs to the program, not to
// one edit: on at start, and ^V switches it.
bool insert_mode();
void set_insert_mode(bool on);

// The last undefined word, which ^U pastes: the word check's, or the translation's (the driver
// hands every word no dictionary knew to remember_undefined_word).
const base::Text256& last_undefined_word();
void remember_undefined_word(std::string_view word);

// The state at start (insert mode on).
void reset_editor_state();

}  // namespace editor
