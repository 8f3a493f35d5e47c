// The line editor's key loop: the keys of the key table act on the edit's text
// (editor/edit_buffer.h) and leave redraws to its view (editor/edit_view.h); pauses in typing show
// the guide of a command being typed or check the word just typed; ^B puts source text aside for
// commands (command interrupt mode); ^P picks a file name with the file selector, ^U pastes the
// last word the check found in no dictionary.
#include "editor/editor.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "console/function_keys.h"
#include "console/keyboard.h"
#include "documents/units.h"
#include "editor/command_runner.h"
#include "editor/edit_buffer.h"
#include "editor/edit_view.h"
#include "editor/selector.h"
#include "engine/idiom.h"
#include "engine/translate.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/terminal.h"

namespace editor {

namespace {

// Word check states.
constexpr int kNoWord = 0;
constexpr int kWordTyped = 1;
constexpr int kCheckDue = 2;

constexpr unsigned char kCtrlB = 0x02;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kCr = 0x0D;

// The longest command name that ^B takes from the keys already waiting.
constexpr int kCaptureKeys = 14;

struct EditorGlobals {
  bool insert_mode = true;
  // The word that the last word check found in no dictionary; ^U pastes it.
  base::Text256 last_undefined;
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
  explicit EditScope(base::TextBuf& text) : text_(text), saved_level_(output::assist_level()) {
    output::set_guide_mode(true);
  }
  ~EditScope() {
    text_.sync();
    output::set_guide_mode(false);
    if (output::assist_level() != saved_level_) output::set_assist_level(saved_level_);
  }
  EditScope(const EditScope&) = delete;
  EditScope& operator=(const EditScope&) = delete;

 private:
  base::TextBuf& text_;
  std::int16_t saved_level_;
};

// One edit: the keys until CR, on the caller's buffer. Each key action returns the redraw it
// leaves due (edit_view.h).
class Editor {
 public:
  explicit Editor(base::TextBuf& buffer, bool save) : text_(buffer), save_(save) { started(); }

