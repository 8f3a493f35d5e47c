#include "editor/editor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "output/console.h"
#include "console/function_keys.h"
#include "output/guides.h"
#include "console/keyboard.h"
#include "editor/command_runner.h"
#include "editor/selector.h"
#include "output/message.h"
#include "output/session.h"
#include "documents/units.h"
#include "base/charclass.h"
#include "engine/idiom.h"
#include "base/sjis.h"
#include "engine/translate.h"
#include "platform/terminal.h"
#include "base/options.h"

namespace console {

namespace {

// Text bytes plus the NUL.
constexpr int kTextRoom = static_cast<int>(kEditTextLimit) + 1;
// Every display line holds at least one byte, except an empty last one; after the last display
// line come the entry holding the end of the text and one empty entry.
constexpr int kLineTableSize = kTextRoom + 3;
constexpr int kNoLine = -1;

// Pending redraw values returned by the key actions.
constexpr int kRedrawWhenIdle = 1;
constexpr int kRedrawNow = 2;

// Word check states.
constexpr int kNoWord = 0;
constexpr int kWordTyped = 1;
constexpr int kCheckDue = 2;

constexpr unsigned char kCtrlB = 0x02;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kNewline = 0x0A;
constexpr unsigned char kCr = 0x0D;

// The longest command name that ^B takes from the keys already waiting.
constexpr int kCaptureKeys = 14;

struct EditorGlobals {
  bool insert_mode = true;
  // The word that the last word check found in no dictionary; ^U pastes it.
  engine::Text256 last_undefined;
};
EditorGlobals g_editor;

void bell() {
  if (platform::terminal_plain()) return;
  platform::terminal_write("\a");
  platform::terminal_flush();
}

// Guide mode on and the assist level noted for the time of one edit; both are put back on every
// way out.
class EditScope {
 public:
  explicit EditScope(engine::TextBuf& text) : text_(text), saved_level_(assist_level()) {
    driver::set_guide_mode(true);
  }
  ~EditScope() {
    text_.sync();
    driver::set_guide_mode(false);
    if (assist_level() != saved_level_) set_assist_level(saved_level_);
  }
  EditScope(const EditScope&) = delete;
  EditScope& operator=(const EditScope&) = delete;

 private:
  engine::TextBuf& text_;
  std::int16_t saved_level_;
};

// One edit: the caller's buffer with its display lines. Positions are byte offsets in the text.
class Editor {
 public:
  explicit Editor(engine::TextBuf& buffer, bool save = true)
      : text_(buffer.data()), room_(std::min(kTextRoom, static_cast<int>(buffer.capacity()))), save_(save) {
    restart();
  }

  // Runs the key loop until CR; returns the modified flag.
  bool run() {
    for (;;) {
      // A resized terminal is measured again before the next redraw, which then lays the whole
      // text out again for the new width.
      if (update_screen_size()) lay_out_again();
      if ((pending_ & kRedrawNow) != 0 || (pending_ != 0 && !key_pending())) redraw();
      if (assist_level() != 0 && !key_pending()) idle_after_pause();
      const unsigned char ch = get_key(true);
      if (ch == kInputEnded) {
        // No key will come again: an empty text becomes ".end", as if it had been typed, and a
        // text typed so far is taken as it stands (the next edit then gives ".end"). Source text
        // put aside for commands comes back first.
        if (interrupt_) leave_interrupt_mode();
        if (end_ == 0 && room_ > 4) {
          std::memcpy(text_, ".end", 5);
          restart();
        }
        finish();
        return modified_;
      }
      if (ch == kCtrlB) {
        capture_command();
        continue;
      }
      if (ch == kTab || ch >= 0x20) {
        modified_ = true;
        pending_ |= type_char(ch);
        continue;
      }
      if (ch == kCr) {
        if (interrupt_) {
          run_interrupt_line();
          continue;
        }
        finish();
        return modified_;
      }
      pending_ |= control_key(ch);
    }
  }

 private:
  // ---- the text ----

  unsigned char at(int pos) const { return static_cast<unsigned char>(text_[pos]); }
  int char_len(int pos) const { return static_cast<int>(engine::sjis_length(text_ + pos)); }
  // Start of the character before pos.
  int prev_char(int pos) const {
    if (pos >= 2 && engine::isleadpos(text_, text_ + pos - 2)) return pos - 2;
    return pos - 1;
  }
  int charclass_at(int pos) const { return engine::charclass(text_ + pos); }

