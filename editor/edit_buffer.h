// The text of one edit and what the editing keys do to it: the caller's Shift-JIS buffer, the
// cursor, the table of display lines (where each screen row of the text starts at a given width)
// and the editing operations. No screen, no keys, no messages: the view (editor/edit_view.h) draws
// what this holds and the key loop (editor/editor.cpp) decides what to do.
//
// Positions are byte offsets into the text. The cursor is kept on the first byte of a character;
// the text never grows past its room (the caller's capacity, at most kEditTextLimit bytes and the
// NUL), and an operation that would pass it changes nothing.
#pragma once

#include <optional>
#include <string_view>

#include "base/text.h"
#include "editor/editor.h"

namespace editor {

// Text bytes plus the NUL.
constexpr int kEditRoom = static_cast<int>(kEditTextLimit) + 1;

// One display line laid out for a screen of `width` columns: a line holds up to column
// width - 3, a word that would end past it starts the next line, and a word that begins in
// column 1 and does not fit is cut after width - 2 bytes (a double-byte character kept whole).
struct DisplayLine {
  int next = 0;                // where the display line after this one starts
  int shown_to = 0;            // the end of the bytes the row shows (not the newline that ends it)
  int cursor_col = 0;          // the cursor's column when the layout passed it on this line, else 0
  bool ended = false;          // the text ends on this line
  bool final_newline = false;  // the line ends in a newline at the very end of the text (at `next`)
};

// A range of the text, [from, to).
struct Span {
  int from = 0;
  int to = 0;
};

// Where each display line starts, as the last redraw laid the lines out and kept in step with the
// edits since, and which display line the cursor is on. Every display line holds at least one
// byte, except an empty last one; after the last display line come the entry holding the end of
// the text and one empty entry. Entries past those are left over from longer layouts. Whatever the
// edits did to the lines, no entry lies past the end of the text (see keep_within).
class LineTable {
 public:
  LineTable() { clear(); }

  // Every line forgotten: line 0 starts at the text's start and the cursor is on it.
  void clear();

  // The display line of the cursor.
  int current() const { return current_; }
  // The start of display line `line`; kNoLine when no layout reached it.
  int start(int line) const { return lines_[line]; }
  // True when display line `line` has an entry.
  bool known(int line) const { return line < kSize && lines_[line] != kNoLine; }
  // True when the table has no room for a line after the current one and its end entries.
  bool full() const { return current_ + 3 >= kSize; }

  // The cursor's line becomes the one above (it must not be line 0).
  void step_up() { --current_; }
  // Back to line 0.
  void to_top() { current_ = 0; }

  // The redraw goes on to the line after the current one, which starts at `start`.
  void begin_next(int start);
  // The text ends on the current line at `end`: the entry after it holds the end, and entries of
  // longer layouts are emptied.
  void end_at(int end);

  // `n` bytes were opened at `pos`: lines after the current one that start there or later move on.
  void opened(int pos, int n);
  // `n` bytes were removed at `pos`: lines after the current one that started past `pos` move back,
  // none before `pos`.
  void removed(int pos, int n);
  // `n` bytes were written over at `pos`: a line after the current one that started inside them
  // starts after them.
  void written(int pos, int n);
  // The text became `end` bytes long: a line that started past its end starts at its end. Only
  // the lines after the current one move with an edit at the cursor, and the cursor may stand on a
  // line above the current one (a file name replacing a token that began there); the text is read
  // at every line's start, so none may lie outside it.
  void keep_within(int end);

  static constexpr int kNoLine = -1;

 private:
  static constexpr int kSize = kEditRoom + 3;

  int lines_[kSize];
  int current_ = 0;
  int high_ = 1;  // no entry after this one has been written since the table was emptied
};

class EditBuffer {
 public:
  // An edit of `buffer`'s text (see restart). The buffer must outlive the edit.
  explicit EditBuffer(base::TextBuf& buffer);

  // Takes the buffer's text as it stands now: cut to the room at a character boundary, a lead byte
  // without its trail byte shown as "?", a single newline at the end dropped, the cursor at the
  // end, the display lines forgotten.
  void restart();
  // Replaces the text with `with` (cut to the room at a character boundary) and restarts.
  void replace(std::string_view with);

  // ---- the text ----

  // The text, NUL-terminated, and the same without the NUL.
  const char* text() const { return text_; }
  std::string_view view() const { return {text_, static_cast<std::size_t>(end_)}; }
  // The text's length (where its NUL stands).
  int end() const { return end_; }
  // Bytes the text may use, its NUL included.
  int room() const { return room_; }
  // Where the cursor stands.
  int cursor() const { return cursor_; }
  // The byte at pos (the NUL at end()).
  unsigned char at(int pos) const { return static_cast<unsigned char>(text_[pos]); }
  // Bytes of the character at pos (1 or 2).
  int char_len(int pos) const;
  // The character class (base/charclass.h) of the character at pos.
  int charclass_at(int pos) const;

