#include "editor/edit_buffer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/charclass.h"
#include "base/sjis.h"

namespace editor {

namespace {

constexpr unsigned char kTab = 0x09;
constexpr unsigned char kNewline = 0x0A;

bool is_blank(unsigned char b) { return b == ' ' || b == kTab || b == kNewline; }

}  // namespace

// ---- the line table ----

void LineTable::clear() {
  current_ = 0;
  std::fill(std::begin(lines_), std::end(lines_), kNoLine);
  high_ = 1;
  lines_[0] = 0;
}

void LineTable::begin_next(int start) {
  ++current_;
  // Past the entries of the last layout lie older ones that no longer mean anything: the empty
  // entry moves on with the table, so they are never taken for the rows below.
  if (lines_[current_] == kNoLine) lines_[current_ + 1] = kNoLine;
  lines_[current_] = start;
  high_ = std::max(high_, current_ + 1);
}

void LineTable::end_at(int end) {
  lines_[current_ + 1] = end;
  // Entries of longer layouts before this one mean nothing now.
  std::fill(lines_ + current_ + 2, lines_ + std::max(high_, current_ + 2) + 1, kNoLine);
  high_ = current_ + 1;
}

void LineTable::opened(int pos, int n) {
  for (int i = current_ + 1; known(i); ++i)
    if (lines_[i] >= pos) lines_[i] += n;
}

void LineTable::removed(int pos, int n) {
  for (int i = current_ + 1; known(i); ++i)
    if (lines_[i] > pos) lines_[i] = std::max(lines_[i] - n, pos);
}

void LineTable::written(int pos, int n) {
  for (int i = current_ + 1; known(i); ++i)
    if (lines_[i] > pos && lines_[i] < pos + n) lines_[i] = pos + n;
}

void LineTable::keep_within(int end) {
  for (int i = 0; i <= high_; ++i) lines_[i] = std::min(lines_[i], end);
}

// ---- the text ----

EditBuffer::EditBuffer(base::TextBuf& buffer)
    : text_(buffer.data()), room_(std::min(kEditRoom, static_cast<int>(buffer.capacity()))) {
  restart();
}

void EditBuffer::restart() {
  lines_.clear();
  end_ = static_cast<int>(std::strlen(text_));
  if (end_ >= room_) {
    // A caller's text longer than the editor keeps is cut at a character boundary.
    end_ = static_cast<int>(base::sjis_prefix(std::string_view(text_, static_cast<std::size_t>(end_)),
                                              static_cast<std::size_t>(room_ - 1)));
    text_[end_] = '\0';
  }
  // A lead byte without its trail byte (a broken text from a document or a record) would take
  // the byte after it, a newline or the terminator, into one character: it is shown as "?".
  for (int p = 0; p < end_; ++p) {
    if (!base::is_lead(at(p))) continue;
    if (p + 1 < end_ && base::is_trail(at(p + 1)))
      ++p;
    else
      text_[p] = '?';
  }
  if (end_ > 0 && at(end_ - 1) == kNewline) text_[--end_] = '\0';
  cursor_ = end_;
}

void EditBuffer::replace(std::string_view with) {
  const std::size_t n = base::sjis_prefix(with, static_cast<std::size_t>(room_ - 1));
  std::memmove(text_, with.data(), n);
  text_[n] = '\0';
  restart();
}

int EditBuffer::char_len(int pos) const { return static_cast<int>(base::sjis_length(text_ + pos)); }

int EditBuffer::prev_char(int pos) const {
  if (pos >= 2 && base::isleadpos(text_, text_ + pos - 2)) return pos - 2;
  return pos - 1;
}

int EditBuffer::charclass_at(int pos) const { return base::charclass(text_ + pos); }

int EditBuffer::on_character(int pos) const { return pos > 0 && base::istrailpos(text_, text_ + pos) ? pos - 1 : pos; }

// ---- display lines ----

bool EditBuffer::after_break(int line) const {
  const int s = lines_.start(line);
  return line > 0 && s > 0 && at(s - 1) == kNewline && at(s) == ' ';
}

int EditBuffer::line_text_start(int line) const {
  return after_break(line) ? lines_.start(line) + 1 : lines_.start(line);
}

int EditBuffer::line_end(int line) const {
  const int start = lines_.start(line);
  int e = lines_.known(line + 1) ? lines_.start(line + 1) : end_;
  if (e > start && at(e - 1) == kNewline) --e;
  return on_character(std::clamp(e, std::min(start, end_), end_));
}

bool EditBuffer::at_wrap(int line, int pos) const {
  return lines_.known(line + 2) && pos == lines_.start(line + 1) && !(pos > 0 && at(pos - 1) == kNewline);
}

DisplayLine EditBuffer::lay_out_line(int line, int width) const {
  DisplayLine d;
  int p = lines_.start(line);
  int col = 1;
  int shown_to = -1;
  while (col < width - 2) {
    if (p == cursor_) d.cursor_col = col;
    const unsigned char b = at(p);
    if (b == '\0') {
      d.ended = true;
      break;
    }
    if (b == kNewline) {
      if (at(p + 1) == '\0') {
        // A newline at the very end of the text is dropped; the line goes on to the end, and a
        // cursor after the newline stands at that end.
        if (cursor_ > p) d.cursor_col = col;
        d.ended = true;
        d.final_newline = true;
        break;
      }
      shown_to = p;
      ++p;
      break;
    }
    if (b == kTab) {
      ++p;
      col = ((col - 1) / 8) * 8 + 9;
      continue;
    }
    if (charclass_at(p) != base::kClassLetter) {
      const int n = char_len(p);
      p += n;
      col += n;
      continue;
    }
    const char* q = text_ + p;
    base::skipword(q);
    const int word_start = p;
    const int word_end = static_cast<int>(q - text_);
    const int new_col = col + (word_end - word_start);
    if (new_col >= width - 2) {
      if (col == 1) {
        // A word as long as the line is cut after width - 2 bytes, a two-byte character whole;
        // the bytes taken may run past a word of width - 3 bytes, never past a newline or the end.
        int take = 0;
        while (at(word_start + take) != '\0' && at(word_start + take) != kNewline &&
               take + char_len(word_start + take) <= width - 2)
          take += char_len(word_start + take);
        if (cursor_ > word_start && cursor_ < word_start + take) d.cursor_col = 1 + (cursor_ - word_start);
        p = word_start + take;
      }
      break;
    }
    if (cursor_ > word_start && cursor_ < word_end) d.cursor_col = new_col - (word_end - cursor_);
    p = word_end;
    col = new_col;
  }
  d.next = p;
  d.shown_to = shown_to < 0 ? p : shown_to;
  return d;
}

int EditBuffer::word_left_from(int pos) const {
  const int start = line_text_start(lines_.current());
  if (pos <= start) return start;
  int p = prev_char(pos);
  while (p > start && charclass_at(p) <= base::kClassSeparator) p = prev_char(p);
  while (p > start && charclass_at(prev_char(p)) >= base::kClassInner) p = prev_char(p);
  return p;
}

void EditBuffer::drop_newline_at(int pos) {
  text_[pos] = '\0';
  end_ = pos;
  cursor_ = std::min(cursor_, end_);
  lines_.keep_within(end_);
}

void EditBuffer::trim_final_newlines() {
  while (end_ > 0 && at(end_ - 1) == kNewline) text_[--end_] = '\0';
  cursor_ = end_;
}

// ---- editing ----

bool EditBuffer::open_gap(int n) {
  if (end_ + n >= room_) return false;
  std::memmove(text_ + cursor_ + n, text_ + cursor_, static_cast<std::size_t>(end_ - cursor_ + 1));
  end_ += n;
  lines_.opened(cursor_, n);
  return true;
}

void EditBuffer::remove_bytes(int n) {
  n = std::min(n, end_ - cursor_);
  if (n <= 0) return;
  std::memmove(text_ + cursor_, text_ + cursor_ + n, static_cast<std::size_t>(end_ - cursor_ - n + 1));
  end_ -= n;
  lines_.removed(cursor_, n);
  lines_.keep_within(end_);
}

bool EditBuffer::insert(std::string_view bytes) {
  const int n = static_cast<int>(bytes.size());
  if (!open_gap(n)) return false;
  std::memcpy(text_ + cursor_, bytes.data(), bytes.size());
  cursor_ += n;
  return true;
}

bool EditBuffer::overwrite_room(int n) {
  // Whole characters, as many as the typed one covers, never past a line's newline or the end: no
  // half character is left behind.
  int covered = 0;
  while (covered < n && at(cursor_ + covered) != kNewline && at(cursor_ + covered) != '\0')
    covered += char_len(cursor_ + covered);
  if (n > covered && !open_gap(n - covered)) return false;
  if (covered > n) remove_bytes(covered - n);
  return true;
}

bool EditBuffer::type(const char* bytes, int n, bool overwrite) {
  if (overwrite && at(cursor_) != kNewline && at(cursor_) != '\0') {
    if (!overwrite_room(n)) return false;
  } else if (!open_gap(n)) {
    return false;
  }
  std::memcpy(text_ + cursor_, bytes, static_cast<std::size_t>(n));
  // A display line that started inside what was overwritten starts after the new character.
  lines_.written(cursor_, n);
  cursor_ += n;
  return true;
}

bool EditBuffer::delete_here() {
  if (at(cursor_) == kNewline) {
    remove_bytes(at(cursor_ + 1) == ' ' ? 2 : 1);
    return true;
  }
  if (cursor_ >= end_) return false;
  remove_bytes(char_len(cursor_));
  return true;
}

void EditBuffer::delete_to_line_end() { remove_bytes(line_end(lines_.current()) - cursor_); }

void EditBuffer::join_line_above() {
  const bool joined_break = after_break(lines_.current());
  const int line_start = lines_.start(lines_.current());
  lines_.step_up();
  cursor_ = joined_break ? line_start - 1 : prev_char(line_start);
  remove_bytes(joined_break ? 2 : char_len(cursor_));
}

bool EditBuffer::replace_span(Span span, std::string_view with) {
  const int grow = static_cast<int>(with.size()) - (span.to - span.from);
  if (end_ + grow >= room_) return false;
  cursor_ = span.from;
  remove_bytes(span.to - span.from);
  return insert(with);
}

std::optional<Span> EditBuffer::token_at_cursor() {
  if (cursor_ <= line_text_start(lines_.current())) return std::nullopt;
  int token_end = cursor_;
  const int end = line_end(lines_.current());
  while (token_end < end && !is_blank(at(token_end))) token_end += char_len(token_end);
  token_end = std::min(token_end, end);
  cursor_ = token_end;
  // The token may begin on a display line above: a wrapped line breaks the text, not the token.
  int token_start = token_end;
  while (token_start > 0 && !is_blank(at(token_start - 1))) --token_start;
  if (token_start > 0 && base::istrailpos(text_, text_ + token_start)) --token_start;
  return Span{.from = token_start, .to = token_end};
}

// ---- cursor moves ----

int EditBuffer::step_left() {
  if (cursor_ <= line_text_start(lines_.current())) return 0;
  const int to = prev_char(cursor_);
  const int n = cursor_ - to;
  cursor_ = to;
  return n;
}

int EditBuffer::step_right() {
  if (cursor_ >= line_end(lines_.current())) return 0;
  const int n = char_len(cursor_);
  cursor_ += n;
  return n;
}

void EditBuffer::place_in_line(int line, int offset) {
  int pos = lines_.start(line) + offset;
  const int start = line_text_start(line);
  pos = std::clamp(pos, start, std::max(start, line_end(line)));
  // The end of a wrapped line is where the next one starts, and a cursor there is drawn on the
  // next line: it stays on this one, in front of its last character.
  if (pos > start && at_wrap(line, pos)) pos = prev_char(pos);
  if (pos > 0 && base::istrailpos(text_, text_ + pos)) --pos;
  cursor_ = pos;
}

bool EditBuffer::line_up() {
  if (lines_.current() == 0) return false;
  const int offset = cursor_ - lines_.start(lines_.current());
  lines_.step_up();
  place_in_line(lines_.current(), offset);
  return true;
}

bool EditBuffer::line_down() {
  if (!has_next_line()) return false;
  place_in_line(lines_.current() + 1, cursor_ - lines_.start(lines_.current()));
  return true;
}

bool EditBuffer::word_left() {
  if (cursor_ <= line_text_start(lines_.current())) return false;
  cursor_ = word_left_from(cursor_);
  return true;
}

bool EditBuffer::word_right() {
  const int end = line_end(lines_.current());
  if (cursor_ >= end) return false;
  int p = cursor_;
  while (p < end && charclass_at(p) <= base::kClassSeparator) p += char_len(p);
  while (p < end && charclass_at(p) >= base::kClassInner) p += char_len(p);
  cursor_ = std::min(p, end);
  return true;
}

void EditBuffer::to_text_top() {
  lines_.to_top();
  cursor_ = line_text_start(0);
}

void EditBuffer::keep_cursor_whole() { cursor_ = on_character(std::clamp(cursor_, 0, end_)); }

}  // namespace editor