  // Opens n bytes at the cursor; false (nothing changed) when the text would pass its limit.
  bool open_gap(int n) {
    if (end_ + n >= room_) return false;
    std::memmove(text_ + cursor_ + n, text_ + cursor_, static_cast<std::size_t>(end_ - cursor_ + 1));
    end_ += n;
    // Display lines that start at or after the cursor move with the text.
    for (int i = current_ + 1; i < kLineTableSize && lines_[i] != kNoLine; ++i)
      if (lines_[i] >= cursor_) lines_[i] += n;
    return true;
  }

  // Removes n bytes at the cursor.
  void remove_bytes(int n) {
    n = std::min(n, end_ - cursor_);
    if (n <= 0) return;
    std::memmove(text_ + cursor_, text_ + cursor_ + n, static_cast<std::size_t>(end_ - cursor_ - n + 1));
    end_ -= n;
    for (int i = current_ + 1; i < kLineTableSize && lines_[i] != kNoLine; ++i)
      if (lines_[i] > cursor_) lines_[i] = std::max(lines_[i] - n, cursor_);
  }

  // ---- display lines ----

  // A display line that follows a continuation break starts on the break's space, which the
  // cursor never stands on.
  bool after_break(int line) const {
    const int s = lines_[line];
    return line > 0 && s > 0 && at(s - 1) == kNewline && at(s) == ' ';
  }
  int line_text_start(int line) const { return after_break(line) ? lines_[line] + 1 : lines_[line]; }
  // The start of the next display line, or the newline that ends this one.
  int line_end(int line) const {
    int e = line + 1 < kLineTableSize && lines_[line + 1] != kNoLine ? lines_[line + 1] : end_;
    if (e > lines_[line] && at(e - 1) == kNewline) --e;
    return on_character(std::clamp(e, std::min(lines_[line], end_), end_));
  }
  // pos, or the start of the character that pos falls inside.
  int on_character(int pos) const { return pos > 0 && engine::istrailpos(text_, text_ + pos) ? pos - 1 : pos; }
  bool has_next_line() const { return current_ + 2 < kLineTableSize && lines_[current_ + 2] != kNoLine; }

  // Puts the cursor at `offset` bytes into display line `line`, kept inside the line's text and on
  // the first byte of a character.
  void place_in_line(int line, int offset) {
    int pos = lines_[line] + offset;
    const int start = line_text_start(line);
    pos = std::clamp(pos, start, std::max(start, line_end(line)));
    // The end of a wrapped line is where the next one starts, and a cursor there is drawn on the
    // next line: it stays on this one, in front of its last character.
    if (pos > start && at_wrap(line, pos)) pos = prev_char(pos);
    if (pos > 0 && engine::istrailpos(text_, text_ + pos)) --pos;
    cursor_ = pos;
  }

  // True when pos is the start of the display line after `line` and that line goes on without a
  // newline (a word wrap), while the text goes on too.
  bool at_wrap(int line, int pos) const {
    return line + 2 < kLineTableSize && lines_[line + 2] != kNoLine && pos == lines_[line + 1] &&
           !(pos > 0 && at(pos - 1) == kNewline);
  }

  // ---- the screen cursor ----

  driver::Window& main_window() const { return driver::window(driver::kMainWindow); }

  void move_screen_cursor(const char* seq, int columns) {
    driver::Window& m = main_window();
    platform::terminal_write(seq);
    platform::terminal_flush();
    m.col = static_cast<std::int16_t>(m.col + columns);
    set_cursor(m.row, m.col);
  }

  // The screen side of moving up one display line: a blank row opens at the window's top when the
  // cursor stands there, else the cursor goes up a row.
  void screen_up() {
    driver::Window& m = main_window();
    if (m.row <= m.top) {
      scroll_window_down(m.top, m.bottom);
      platform::terminal_flush();
      m.row = m.top;
    } else {
      platform::terminal_write("\x1b[A");
      platform::terminal_flush();
      m.row = static_cast<std::int16_t>(m.row - 1);
      set_cursor(m.row, m.col);
    }
  }