  // Runs the key loop until CR; returns the modified flag.
  bool run() {
    for (;;) {
      // A resized terminal is measured again before the next redraw, which then lays the whole
      // text out again for the new width.
      output::update_screen_size();
      if (output::take_redraw_due()) view_.lay_out_again(text_);
      if (view_.redraw_now() || (view_.redraw_pending() && !console::key_pending())) view_.redraw(text_);
      if (output::assist_level() != 0 && !console::key_pending()) idle_after_pause();
      const unsigned char ch = console::get_key(true);
      if (ch == console::kInputEnded) return input_ended();
      if (ch == kCtrlB) {
        capture_command();
        continue;
      }
      if (ch == kTab || ch >= 0x20) {
        modified_ = true;
        view_.want(type_char(ch));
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
      view_.want(control_key(ch));
    }
  }

 private:
  // The control keys of the key table. The keys that edit set the modified flag, even when they
  // then change nothing.
  struct ControlKey {
    unsigned char key;
    bool edits;
    int (Editor::*action)();
  };
  static const ControlKey kControlKeys[];

  // A key of the key table; returns the redraw it leaves due.
  int control_key(unsigned char ch);

  // ---- the control keys ----

  int word_left() {
    if (!text_.word_left()) {
      bell();
      return 0;
    }
    return kRedrawWhenIdle;
  }

  int right() {
    const int passed = text_.cursor();
    const int n = text_.step_right();
    if (n == 0) {
      bell();
      return 0;
    }
    view_.move_cursor_by(n == 2 ? "\x1b[2C" : "\x1b[C", n);
    if (word_state_ == kWordTyped && text_.charclass_at(passed) <= base::kClassSeparator) word_state_ = kCheckDue;
    // Past the last character of a wrapped line the cursor is drawn at the start of the next.
    return text_.at(passed) == kTab || text_.cursor_at_wrap() ? kRedrawWhenIdle : 0;
  }

  int up() {
    if (!text_.line_up()) {
      bell();
      return 0;
    }
    view_.screen_up();
    if (word_state_ == kWordTyped) word_state_ = kCheckDue;
    return kRedrawNow;
  }

  int word_right() {
    if (!text_.word_right()) {
      bell();
      return 0;
    }
    return kRedrawWhenIdle;
  }

  // ^G: the character at the cursor, or the newline and space of a continuation break.
  int delete_here() {
    if (!text_.delete_here()) bell();
    if (word_state_ == kNoWord && text_.charclass_at(text_.cursor()) == base::kClassLetter) word_state_ = kWordTyped;
    return kRedrawNow;
  }

  // ^H: the character before the cursor; at the start of a display line it joins the line to the
  // one above.
  int delete_before() {
    if (text_.cursor() == 0) {
      bell();
      return kRedrawWhenIdle;
    }
    const int line = text_.lines().current();
    if (line > 0 && text_.cursor() == text_.line_text_start(line)) {
      if (!platform::terminal_plain()) output::put_message(output::kEditClass, "\r ");
      view_.screen_up();
      text_.join_line_above();
      return kRedrawWhenIdle;
    }
    left();
    delete_here();
    return kRedrawWhenIdle;
  }

  // ^J: a continuation break, inserted in either mode, or not at all when it does not fit.
  int continuation_break() {
    text_.insert("\n ");
    return kRedrawWhenIdle;
  }

  // ^K
  int key_list() {
    output::show_key_list();
    return 0;
  }

  // ^O: the word before the cursor is checked at the next pause, at assist level 1 at least.
  int check_word_now() {
    check_pos_ = text_.cursor();
    word_state_ = kCheckDue;
    if (output::assist_level() == 0) output::set_assist_level(1);
    return 0;
  }

  // ^P: the token before the cursor (up to a blank) is the selector's start; its choice replaces
  // the token when the text still has room.
  int file_search() {
    const std::optional<Span> token = text_.token_at_cursor();
    if (!token) {
      bell();
      return 0;
    }
    const base::Text256 start(
        text_.view().substr(static_cast<std::size_t>(token->from), static_cast<std::size_t>(token->to - token->from)));
    const std::string chosen = select_file(start.c_str(), command_default_directory(), command_default_pattern());
    if (!chosen.empty()) text_.replace_span(*token, chosen);
    return kRedrawNow;
  }

  // ^U: the last undefined word at the cursor, as if typed.
  int paste_undefined() {
    const base::Text256& word = g_editor.last_undefined;
    if (word.empty()) return 0;
    const int at_cursor = text_.cursor();
    if (!text_.insert(word.view())) return 0;
    typed(text_.charclass_at(at_cursor));
    return kRedrawWhenIdle;
  }

  // ^Q
  int line_start() {
    text_.to_line_start();
    word_state_ = kNoWord;
    return kRedrawWhenIdle;
  }

  // ^R
  int line_end() {
    text_.to_line_end();
    word_state_ = kNoWord;
    return kRedrawWhenIdle;
  }

  // ^S
  int left() {
    const int n = text_.step_left();
    if (n == 0) {
      bell();
      return 0;
    }
    view_.move_cursor_by(n == 2 ? "\x1b[2D" : "\x1b[D", -n);
    if (word_state_ == kWordTyped && text_.charclass_at(text_.cursor()) <= base::kClassSeparator)
      word_state_ = kCheckDue;
    return text_.at(text_.cursor()) == kTab ? kRedrawWhenIdle : 0;
  }

  // ^T: from the cursor to the line end; the line end and what follows stay.
  int delete_to_line_end() {
    text_.delete_to_line_end();
    return kRedrawNow;
  }

  // ^V
  int switch_insert_mode() {
    g_editor.insert_mode = !g_editor.insert_mode;
    return 0;
  }

  // ^W
  int text_top() {
    for (int line = text_.lines().current(); line > 0; --line) view_.screen_up();
    text_.to_text_top();
    word_state_ = kNoWord;
    return kRedrawWhenIdle;
  }

  // ^X
  int down() {
    if (!text_.line_down()) {
      bell();
      return 0;
    }
    if (word_state_ == kWordTyped) word_state_ = kCheckDue;
    return kRedrawNow;
  }

  // ^Z
  int text_end() {
    text_.to_text_end();
    word_state_ = kNoWord;
    return kRedrawNow;
  }

  // The text was taken afresh (at the start, or replaced): no word typed, a redraw due.
  void started() {
    word_state_ = kNoWord;
    check_pos_ = text_.cursor();
    view_.want(kRedrawNow);
  }
  void restart() {
    text_.restart();
    started();
  }
  // Replaces the text with `with` (cut to the room) and starts the edit over.
  void replace_text(std::string_view with) {
    text_.replace(with);
    started();
  }

  // No key will come again: an empty text becomes ".end", as if it had been typed, and a text typed
  // so far is taken as it stands (the next edit then gives ".end"). Source text put aside for
  // commands comes back first.
  bool input_ended() {
    if (interrupt_) leave_interrupt_mode();
    if (text_.end() == 0 && text_.room() > 4) replace_text(".end");
    finish();
    return modified_;
  }

  // ---- typing ----

  // The bytes of the character that begins with `first`: a two-byte one takes the next key, and
  // full-width ASCII becomes ASCII. 0 when the next key is no trail byte (the bell rings and the key
  // stays a key of its own).
  static int typed_bytes(unsigned char first, char (&bytes)[2]) {
    bytes[0] = static_cast<char>(first);
    if (!base::is_lead(first)) return 1;
    const unsigned char second = console::get_key(false);
    if (!base::is_trail(second)) {
      // Half a character is never stored.
      bell();
      console::push_key(second);
      return 0;
    }
    bytes[1] = static_cast<char>(second);
    const unsigned code = (static_cast<unsigned>(first) << 8) | second;
    if (!base::is_hiragana(code) && !base::is_katakana(code)) {
      if (const char ascii = base::fullwidth_to_ascii(code)) {
        bytes[0] = ascii;
        return 1;
      }
    }
    return 2;
  }

  // TAB and codes 0x20..0xFF.
  int type_char(unsigned char ch) {
    text_.keep_cursor_whole();
    char bytes[2] = {0, 0};
    const int n = typed_bytes(ch, bytes);
    if (n == 0 || !text_.type(bytes, n, !g_editor.insert_mode)) return 0;
    typed(text_.charclass_at(text_.cursor() - n));
    return kRedrawWhenIdle;
  }

  // A character of class `cls` was typed before the cursor: a letter begins or goes on with a word,
  // and a separator after a word makes the word's check due.
  void typed(int cls) {
    if (cls == base::kClassLetter) {
      word_state_ = kWordTyped;
      check_pos_ = text_.cursor();
    }
    if (word_state_ != kNoWord && cls <= base::kClassSeparator) word_state_ = kCheckDue;
  }

  // ---- guide-mode pauses ----

  // A pause in typing: when no key has come during the key lists' delay, the guide of the command
  // being typed is shown, or the word just typed is looked up and shown in the guide window.
  void idle_after_pause() {
    const int polls = base::options().keylist_delay;
    for (int i = 0; i < polls; ++i)
      if (console::key_pending()) return;
    const output::Window& m = output::window(output::kMainWindow);
    if (text_.at(0) == '.') {
      if (!command_guide_shown_) guides_before_command_ = output::guide_rows();
      command_guide_shown_ = true;
      run_command_line(text_.text());  // guide mode: only the command's guide is shown
      output::move_cursor(m.row, m.col);
      platform::terminal_flush();
      return;
    }
    if (command_guide_shown_) {
      // The command was cleared away: its guide goes, and what the rows showed before comes back.
      command_guide_shown_ = false;
      output::show_guide_rows(guides_before_command_);
      output::move_cursor(m.row, m.col);
      platform::terminal_flush();
    }
    if (word_state_ != kCheckDue) return;
    check_word();
    word_state_ = kNoWord;
    output::move_cursor(m.row, m.col);
    platform::terminal_flush();
  }

  // The word before the check position, by the word-left rule within the current display line, is
  // looked up (never registered) and shown in the guide window; one found in no dictionary is kept
  // for ^U.
  void check_word() {
    const int start = text_.word_left_from(std::min(check_pos_, text_.end()));
    engine::set_text_position(text_.text() + start);
    const char* cursor = engine::text_position();
    base::Text257 word;
    base::getword(word, cursor);
    engine::set_text_position(cursor);
    if (word.empty()) return;
    base::Text256 part, first, second;
    const int found = look_up(word, part, first, second);
    engine::set_text_position(nullptr);
    if (found) {
      output::put_messagef(output::kGuideClass, "記述単語チェック：%s %s %s %s\n", word.c_str(), part.c_str(),
                           first.c_str(), second.c_str());
    } else {
      output::put_messagef(output::kGuideErrorClass, "記述単語チェック：　%s は辞書にありません。\a\n", word.c_str());
      remember_undefined_word(word.view());
    }
  }

  // A look-up while typing never registers words in the user dictionary.
  static int look_up(const base::TextBuf& word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
    const base::ScopedOption no_registration(&base::OptionSet::maintain, 0);
    return engine::transword(word.c_str(), part, first, second);
  }

  // ---- command interrupt mode ----

  // ^B: "." and the keys already waiting become a command line. An empty text or a command line
  // takes it at once; source text is put aside for it (command interrupt mode), and a second ^B
  // brings the source text back.
  void capture_command() {
    base::Text<kCaptureKeys + 2> cmd(".");
    // A command name is printable: a control key typed ahead (CR, say) stays a key of its own.
    for (int i = 0; i < kCaptureKeys; ++i) {
      const unsigned char k = console::peek_key();
      if (k < 0x20 || k == 0x7F) break;
      cmd.push_back(static_cast<char>(console::get_key(true)));
    }
    text_.to_text_end();
    view_.redraw(text_);
    if ((text_.end() == 0 || text_.at(0) == '.') && cmd.size() > 1) {
      replace_text(cmd.view());
      return;
    }
    if (interrupt_) {
      leave_interrupt_mode();
      return;
    }
    output::put_message(output::kEditClass, "\n------　制御命令割り込みモード（空行の入力で終了します）----------\n");
    documents::set_previous_unit(text_.view());
    saved_modified_ = modified_;
    interrupt_ = true;
    output::select_key_list(output::KeyList::commands);
    if (output::assist_level() == 2) output::show_key_list();
    replace_text(cmd.view());
  }

  void leave_interrupt_mode() {
    output::put_message(output::kEditClass, "\n------　翻訳原文入力モードに戻ります。　----------\n");
    interrupt_ = false;
    modified_ = saved_modified_;
    output::select_key_list(output::KeyList::editing);
    if (output::assist_level() == 2) output::show_key_list();
    base::Text4256 text(documents::previous_unit().view());
    documents::set_previous_unit("");
    replace_text(text.view());
  }

  // CR in command interrupt mode: a command line runs (and is written to the result file and the
  // source save file), an empty line or "." leaves the mode, and text is refused.
  void run_interrupt_line() {
    text_.to_text_end();
    view_.redraw(text_);
    output::put_message(output::kEditClass, "\n");
    const std::string_view line = text_.view();
    if (line.empty() || line == ".") {
      console::push_key(kCtrlB);
    } else if (line[0] == '.') {
      run_typed_command(line);
      replace_text(".");
    } else {
      output::put_message(output::kErrorClass, "## 制御命令割り込みモードでは、テキストの翻訳はできません。##\n");
      replace_text(".");
    }
    output::set_guide_mode(true);
    restart();
  }

  // A command line typed in command interrupt mode, written to the result file and the source save
  // file and run outside guide mode.
  static void run_typed_command(std::string_view line) {
    base::Text4256 command(line);
    if (output::write_result(command.view()) == output::ResultWrite::failed ||
        output::write_result("\n") == output::ResultWrite::failed)
      output::put_message(output::kErrorClass, "\n  ### 結果を訳文ファイルに書き込めませんでした。###\n");
    documents::write_source_save(command.view());
    documents::write_source_save("\n");
    // The command line was typed here, whatever the source text came from.
    const bool from_document = documents::unit_from_document();
    documents::set_unit_from_document(false);
    output::set_guide_mode(false);
    run_command_line(command.c_str());
    output::set_guide_mode(true);
    documents::set_unit_from_document(from_document);
  }

  // CR: the text is returned without newlines at its end (a prefilled text may hold several), shown
  // finished, and sent to the source save file, one line each (a failure is reported there).
  void finish() {
    text_.trim_final_newlines();
    view_.show_finished(text_);
    output::put_message(output::kEditClass, "\n");
    output::set_guide_mode(false);
    if (!save_) return;
    documents::write_source_save(text_.view());
    documents::write_source_save("\n");
  }

  EditBuffer text_;
  EditView view_;
  int word_state_ = kNoWord;
  bool command_guide_shown_ = false;         // the guide rows explain the command being typed
  output::GuideRows guides_before_command_;  // what they showed before it
  int check_pos_ = 0;
  bool modified_ = false;
  bool save_ = true;        // the finished text goes to the source save file
  bool interrupt_ = false;  // command interrupt mode: the source text waits in the previous unit
  bool saved_modified_ = false;
};

const Editor::ControlKey Editor::kControlKeys[] = {
    {.key = 0x01, .edits = false, .action = &Editor::word_left},           // ^A
    {.key = 0x04, .edits = false, .action = &Editor::right},               // ^D
    {.key = 0x05, .edits = false, .action = &Editor::up},                  // ^E
    {.key = 0x06, .edits = false, .action = &Editor::word_right},          // ^F
    {.key = 0x07, .edits = true, .action = &Editor::delete_here},          // ^G
    {.key = 0x08, .edits = true, .action = &Editor::delete_before},        // ^H
    {.key = 0x0A, .edits = true, .action = &Editor::continuation_break},   // ^J
    {.key = 0x0B, .edits = false, .action = &Editor::key_list},            // ^K
    {.key = 0x0F, .edits = false, .action = &Editor::check_word_now},      // ^O
    {.key = 0x10, .edits = true, .action = &Editor::file_search},          // ^P
    {.key = 0x11, .edits = false, .action = &Editor::line_start},          // ^Q
    {.key = 0x12, .edits = false, .action = &Editor::line_end},            // ^R
    {.key = 0x13, .edits = false, .action = &Editor::left},                // ^S
    {.key = 0x14, .edits = true, .action = &Editor::delete_to_line_end},   // ^T
    {.key = 0x15, .edits = true, .action = &Editor::paste_undefined},      // ^U
    {.key = 0x16, .edits = false, .action = &Editor::switch_insert_mode},  // ^V
    {.key = 0x17, .edits = false, .action = &Editor::text_top},            // ^W
    {.key = 0x18, .edits = false, .action = &Editor::down},                // ^X
    {.key = 0x1A, .edits = false, .action = &Editor::text_end},            // ^Z
};

int Editor::control_key(unsigned char ch) {
  text_.keep_cursor_whole();
  for (const ControlKey& k : kControlKeys) {
    if (k.key != ch) continue;
    if (k.edits) modified_ = true;
    return (this->*k.action)();
  }
  return 0;  // ^C (as ESC), ^L, ^N, ^Y, ESC and 0x1C..0x1F do nothing
}

}  // namespace

bool edit_text(base::TextBuf& text) {
  console::set_insert_mode_source(insert_mode);  // the mode mark shows the editor's mode
  EditScope scope(text);
  Editor editor(text, true);
  return editor.run();
}

bool edit_line(base::TextBuf& text) {
  console::set_insert_mode_source(insert_mode);
  EditScope scope(text);
  Editor editor(text, false);
  return editor.run();
}

bool insert_mode() { return g_editor.insert_mode; }
void set_insert_mode(bool on) { g_editor.insert_mode = on; }

const base::Text256& last_undefined_word() { return g_editor.last_undefined; }
void remember_undefined_word(std::string_view word) { g_editor.last_undefined.assign(word); }

void reset_editor_state() { g_editor = EditorGlobals{}; }

}  // namespace editor