  // ---- display lines ----

  // The display lines as last laid out.
  const LineTable& lines() const { return lines_; }
  // Where the text of display line `line` starts: after the space of a continuation break before
  // it, which the cursor never stands on.
  int line_text_start(int line) const;
  // The start of the next display line, or the newline that ends this one.
  int line_end(int line) const;
  // True when a display line follows the cursor's.
  bool has_next_line() const { return lines_.known(lines_.current() + 2); }
  // True when the cursor stands where the line after its own starts and that line goes on without
  // a newline (a word wrap) while the text goes on too: it is drawn at the next line's start.
  bool cursor_at_wrap() const { return at_wrap(lines_.current(), cursor_); }
  // Lays out display line `line` from its start for `width` columns. Reads the text only; a
  // newline at the very end is reported (final_newline), and the caller drops it (drop_newline_at).
  DisplayLine lay_out_line(int line, int width) const;
  // The start of the word before pos by the word-left rule, within the cursor's display line: back
  // over separators, then over the word's inner characters. The line's text start when pos is there.
  int word_left_from(int pos) const;

  // The redraw's hold on the table: it lays the lines out and moves the cursor's line.
  LineTable& line_table() { return lines_; }
  // Forgets the display lines (a new width): line 0 starts at 0 and holds the cursor.
  void forget_lines() { lines_.clear(); }
  // Ends the text at `pos`, the newline at its very end that a layout met; the cursor stays inside.
  void drop_newline_at(int pos);
  // Drops every newline at the end of the text and puts the cursor at the end.
  void trim_final_newlines();

  // ---- editing ----

  // Inserts `bytes` at the cursor and moves the cursor past them; false (nothing changed) when the
  // text would pass its room.
  bool insert(std::string_view bytes);
  // A typed character of `n` bytes (1 or 2) at the cursor. With `overwrite`, and the cursor on a
  // character, it takes the place of as many whole characters as it covers, never past a newline or
  // the end. False (nothing changed) when it does not fit.
  bool type(const char* bytes, int n, bool overwrite);
  // The character at the cursor, or the newline and space of a continuation break; false when the
  // cursor stands at the end.
  bool delete_here();
  // From the cursor to the end of its display line; the line's newline and what follows stay.
  void delete_to_line_end();
  // The cursor at its display line's text start (not line 0): the line joins the one above, losing
  // the break (newline and space) before it or else the character before it, and the cursor's line
  // becomes the one above.
  void join_line_above();
  // Replaces `span` with `with` and puts the cursor after it; false (nothing changed) when the text
  // would pass its room.
  bool replace_span(Span span, std::string_view with);
  // The token the cursor is in or after, for a file name: from the blank before it (on whatever
  // display line) to the blank after it on the cursor's display line; the cursor moves to its end.
  // Nothing (the cursor unmoved) when the cursor stands at its display line's text start.
  std::optional<Span> token_at_cursor();

  // ---- cursor moves; each returns false (nothing moved) at its boundary ----

  // One character left within the display line, or right up to its end; the bytes passed (0 at the
  // boundary).
  int step_left();
  int step_right();
  // To the display line above or below at the same byte offset, kept inside that line's text.
  bool line_up();
  bool line_down();
  // To the start of the word before the cursor, or past the end of the word at or after it, within
  // the display line.
  bool word_left();
  bool word_right();
  // To the text start or the end of the cursor's display line, or to the end of the text.
  void to_line_start() { cursor_ = line_text_start(lines_.current()); }
  void to_line_end() { cursor_ = line_end(lines_.current()); }
  void to_text_end() { cursor_ = end_; }
  // To the text start, on line 0.
  void to_text_top();
  // Between redraws the display lines are only kept in step with the edits; whatever they say,
  // every action starts with the cursor inside the text and on a character.
  void keep_cursor_whole();

 private:
  // Start of the character before pos.
  int prev_char(int pos) const;
  // pos, or the start of the character that pos falls inside.
  int on_character(int pos) const;
  // True when display line `line` follows a continuation break: it starts on the break's space.
  bool after_break(int line) const;
  // Opens n bytes at the cursor; false (nothing changed) when the text would pass its room.
  bool open_gap(int n);
  // Removes up to n bytes at the cursor.
  void remove_bytes(int n);
  // Room for an overwriting character of n bytes; false when it does not fit.
  bool overwrite_room(int n);
  // True when pos is the start of the display line after `line` and that line goes on without a
  // newline (a word wrap), while the text goes on too.
  bool at_wrap(int line, int pos) const;
  // Puts the cursor `offset` bytes into display line `line`, inside the line's text and on the
  // first byte of a character.
  void place_in_line(int line, int offset);

  char* text_;
  int room_;  // bytes the text may use, its NUL included
  int end_ = 0;
  int cursor_ = 0;
  LineTable lines_;
};

}  // namespace editor