  // After a resize: the key list is printed again for the new width, and the display lines are
  // forgotten, so the next redraw starts from the text's start, on the row where the first display
  // line stood (the window's top row when it has scrolled away).
  void lay_out_again() {
    show_key_list_again();
    driver::Window& m = main_window();
    const int row = m.row - current_;
    m.row = static_cast<std::int16_t>(row < m.top ? m.top : row);
    m.col = 1;
    current_ = 0;
    std::fill(std::begin(lines_), std::end(lines_), kNoLine);
    table_high_ = 1;
    lines_[0] = 0;
    pending_ |= kRedrawNow;
  }

  // ---- key actions ----

  void restart() {
    current_ = 0;
    std::fill(std::begin(lines_), std::end(lines_), kNoLine);
    table_high_ = 1;
    lines_[0] = 0;
    end_ = static_cast<int>(std::strlen(text_));
    if (end_ >= room_) {
      // A caller's text longer than the editor keeps is cut at a character boundary.
      end_ = static_cast<int>(engine::sjis_prefix(std::string_view(text_, static_cast<std::size_t>(end_)),
                                                  static_cast<std::size_t>(room_ - 1)));
      text_[end_] = '\0';
    }
    // A lead byte without its trail byte (a broken text from a document or a record) would take
    // the byte after it, a newline or the terminator, into one character: it is shown as "?".
    for (int p = 0; p < end_; ++p) {
      if (!engine::is_lead(at(p))) continue;
      if (p + 1 < end_ && engine::is_trail(at(p + 1)))
        ++p;
      else
        text_[p] = '?';
    }
    if (end_ > 0 && at(end_ - 1) == kNewline) text_[--end_] = '\0';
    cursor_ = end_;
    word_state_ = kNoWord;
    check_pos_ = cursor_;
    pending_ = kRedrawNow;
  }

  // TAB and codes 0x20..0xFF.
  int type_char(unsigned char ch) {
    keep_cursor_whole();
    unsigned char bytes[2] = {ch, 0};
    int n = 1;
    if (engine::is_lead(ch)) {
      const unsigned char second = get_key(false);
      if (!engine::is_trail(second)) {
        // Half a character is never stored; the byte that came instead is a key of its own.
        bell();
        push_key(second);
        return 0;
      }
      bytes[1] = second;
      n = 2;
      const unsigned code = (static_cast<unsigned>(ch) << 8) | second;
      if (!engine::is_hiragana(code) && !engine::is_katakana(code)) {
        if (const char ascii = engine::fullwidth_to_ascii(code)) {
          bytes[0] = static_cast<unsigned char>(ascii);
          n = 1;
        }
      }
    }

    if (!g_editor.insert_mode && at(cursor_) != kNewline && at(cursor_) != '\0') {
      // Overwrite whole characters, as many as the typed one covers, never past a line's newline
      // or the end: no half character is left behind.
      int covered = 0;
      while (covered < n && at(cursor_ + covered) != kNewline && at(cursor_ + covered) != '\0')
        covered += char_len(cursor_ + covered);
      if (n > covered && !open_gap(n - covered)) return 0;
      if (covered > n) remove_bytes(covered - n);
    } else if (!open_gap(n)) {
      return 0;
    }
    std::memcpy(text_ + cursor_, bytes, static_cast<std::size_t>(n));
    // A display line that started inside what was overwritten starts after the new character.
    for (int i = current_ + 1; i < kLineTableSize && lines_[i] != kNoLine; ++i)
      if (lines_[i] > cursor_ && lines_[i] < cursor_ + n) lines_[i] = cursor_ + n;
    cursor_ += n;

    const int t = charclass_at(cursor_ - n);
    if (t == engine::kClassLetter) {
      word_state_ = kWordTyped;
      check_pos_ = cursor_;
    }
    if (word_state_ != kNoWord && t <= engine::kClassSeparator) word_state_ = kCheckDue;
    return kRedrawWhenIdle;
  }

