#include "console/function_keys.h"

#include <cstring>
#include <string_view>

#include "base/options.h"
#include "console/keyboard.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"
#include "platform/keyboard.h"
#include "platform/shadow_screen.h"
#include "platform/terminal.h"

namespace console {

namespace {

using platform::KeyTable;
using platform::kKeyEntrySize;

// One function key of a table: its 5-byte label (none: the entry is the string itself) and the
// string it sends.
struct KeyEntry {
  const char* label;
  const char* sends;
};

// f1..f10 of the program key table. 0x02 is ^B, the start of a command in the line editor.
constexpr KeyEntry kProgramKeys[] = {
    {.label = "辞書 ",
     .sends = "\x02"
              "dic "},
    {.label = "入力 ",
     .sends = "\x02"
              "from "},
    {.label = "訳文 ",
     .sends = "\x02"
              "to "},
    {.label = "英文 ",
     .sends = "\x02"
              "text "},
    {.label = "設定 ",
     .sends = "\x02"
              "option "},
    {.label = "表示 ",
     .sends = "\x02"
              "list "},
    {.label = "登録 ",
     .sends = "\x02"
              "insert "},
    {.label = "修正 ",
     .sends = "\x02"
              "modify "},
    {.label = "文法 ",
     .sends = "\x02"
              "grammar "},
    {.label = "HELP ",
     .sends = "\x02"
              "help "},
};

// SHIFT+f1..f10 of both tables. SHIFT+f9 types its text into the line instead of starting a command.
constexpr const char* kShiftedKeys[] = {
    "\x02"
    "sys ",
    "\x02"
    "sys FD ",
    "\x02"
    "sys Vz ",
    "\x02"
    "sys XTR ",
    "\x02"
    "sys PRT ",
    "\x02"
    "level ",
    "\x02"
    "delete ",
    "\x02"
    "color ",
    ".edit ",
    "\x02"
    "end",
};

// f1..f10 of the shift key table: plain strings, which the function-key row shows.
constexpr const char* kShiftLabels[] = {"MSDOS",  " FD",  " Vz",    " XTR", " PRT",
                                        "レベル", "削除", "表示色", "編集", "終了"};

// The editing keys (ROLL UP, ROLL DOWN, INS, DEL, up, left, right, down, CLR, HELP, HOME), 6 bytes
// each after the twenty function keys.
constexpr std::uint8_t kEditingKeys[] = {0x11, 0x12, 0x10, 0x07, 0x05, 0x13, 0x04, 0x18, 0x14, 0x0B, 0x17};
constexpr std::size_t kEditingKeyOffset = 20 * kKeyEntrySize;
constexpr std::size_t kEditingKeySize = 6;

// Copies at most room - 1 bytes, so in a zeroed table the string keeps a NUL after it. The limit
// counts bytes, not characters.
void put_string(KeyTable& t, std::size_t offset, std::size_t room, const char* s) {
  const std::size_t n = std::strlen(s);
  std::memcpy(t.data() + offset, s, n < room ? n : room - 1);
}

// In a program entry, byte 0 is 0xFE, bytes 1 to 5 hold the label and the string sent starts at
// byte 6. The label's room of 6 therefore lets through 5 bytes at most. Shift-table entries have
// no marker and start with the string itself.
KeyTable make_table(bool shift_table) {
  KeyTable t{};
  for (std::size_t k = 0; k < 10; ++k) {
    const std::size_t at = k * kKeyEntrySize;
    if (shift_table) {
      put_string(t, at, kKeyEntrySize, kShiftLabels[k]);
    } else {
      t[at] = 0xFE;
      put_string(t, at + 1, 6, kProgramKeys[k].label);
      put_string(t, at + 6, kKeyEntrySize - 6, kProgramKeys[k].sends);
    }
    put_string(t, (10 + k) * kKeyEntrySize, kKeyEntrySize, kShiftedKeys[k]);
  }
  // Only the first byte of each 6-byte entry is set; the zeroes left by the initializer end the
  // string.
  for (std::size_t k = 0; k < std::size(kEditingKeys); ++k)
    t[kEditingKeyOffset + k * kEditingKeySize] = kEditingKeys[k];
  return t;
}

struct FunctionKeyState {
  int cut = 0;  // 0 idle, -1 picking the start, -2 picking the end, n > 0 cells still to deliver
  int cut_row = 0, cut_col = 0;
  // Second byte of a two-byte character whose first byte read_screen_char has already returned; 0
  // when there is none.
  std::uint8_t pending_second = 0;
  int previous_shift = 0;
  // 0 follows the keys directly, 1 means GRPH was pressed, 2 means it was released again and the
  // table stays until the next SHIFT or GRPH.
  int label_mode = 0;
  KeyTable saved{};
  InsertModeSource insert_mode = nullptr;
};

FunctionKeyState& state() {
  static FunctionKeyState s;
  return s;
}

bool on_pc9801() { return output::machine_type() == output::kPc9801; }
bool quiet() { return base::options().quiet != 0; }

int cut_source() { return state().cut; }

// Hands the cut state to the console, which stops scrolling while a cut runs.
void install_cut_source() { output::set_cut_state_source(cut_source); }

constexpr std::uint8_t kCr = 0x0D;

}  // namespace

const KeyTable& program_key_table() {
  static const KeyTable t = make_table(false);
  return t;
}

const KeyTable& shift_key_table() {
  static const KeyTable t = make_table(true);
  return t;
}

const KeyTable& saved_key_table() { return state().saved; }

int read_shift_state() { return on_pc9801() ? platform::keyboard_shift_state() : 0; }

// Kind -1 saves the keyboard's current table and 0 writes it back; without an earlier -1, kind 0
// would write an all-zero table. Kinds 1 and 3 load the same program table, and unknown kinds
// leave the keys alone.
void set_function_keys(int kind) {
  if (!on_pc9801() || quiet()) return;
  install_cut_source();
  switch (kind) {
    case -1:
      platform::read_key_table(state().saved);
      break;
    case 0:
      platform::write_key_table(state().saved);
      break;
    case 1:
    case 3:
      platform::write_key_table(program_key_table());
      break;
    case 2:
      platform::write_key_table(shift_key_table());
      break;
    default:
      break;
  }
}

// Returns true once per change of SHIFT or GRPH; other modifiers are masked out. GRPH works as a
// latch: pressing it goes from mode 0 to 1, releasing it to 2 with no table written, and pressing
// it again goes back to 0, after which a release loads the program table.
bool track_shift_keys() {
  if (!on_pc9801()) return false;
  FunctionKeyState& st = state();
  const int s = read_shift_state() & (kShiftKey | kGrphKey);
  if (s == st.previous_shift) return false;
  const bool shift = (s & kShiftKey) != 0;
  const bool grph_only = s == kGrphKey;
  switch (st.label_mode) {
    case 0:
      if (shift) {
        set_function_keys(2);
      } else if (grph_only) {
        set_function_keys(3);
        st.label_mode = 1;
      } else {
        set_function_keys(1);
      }
      break;
    case 1:
      if (shift)
        set_function_keys(2);
      else if (!grph_only)
        st.label_mode = 2;
      break;
    default:
      if (shift) {
        set_function_keys(1);
        set_function_keys(2);
        st.label_mode = 0;
      } else if (grph_only) {
        set_function_keys(3);
        st.label_mode = 0;
      }
      break;
  }
  st.previous_shift = s;
  return true;
}

// While cut cells are being delivered (cut > 0) the mark is the ordinary insert or overwrite one.
// With no source set, insert mode is assumed.
void write_mode_mark() {
  if (!on_pc9801()) return;
  const int cut = state().cut;
  const bool insert = state().insert_mode == nullptr || state().insert_mode();
  const char* mark = cut == -1 ? "Sel." : cut == -2 ? "End." : insert ? "Ins." : "Ovr.";
  write_screen_text(25, 1, mark);
}

void set_insert_mode_source(InsertModeSource source) { state().insert_mode = source; }

void write_screen_text(int row, int col, const char* text) {
  if (!on_pc9801() || text == nullptr || row < 1 || row > 25 || col < 1 || col > 80) return;
  std::string_view t(text);
  // Text is clipped at column 80: from column 78 at most 3 bytes are written.
  if (t.size() > static_cast<std::size_t>(80 - col + 1)) t = t.substr(0, static_cast<std::size_t>(80 - col + 1));
  platform::put_screen_text(row, col, t);
}

namespace {
bool on_screen_cell(int row, int col) {
  return row >= 1 && row <= output::display_lines() && col >= 1 && col <= output::display_columns();
}
}  // namespace

void toggle_reverse(int row, int col) {
  if (!on_pc9801() || !on_screen_cell(row, col)) return;
  platform::toggle_screen_reverse(row, col);
}

// A two-byte character takes two calls: the first returns its first byte and keeps the second,
// which the next call returns without looking at the cell it was given. Callers must therefore
// read neighbouring cells from left to right.
std::uint8_t read_screen_char(int row, int col) {
  if (!on_pc9801() || !on_screen_cell(row, col)) return ' ';
  FunctionKeyState& st = state();
  if (st.pending_second != 0) {
    const std::uint8_t b = st.pending_second;
    st.pending_second = 0;
    return b;
  }
  platform::ShadowCell cell;
  if (!platform::shadow_cell(row, col, cell)) return ' ';
  if (cell.second != 0) st.pending_second = cell.second;
  return cell.first;
}

bool is_cut_key(std::uint8_t ch) {
  // Subtracting 0x40 turns a letter into its control code, so 'Q' (0x51) becomes 0x11. These are
  // the ten codes that the start phase of screen_cut handles.
  for (const char c : std::string_view("QASDFRWEXZ"))
    if (ch == static_cast<std::uint8_t>(c - 0x40)) return true;
  return false;
}

std::uint8_t screen_cut(std::uint8_t ch) {
  FunctionKeyState& st = state();
  install_cut_source();
  const int row0 = output::cursor_row(), col0 = output::cursor_col();
  st.cut = -1;
  const bool guide = output::assist_level() != 0;
  // The instructions take the guide rows while the cut runs; what they showed comes back after.
  const output::GuideRows before = output::guide_rows();
  if (guide) {
    output::put_message(output::kGuideClass,
                        "\f  SHIFT+ｶｰｿﾙｷｰ では、画面上の文字を切り出して入力文字にすることができます。\n");
    output::put_message(output::kGuideClass, "  切り出しの開始位置まで、SHIFTを押したままカーソル移動して下さい。\n");
    output::move_cursor(row0, col0);
  }
  // Start phase: the cursor follows the keys on the terminal only; the tracked cursor stays.
  while ((read_shift_state() & kShiftKey) != 0) {
    switch (ch) {
      case 0x01:
      case 0x11:
      case 0x13:
        platform::terminal_write("\x1b[D");
        break;
      case 0x04:
      case 0x06:
      case 0x12:
        platform::terminal_write("\x1b[C");
        break;
      case 0x05:
      case 0x17:
        platform::terminal_write("\x1b[A");
        break;
      case 0x18:
      case 0x1A:
        platform::terminal_write("\x1b[B");
        break;
      default:
        break;
    }
    platform::terminal_flush();
    ch = get_key(false);
    if (ch == kInputEnded) break;
  }
  query_cursor();
  st.cut_row = output::cursor_row();
  st.cut_col = output::cursor_col();
  toggle_reverse(st.cut_row, st.cut_col);
  st.cut = -2;
  if (guide) {
    output::put_message(output::kGuideClass, "\f  切り出しの終了位置まで、カーソルで反転部分を広げて下さい。\n");
    output::put_message(output::kGuideClass, "  切り出しの終了位置で、RETURN を押して下さい。\n");
  }
  output::move_cursor(row0, col0);
  // End phase: the selection grows and shrinks along the row; the seeded ^D makes it two cells.
  int n = 1;
  ch = 0x04;
  for (;;) {
    if (ch == kCr || ch >= 0x20 || ch == kInputEnded) break;
    if (ch == 0x13 || ch == 0x08 || ch == 0x07) {
      if (n > 0) {
        --n;
        toggle_reverse(st.cut_row, st.cut_col + n);
      }
    } else if (st.cut_col + n <= output::display_columns()) {
      // The selection stops at the screen's edge.
      toggle_reverse(st.cut_row, st.cut_col + n);
      ++n;
    }
    platform::terminal_flush();
    ch = get_key(false);
  }
  if (guide) {
    output::show_guide_rows(before);
    output::move_cursor(row0, col0);
  }
  if (n > 0) {
    toggle_reverse(st.cut_row, st.cut_col);
    const std::uint8_t b = read_screen_char(st.cut_row, st.cut_col);
    ++st.cut_col;
    st.cut = n - 1;
    platform::terminal_flush();
    return b;
  }
  st.cut = 0;
  platform::terminal_flush();
  return 0x05;
}

// Call only while the cut count is above 0; from 0 it would drop to -1, which means picking the
// start. Each call also undoes the reverse video of its cell, so the highlight shrinks as the text
// is delivered.
std::uint8_t next_cut_byte() {
  FunctionKeyState& st = state();
  toggle_reverse(st.cut_row, st.cut_col);
  const std::uint8_t b = read_screen_char(st.cut_row, st.cut_col);
  ++st.cut_col;
  --st.cut;
  platform::terminal_flush();
  return b;
}

// Changes SHIFT+f1 (entry 10) in the saved table only. The keyboard gets it when
// set_function_keys(0) writes that table, so the object must exist before that call.
ShellExitKey::ShellExitKey(bool active) : active_(active) {
  if (!active_) return;
  std::uint8_t* entry = state().saved.data() + kKeyEntrySize * 10;
  std::memcpy(saved_, entry, kKeyEntrySize);
  std::memset(entry, 0, kKeyEntrySize);
  std::memcpy(entry, " EXIT\r", 6);
}

// Puts the original entry back, so later restores of the saved table no longer carry the EXIT
// string.
ShellExitKey::~ShellExitKey() {
  if (active_) std::memcpy(state().saved.data() + kKeyEntrySize * 10, saved_, kKeyEntrySize);
}

// The saved table survives the reset because kind 0 still needs it to give the user's keys back;
// the insert-mode source stays connected too. The cut, the pending byte and the shift tracking
// return to idle.
void reset_function_key_state() {
  FunctionKeyState& st = state();
  const KeyTable saved = st.saved;
  const InsertModeSource insert_mode = st.insert_mode;
  st = FunctionKeyState{};
  st.saved = saved;
  st.insert_mode = insert_mode;
}

void restore_console() {
  if (base::options().quiet != 0) return;
  output::set_assist_level(0);  // clears the key help and guide windows
  switch (output::machine_type()) {
    case output::kPc9801:
      platform::terminal_write("\x1b[>1l\x1b[>5l");
      set_function_keys(0);
      // The terminal gets its full size back; the cursor stays where the program left it.
      platform::set_dialect(platform::Dialect::ansi, output::cursor_row(), output::cursor_col());
      break;
    case output::kFm:
      platform::terminal_write("\x1b[0v");
      break;
    default:
      break;
  }
  platform::terminal_write("\x1b[0m");
  platform::terminal_flush_now();
}

}  // namespace console