  int left() {
    if (cursor_ <= line_text_start(current_)) {
      bell();
      return 0;
    }
    const int to = prev_char(cursor_);
    const int n = cursor_ - to;
    cursor_ = to;
    move_screen_cursor(n == 2 ? "\x1b[2D" : "\x1b[D", -n);
    if (word_state_ == kWordTyped && charclass_at(cursor_) <= engine::kClassSeparator) word_state_ = kCheckDue;
    return at(cursor_) == kTab ? kRedrawWhenIdle : 0;
  }

  int right() {
    if (cursor_ >= line_end(current_)) {
      bell();
      return 0;
    }
    const int passed = cursor_;
    const int n = char_len(cursor_);
    cursor_ += n;
    move_screen_cursor(n == 2 ? "\x1b[2C" : "\x1b[C", n);
    if (word_state_ == kWordTyped && charclass_at(passed) <= engine::kClassSeparator) word_state_ = kCheckDue;
    // Past the last character of a wrapped line the cursor is drawn at the start of the next.
    return at(passed) == kTab || at_wrap(current_, cursor_) ? kRedrawWhenIdle : 0;
  }

  int up() {
    if (current_ == 0) {
      bell();
      return 0;
    }
    const int offset = cursor_ - lines_[current_];
    screen_up();
    --current_;
    place_in_line(current_, offset);
    if (word_state_ == kWordTyped) word_state_ = kCheckDue;
    return kRedrawNow;
  }

  int down() {
    if (!has_next_line()) {
      bell();
      return 0;
    }
    place_in_line(current_ + 1, cursor_ - lines_[current_]);
    if (word_state_ == kWordTyped) word_state_ = kCheckDue;
    return kRedrawNow;
  }

  int word_left() {
    const int start = line_text_start(current_);
    if (cursor_ <= start) {
      bell();
      return 0;
    }
    int p = prev_char(cursor_);
    while (p > start && charclass_at(p) <= engine::kClassSeparator) p = prev_char(p);
    while (p > start && charclass_at(prev_char(p)) >= engine::kClassInner) p = prev_char(p);
    cursor_ = p;
    return kRedrawWhenIdle;
  }

  int word_right() {
    const int end = line_end(current_);
    if (cursor_ >= end) {
      bell();
      return 0;
    }
    int p = cursor_;
    while (p < end && charclass_at(p) <= engine::kClassSeparator) p += char_len(p);
    while (p < end && charclass_at(p) >= engine::kClassInner) p += char_len(p);
    cursor_ = std::min(p, end);
    return kRedrawWhenIdle;
  }

  int text_top() {
    while (current_ > 0) {
      screen_up();
      --current_;
    }
    cursor_ = line_text_start(0);
    word_state_ = kNoWord;
    return kRedrawWhenIdle;
  }

  // ^G: the character at the cursor, or the newline and space of a continuation break.
  int delete_here() {
    int n;
    if (at(cursor_) == kNewline)
      n = at(cursor_ + 1) == ' ' ? 2 : 1;
    else if (cursor_ >= end_) {
      bell();
      n = 0;
    } else
      n = char_len(cursor_);
    remove_bytes(n);
    if (word_state_ == kNoWord && charclass_at(cursor_) == engine::kClassLetter) word_state_ = kWordTyped;
    return kRedrawNow;
  }

  // ^H: the character before the cursor; at the start of a display line it joins the line to the
  // one above.
  int delete_before() {
    if (cursor_ == 0) {
      bell();
      return kRedrawWhenIdle;
    }
    if (current_ > 0 && cursor_ == line_text_start(current_)) {
      if (!platform::terminal_plain()) driver::put_message(driver::kEditClass, "\r ");
      const bool joined_break = after_break(current_);
      const int line_start = lines_[current_];
      screen_up();
      --current_;
      cursor_ = joined_break ? line_start - 1 : prev_char(line_start);
      remove_bytes(joined_break ? 2 : char_len(cursor_));
      return kRedrawWhenIdle;
    }
    left();
    delete_here();
    return kRedrawWhenIdle;
  }

  // ^T: from the cursor to the line end; the line end and what follows stay.
  int delete_to_line_end() {
    remove_bytes(line_end(current_) - cursor_);
    return kRedrawNow;
  }

  // ^J: a continuation break, inserted in either mode, or not at all when it does not fit.
  int continuation_break() {
    if (!open_gap(2)) return kRedrawWhenIdle;
    text_[cursor_] = static_cast<char>(kNewline);
    text_[cursor_ + 1] = ' ';
    cursor_ += 2;
    return kRedrawWhenIdle;
  }

  // Between redraws the display-line entries are only kept in step with the edits; whatever
  // they say, every action starts with the cursor inside the text and on a character.
  void keep_cursor_whole() { cursor_ = on_character(std::clamp(cursor_, 0, end_)); }

  int control_key(unsigned char ch) {
    keep_cursor_whole();
    switch (ch) {
      case 0x01:  // ^A
        return word_left();
      case 0x04:  // ^D
        return right();
      case 0x05:  // ^E
        return up();
      case 0x06:  // ^F
        return word_right();
      case 0x07:  // ^G
        modified_ = true;
        return delete_here();
      case 0x08:  // ^H
        modified_ = true;
        return delete_before();
      case 0x0A:  // ^J
        modified_ = true;
        return continuation_break();
      case 0x0B:  // ^K
        show_key_list();
        return 0;
      case 0x0F:  // ^O
        check_pos_ = cursor_;
        word_state_ = kCheckDue;
        if (assist_level() == 0) set_assist_level(1);
        return 0;
      case 0x10:  // ^P
        modified_ = true;
        return file_search();
      case 0x15:  // ^U
        modified_ = true;
        return paste_undefined();
      case 0x11:  // ^Q
        cursor_ = line_text_start(current_);
        word_state_ = kNoWord;
        return kRedrawWhenIdle;
      case 0x12:  // ^R
        cursor_ = line_end(current_);
        word_state_ = kNoWord;
        return kRedrawWhenIdle;
      case 0x13:  // ^S
        return left();
      case 0x14:  // ^T
        modified_ = true;
        return delete_to_line_end();
      case 0x16:  // ^V
        g_editor.insert_mode = !g_editor.insert_mode;
        return 0;
      case 0x17:  // ^W
        return text_top();
      case 0x18:  // ^X
        return down();
      case 0x1A:  // ^Z
        cursor_ = end_;
        word_state_ = kNoWord;
        return kRedrawNow;
      default:
        return 0;  // ^C (as ESC), ^L, ^N, ^Y, ESC and 0x1C..0x1F do nothing
    }
  }

  // A pause in typing: when no key has come during the key lists' delay, the guide of the command
  // being typed is shown, or the word just typed is looked up and shown in the guide window.
  void idle_after_pause() {
    const int polls = settings::options().keylist_delay;
    for (int i = 0; i < polls; ++i)
      if (key_pending()) return;
    driver::Window& m = main_window();
    if (text_[0] == '.') {
      run_command_line(text_);  // guide mode: only the command's guide is shown
      move_cursor(m.row, m.col);
      platform::terminal_flush();
      return;
    }
    if (word_state_ != kCheckDue) return;
    check_word();
    word_state_ = kNoWord;
    move_cursor(m.row, m.col);
    platform::terminal_flush();
  }

  // The word before the check position, by the word-left rule within the current display line.
  int checked_word_start() const {
    const int start = line_text_start(current_);
    int p = std::min(check_pos_, end_);
    if (p <= start) return start;
    p = prev_char(p);
    while (p > start && charclass_at(p) <= engine::kClassSeparator) p = prev_char(p);
    while (p > start && charclass_at(prev_char(p)) >= engine::kClassInner) p = prev_char(p);
    return p;
  }

  void check_word() {
    const int start = checked_word_start();
    engine::set_text_position(text_ + start);
    const char* cursor = engine::text_position();
    engine::Text257 word;
    engine::getword(word, cursor);
    engine::set_text_position(cursor);
    if (word.empty()) return;
    engine::Text256 part, first, second;
    int found;
    {
      // A look-up while typing never registers words in the user dictionary.
      const settings::ScopedOption no_registration(&settings::OptionSet::maintain, 0);
      found = engine::transword(word.c_str(), part, first, second);
    }
    engine::set_text_position(nullptr);
    if (found) {
      driver::put_messagef(driver::kGuideClass, "記述単語チェック：%s %s %s %s\n", word.c_str(), part.c_str(),
                           first.c_str(), second.c_str());
    } else {
      driver::put_messagef(driver::kGuideErrorClass, "記述単語チェック：　%s は辞書にありません。\a\n", word.c_str());
      g_editor.last_undefined.assign(word.view());
    }
  }

  // ---- links to the commands, the files and the dictionaries ----

  // Replaces the text with `with` (cut to the room) and starts the edit over.
  void replace_text(std::string_view with) {
    const std::size_t n = engine::sjis_prefix(with, static_cast<std::size_t>(room_ - 1));
    std::memmove(text_, with.data(), n);
    text_[n] = '\0';
    restart();
  }

  // ^B: "." and the keys already waiting become a command line. An empty text or a command line
  // takes it at once; source text is put aside for it (command interrupt mode), and a second ^B
  // brings the source text back.
  void capture_command() {
    engine::Text<kCaptureKeys + 2> cmd(".");
    // A command name is printable: a control key typed ahead (CR, say) stays a key of its own.
    for (int i = 0; i < kCaptureKeys; ++i) {
      const unsigned char k = peek_key();
      if (k < 0x20 || k == 0x7F) break;
      cmd.push_back(static_cast<char>(get_key(true)));
    }
    cursor_ = end_;
    redraw();
    if ((end_ == 0 || text_[0] == '.') && cmd.size() > 1) {
      replace_text(cmd.view());
      return;
    }
    if (!interrupt_) {
      driver::put_message(driver::kEditClass, "\n------　制御命令割り込みモード（空行の入力で終了します）----------\n");
      driver::previous_unit().assign(std::string_view(text_, static_cast<std::size_t>(end_)));
      saved_modified_ = modified_;
      interrupt_ = true;
      select_key_list(KeyList::commands);
      if (assist_level() == 2) show_key_list();
      replace_text(cmd.view());
      return;
    }
    leave_interrupt_mode();
  }

  void leave_interrupt_mode() {
    driver::put_message(driver::kEditClass, "\n------　翻訳原文入力モードに戻ります。　----------\n");
    engine::Text4256& saved = driver::previous_unit();
    interrupt_ = false;
    modified_ = saved_modified_;
    select_key_list(KeyList::editing);
    if (assist_level() == 2) show_key_list();
    engine::Text4256 text(saved.view());
    saved.clear();
    replace_text(text.view());
  }

  // CR in command interrupt mode: a command line runs (and is written to the result file and the
  // source save file), an empty line or "." leaves the mode, and text is refused.
  void run_interrupt_line() {
    cursor_ = end_;
    redraw();
    driver::put_message(driver::kEditClass, "\n");
    const std::string_view line(text_, static_cast<std::size_t>(end_));
    if (line.empty() || line == ".") {
      push_key(kCtrlB);
    } else if (line[0] == '.') {
      engine::Text4256 command(line);
      if (driver::write_result(command.view()) == driver::ResultWrite::failed ||
          driver::write_result("\n") == driver::ResultWrite::failed)
        driver::put_message(driver::kErrorClass, "\n  ### 結果を訳文ファイルに書き込めませんでした。###\n");
      driver::write_source_save(command.view());
      driver::write_source_save("\n");
      // The command line was typed here, whatever the source text came from.
      const bool from_document = driver::unit_from_document();
      driver::set_unit_from_document(false);
      driver::set_guide_mode(false);
      run_command_line(command.c_str());
      driver::set_guide_mode(true);
      driver::set_unit_from_document(from_document);
      replace_text(".");
    } else {
      driver::put_message(driver::kErrorClass, "## 制御命令割り込みモードでは、テキストの翻訳はできません。##\n");
      replace_text(".");
    }
    driver::set_guide_mode(true);
    restart();
  }

  // ^P: the token before the cursor (up to a blank) is the selector's start; its choice replaces
  // the token when the text still has room.
  int file_search() {
    const int start = line_text_start(current_);
    if (cursor_ <= start) {
      bell();
      return 0;
    }
    int token_end = cursor_;
    const int end = line_end(current_);
    while (token_end < end && at(token_end) != ' ' && at(token_end) != kTab && at(token_end) != kNewline)
      token_end += char_len(token_end);
    token_end = std::min(token_end, end);
    cursor_ = token_end;
    // The token may begin on a display line above: a wrapped line breaks the text, not the token.
    int token_start = token_end;
    while (token_start > 0 && at(token_start - 1) != ' ' && at(token_start - 1) != kTab &&
           at(token_start - 1) != kNewline)
      --token_start;
    if (token_start > 0 && engine::istrailpos(text_, text_ + token_start)) --token_start;
    engine::Text256 token(std::string_view(text_ + token_start, static_cast<std::size_t>(token_end - token_start)));
    const std::string chosen = select_file(token.c_str(), command_default_directory(), command_default_pattern());
    if (chosen.empty()) return kRedrawNow;
    const int grow = static_cast<int>(chosen.size()) - (token_end - token_start);
    if (end_ + grow >= room_) return kRedrawNow;
    cursor_ = token_start;
    remove_bytes(token_end - token_start);
    open_gap(static_cast<int>(chosen.size()));
    std::memcpy(text_ + cursor_, chosen.data(), chosen.size());
    cursor_ += static_cast<int>(chosen.size());
    return kRedrawNow;
  }

  // ^U: the last undefined word at the cursor, as if typed.
  int paste_undefined() {
    const engine::Text256& word = g_editor.last_undefined;
    if (word.empty()) return 0;
    const int n = static_cast<int>(word.size());
    const int at_cursor = cursor_;
    if (!open_gap(n)) return 0;
    std::memcpy(text_ + cursor_, word.c_str(), word.size());
    cursor_ += n;
    const int t = charclass_at(at_cursor);
    if (t == engine::kClassLetter) {
      word_state_ = kWordTyped;
      check_pos_ = cursor_;
    }
    if (word_state_ != kNoWord && t <= engine::kClassSeparator) word_state_ = kCheckDue;
    return kRedrawWhenIdle;
  }

  void finish() {
    // The text is returned without newlines at its end (a prefilled text may hold several).
    while (end_ > 0 && at(end_ - 1) == kNewline) text_[--end_] = '\0';
    cursor_ = end_;
    if (platform::terminal_plain())
      print_text(0, end_, true);  // a screen that is no terminal gets the finished text once
    else
      redraw();
    driver::put_message(driver::kEditClass, "\n");
    driver::set_guide_mode(false);
    // The unit goes to the source save file, one line each; a failure is reported there.
    if (!save_) return;
    driver::write_source_save(std::string_view(text_, static_cast<std::size_t>(end_)));
    driver::write_source_save("\n");
  }

  // ---- the redraw ----

  // Prints text bytes [from, to) in class 1. Control bytes other than TAB (and newlines when
  // `newlines` is set) are shown as "?" (they take a column like any one-byte character), so a
  // text can never send the terminal a sequence.
  void print_text(int from, int to, bool newlines = false) {
    engine::Text<512> chunk;
    int p = from;
    while (p < to) {
      chunk.clear();
      while (p < to && chunk.size() + 2 < chunk.capacity()) {
        const int n = std::min(char_len(p), to - p);
        const unsigned char b = at(p);
        if (n == 1 && b < 0x20 && b != kTab && !(newlines && b == kNewline))
          chunk.push_back('?');
        else
          chunk.append(std::string_view(text_ + p, static_cast<std::size_t>(n)));
        p += n;
      }
      driver::put_message(driver::kEditClass, chunk.c_str());
    }
  }

  // Lays out display line `line` from its start. Returns the position after it, sets `ended` when
  // the text ends on it, `printed_to` to the end of what is shown, and `cursor_col` when the cursor
  // stands on it.
  int lay_out_line(int line, int width, bool& ended, int& printed_to, int& cursor_col) {
    int p = lines_[line];
    int col = 1;
    printed_to = -1;
    while (col < width - 2) {
      if (p == cursor_) cursor_col = col;
      const unsigned char b = at(p);
      if (b == '\0') {
        ended = true;
        break;
      }
      if (b == kNewline) {
        if (at(p + 1) == '\0') {
          // A newline at the very end of the text is dropped; the line goes on to the end.
          text_[p] = '\0';
          end_ = p;
          cursor_ = std::min(cursor_, end_);
          continue;
        }
        printed_to = p;
        ++p;
        break;
      }
      if (b == kTab) {
        ++p;
        col = ((col - 1) / 8) * 8 + 9;
        continue;
      }
      if (charclass_at(p) != engine::kClassLetter) {
        const int n = char_len(p);
        p += n;
        col += n;
        continue;
      }
      const char* q = text_ + p;
      engine::skipword(q);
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
          if (cursor_ > word_start && cursor_ < word_start + take) cursor_col = 1 + (cursor_ - word_start);
          p = word_start + take;
        }
        break;
      }
      if (cursor_ > word_start && cursor_ < word_end) cursor_col = new_col - (word_end - cursor_);
      p = word_end;
      col = new_col;
    }
    if (printed_to < 0) printed_to = p;
    return p;
  }

  void redraw() {
    // A screen that is no terminal (a file, a pipe) takes plain lines, not a line drawn again
    // for every key: the text is written once when it is finished.
    if (platform::terminal_plain()) {
      pending_ = 0;
      return;
    }
    const platform::OutputBatch batch;  // the whole redraw reaches the terminal as one write
    driver::Window& m = main_window();
    const int width = display_columns();
    const int height = m.bottom - m.top + 1;
    driver::put_message(driver::kEditClass, "\r");
    int cursor_col = 1;
    int budget = height - std::min(current_, 5);
    bool ended = false;
    for (;;) {
      const int start = lines_[current_];
      int printed_to = start;
      const int next = lay_out_line(current_, width, ended, printed_to, cursor_col);
      print_text(start, printed_to);
      if (ended) break;
      // The rows below are still right when the next line starts where it started before.
      if (budget > 0 && lines_[current_ + 1] == next && cursor_ < next) break;
      // Out of budget with the cursor drawn: stop on this row rather than open one below it.
      if (budget - 1 <= 0 && next >= cursor_) break;
      if (current_ + 3 >= kLineTableSize) break;
      driver::put_message(driver::kEditClass, "\n");
      ++current_;
      // Past the entries of the last layout lie older ones that no longer mean anything: the
      // empty entry moves on with the table, so they are never taken for the rows below.
      if (lines_[current_] == kNoLine) lines_[current_ + 1] = kNoLine;
      lines_[current_] = next;
      table_high_ = std::max(table_high_, current_ + 1);
      --budget;
    }
    driver::put_message(driver::kEditClass, "\x1b[K");
    int row = m.row;
    if (ended) {
      if (lines_[current_ + 2] != kNoLine && m.row < m.bottom) driver::put_message(driver::kEditClass, "\n\x1b[K");
      lines_[current_ + 1] = end_;
      // Entries of longer layouts before this one mean nothing now.
      std::fill(lines_ + current_ + 2, lines_ + std::max(table_high_, current_ + 2) + 1, kNoLine);
      table_high_ = current_ + 1;
    }
    while (row >= m.top && current_ > 0 && cursor_ < lines_[current_]) {
      --row;
      --current_;
    }
    move_cursor(row, cursor_col);
    m.row = static_cast<std::int16_t>(row);
    m.col = static_cast<std::int16_t>(cursor_col);
    platform::terminal_flush();
    pending_ = 0;
  }

  char* text_;
  int room_;  // bytes the text may use, its NUL included
  int end_ = 0;
  int cursor_ = 0;
  int lines_[kLineTableSize];
  int current_ = 0;
  int table_high_ = 1;  // no entry after this one has been written since the table was emptied
  int pending_ = 0;
  int word_state_ = kNoWord;
  int check_pos_ = 0;
  bool modified_ = false;
  bool save_ = true;        // the finished text goes to the source save file
  bool interrupt_ = false;  // command interrupt mode: the source text waits in the previous unit
  bool saved_modified_ = false;
};

}  // namespace

bool edit_text(engine::TextBuf& text) {
  set_insert_mode_source(insert_mode);  // the mode mark shows the editor's mode
  EditScope scope(text);
  Editor editor(text);
  return editor.run();
}

bool edit_line(engine::TextBuf& text) {
  set_insert_mode_source(insert_mode);
  EditScope scope(text);
  Editor editor(text, false);
  return editor.run();
}

bool insert_mode() { return g_editor.insert_mode; }
void set_insert_mode(bool on) { g_editor.insert_mode = on; }

void reset_editor_state() { g_editor = EditorGlobals{}; }

}  // namespace console
