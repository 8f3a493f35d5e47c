#include "editor/editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/options.h"
#include "console/keyboard.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "tests/support/edit_keys.h"

namespace {

#define ESC "\x1b"

// Control keys as the editor receives them.
#define CTL_A "\x01"
#define CTL_D "\x04"
#define CTL_E "\x05"
#define CTL_F "\x06"
#define CTL_G "\x07"
#define CTL_H "\x08"
#define CTL_J "\x0a"
#define CTL_Q "\x11"
#define CTL_R "\x12"
#define CTL_S "\x13"
#define CTL_T "\x14"
#define CTL_V "\x16"
#define CTL_W "\x17"
#define CTL_X "\x18"
#define CTL_Z "\x1a"
#define CR "\r"

// The editor on a J-3100 screen (no cursor show/hide sequences) of 24 x 80 at assist level 0,
// the main window filling the screen; keys come from a byte source, output is captured.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output::reset_console_state();
    console::reset_keyboard_state();
    editor::reset_editor_state();
    output::reset_guides_state();
    output::set_machine_type(output::kJ3100);
    base::reset_options();
    output::reset_colour_codes();
    output::set_guide_mode(false);
    screen(24, 80);
  }
  void TearDown() override {
    platform::terminal_capture(nullptr);
    platform::keyboard_source_reset();
    console::reset_keyboard_state();
    output::reset_console_state();
    editor::reset_editor_state();
    output::reset_guides_state();
    base::reset_options();
    output::set_guide_mode(false);
  }

  static void screen(int lines, int columns) {
    output::set_display_lines(lines);
    output::set_display_columns(columns);
    output::set_windows(lines);
    output::set_window_rows(output::kMainWindow, 1, lines);
    output::set_window_position(output::kMainWindow, 1, output::window(output::kMainWindow).col);
  }

  using Result = testsupport::EditResult;

  static Result edit(const std::string& initial, const std::string& keys, int pause_at = -1) {
    return testsupport::edit_keys(initial, keys, pause_at);
  }
};

TEST_F(EditorTest, KeysEditTheText) {
  struct Case {
    const char* name;
    std::string initial;
    std::string keys;
    std::string want;
  } cases[] = {
      {"typed", "", "The hare" CR, "The hare"},
      {"insert in the middle", "", "abc" CTL_S CTL_S "X" CR, "aXbc"},
      {"backspace", "", "abc" CTL_H CR, "ab"},
      {"delete at the cursor", "abc", CTL_Q CTL_G CR, "bc"},
      {"delete at the end does nothing", "abc", CTL_G CR, "abc"},
      {"right then insert", "abc", CTL_Q CTL_D "-" CR, "a-bc"},
      {"word left and delete to the line end", "hello big world", CTL_A CTL_A CTL_T CR, "hello "},
      {"word right", "hello big world", CTL_Q CTL_F CTL_F "!" CR, "hello big! world"},
      {"line end", "abc", CTL_Q CTL_R "d" CR, "abcd"},
      {"text end", "abc", CTL_Q CTL_Z "d" CR, "abcd"},
      {"a final newline is dropped", "abc\n", CR, "abc"},
      {"continuation break", "ab", CTL_J "cd" CR, "ab\n cd"},
      {"overwrite", "abc", CTL_Q CTL_V "XY" CTL_V CR, "XYc"},
      {"overwrite at the end appends", "ab", CTL_V "cd" CTL_V CR, "abcd"},
      {"overwrite before a newline inserts", "ab\n cd", CTL_W CTL_R CTL_V "X" CTL_V CR, "abX\n cd"},
      {"break in overwrite mode inserts", "abcd", CTL_S CTL_S CTL_V CTL_J CTL_V CR, "ab\n cd"},
      {"delete on a break removes newline and space", "ab\n cd", CTL_W CTL_R CTL_G CR, "abcd"},
      {"backspace after a break joins", "ab\n cd", CTL_S CTL_S CTL_H CR, "abcd"},
      {"delete to the line end keeps the break", "ab\n cd", CTL_W CTL_D CTL_T CR, "a\n cd"},
      {"up keeps the offset", "ab\n cdef", CTL_E "X" CR, "abX\n cdef"},
      {"up then down", "abcd\n ef", CTL_E CTL_Q CTL_X "X" CR, "abcd\n Xef"},
      {"start of text", "ab\n cd\n ef", CTL_W "X" CR, "Xab\n cd\n ef"},
      {"left stops at the line's text start", "ab\n c", CTL_S CTL_S CTL_S "X" CR, "ab\n Xc"},
      // Full-width ASCII typed becomes ASCII; hiragana stay two bytes.
      {"full-width A folds", "",
       "\x82\x60"
       "\x82\xa0" CR,
       "A\x82\xa0"},
      {"ideographic space folds", "",
       "a\x81\x40"
       "b" CR,
       "a b"},
      // A two-byte character typed over the last byte replaces it and appends its second byte.
      {"two bytes over the last byte", "ab", CTL_S CTL_V "\x82\xa0" CTL_V CR, "a\x82\xa0"},
      // A one-byte character typed over a two-byte one replaces it whole.
      {"one byte over two", "\x82\xa0z", CTL_Q CTL_V "x" CTL_V CR, "xz"},
      {"two bytes over a one-byte and a two-byte", "a\x82\xa0z", CTL_Q CTL_V "\x82\xa2" CTL_V CR, "\x82\xa2z"},
      // Stepping over two-byte characters.
      {"left over a two-byte character", "a\x82\xa0", CTL_S "x" CR, "ax\x82\xa0"},
      {"backspace over a two-byte character", "a\x82\xa0", CTL_H CR, "a"},
      {"lead byte without a trail byte is refused", "", "a\x82 b" CR, "a b"},
  };
  for (const Case& c : cases) {
    editor::reset_editor_state();
    Result r = edit(c.initial, c.keys);
    EXPECT_EQ(r.text, c.want) << c.name;
    EXPECT_TRUE(editor::insert_mode()) << c.name;
  }
}

TEST_F(EditorTest, ModifiedFlagFollowsTheKeysPressed) {
  struct Case {
    std::string keys;
    bool modified;
  } cases[] = {
      {CR, false},
      {CTL_S CTL_D CTL_A CTL_F CTL_Q CTL_R CTL_W CTL_Z CTL_E CTL_X CR, false},
      {"x" CR, true},
      {CTL_G CR, true},  // even though nothing is deleted at the end
      {CTL_T CR, true},
      {CTL_H CR, true},
      {CTL_Q "\x10" CR, true},  // ^P at the line start rings the bell but counts as an edit
  };
  for (const Case& c : cases) EXPECT_EQ(edit("abc", c.keys).modified, c.modified) << testing::PrintToString(c.keys);
}

TEST_F(EditorTest, BoundariesRingTheBell) {
  // Each key is pressed where it cannot act; the text is unchanged and the bell rings once.
  const char* keys[] = {CTL_S, CTL_A, CTL_E, CTL_X, CTL_H, "\x10"};
  for (const char* k : keys) {
    Result r = edit("", std::string(k) + CR);
    EXPECT_EQ(r.text, "") << testing::PrintToString(k);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\a'), 1) << testing::PrintToString(k);
  }
  for (const char* k : {CTL_D, CTL_F}) {
    Result r = edit("ab", std::string(k) + CR);
    EXPECT_EQ(r.text, "ab");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\a'), 1) << testing::PrintToString(k);
  }
}

TEST_F(EditorTest, TextLimitOf3999Bytes) {
  std::string full;
  while (full.size() < editor::kEditTextLimit) full += "word ";
  full.resize(editor::kEditTextLimit);
  // Full: a typed character, a break and a two-byte character are all dropped.
  EXPECT_EQ(edit(full, "x" CTL_J "\x82\xa0" CR).text, full);
  // Deleting one makes room for one.
  std::string want = full;
  want.back() = 'y';
  EXPECT_EQ(edit(full, CTL_H "y"
                             "z" CR)
                .text,
            want);
  // One byte of room takes no two-byte character.
  std::string short_one = full.substr(0, editor::kEditTextLimit - 1);
  EXPECT_EQ(edit(short_one, "\x82\xa0" CR).text, short_one);
  // A buffer smaller than the limit is never overrun.
  base::Text<8> small("abcdef");
  platform::keyboard_source_set("xyz" CR, true);
  std::string out;
  platform::terminal_capture(&out);
  editor::edit_text(small);
  platform::terminal_capture(nullptr);
  EXPECT_STREQ(small.c_str(), "abcdefx");
}

TEST_F(EditorTest, WrappedLines) {
  // At 20 columns a line holds up to column W - 3 = 17; a word must end by column 16.
  screen(24, 20);
  // "aaaa bbbb cccc dddd": "dddd" would end at column 19, so it starts the second display line.
  // ^E goes up from the second line to the first at the same byte offset (1, after the X).
  Result r = edit("aaaa bbbb cccc dddd", CTL_Q "X" CTL_E "Y" CR);
  EXPECT_EQ(r.text, "aYaaa bbbb cccc Xdddd");
  // ^H at the start of a wrapped display line removes the last character of the row above.
  r = edit("aaaa bbbb cccc dddd", CTL_Q CTL_H "Z" CR);
  EXPECT_EQ(r.text, "aaaa bbbb ccccZdddd");
  // A word of W - 3 bytes or more is cut after W - 2 bytes: ^Q on the second row goes to byte 18.
  r = edit(std::string(25, 'w'), CTL_Q "|" CR);
  EXPECT_EQ(r.text, std::string(18, 'w') + "|" + std::string(7, 'w'));
  // ^T on a wrapped line removes only the rest of that screen row.
  r = edit("aaaa bbbb cccc dddd", CTL_E CTL_Q CTL_D CTL_D CTL_T CR);
  EXPECT_EQ(r.text, "aadddd");
  // Up from further in than the line above is long: the cursor stays on that line, in front of
  // its last character (the blank at the wrap), and a second ^E goes on up.
  r = edit("aaaaaaaaaaaaa bbbbbbbbbbbbbbb", CTL_E "X" CR);
  EXPECT_EQ(r.text, "aaaaaaaaaaaaaX bbbbbbbbbbbbbbb");
  r = edit("aaaaaaaaaaaaa bbbbbbbbbbbbb cccccccccccccccc", CTL_E CTL_E "X" CR);
  EXPECT_EQ(r.text, "aaaaaaaaaaaaaX bbbbbbbbbbbbb cccccccccccccccc");
  // ^X on the last display line rings the bell.
  r = edit("aaaa bbbb cccc dddd", CTL_X CR);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\a'), 1);
}

TEST_F(EditorTest, GuideModeAndAssistLevel) {
  base::set_option(&base::OptionSet::assist_level, 0);
  // ^O raises level 0 to 1 for the time of the edit; guide mode is on only while it runs.
  platform::keyboard_source_set("\x0f" CR, true);
  base::Text4256 buf;
  std::string out;
  platform::terminal_capture(&out);
  editor::edit_text(buf);
  platform::terminal_capture(nullptr);
  EXPECT_FALSE(output::guide_mode());
  EXPECT_EQ(output::assist_level(), 0);
  EXPECT_EQ(output::window(output::kMainWindow).bottom, 24);

  // The end of input leaves the editor the same way, with what was typed kept.
  platform::keyboard_source_set(
      "\x0f"
      "abc",
      true);
  base::Text4256 typed;
  platform::terminal_capture(&out);
  editor::edit_text(typed);
  base::Text4256 after;
  editor::edit_text(after);
  platform::terminal_capture(nullptr);
  EXPECT_STREQ(typed.c_str(), "abc");
  EXPECT_STREQ(after.c_str(), ".end");
  EXPECT_FALSE(output::guide_mode());
  EXPECT_EQ(output::assist_level(), 0);
}

// Output of short key scripts, byte for byte: where the editor draws and how little it writes.
TEST_F(EditorTest, RedrawOutput) {
  output::set_window_position(output::kMainWindow, 3, output::window(output::kMainWindow).col);
  // Every put_message of class 1 sets the colour (white), moves to the window's saved position,
  // writes and resets the attributes.
#define EDIT(pos, text) ESC "[0;37m" ESC "[" pos "H" text ESC "[0m"
  // Typing "a" at the end of an empty text, with a pause after it: the key redraws the line from
  // column 1 and puts the cursor after it; CR redraws once more and ends the line with blanks to
  // the last column.
  Result r = edit("", "a" CR, 1);
  EXPECT_EQ(r.out,
            // entry: the empty line
            EDIT("3;1", "\r") EDIT("3;1", ESC "[K") ESC "[3;1H"
                // a
                EDIT("3;1", "\r") EDIT("3;1", "a") EDIT("3;2", ESC "[K") ESC "[3;2H"
                // CR
                EDIT("3;2", "\r") EDIT("3;1", "a") EDIT("3;2", ESC "[K") ESC "[3;2H" ESC "[0;37m" ESC "[3;2H" +
                std::string(79, ' ') + ESC "[4;1H" ESC "[0m");
  // A move left writes only the relative cursor movement; at the line's start it rings the bell.
  output::set_window_position(output::kMainWindow, 3, output::window(output::kMainWindow).col);
  r = edit("a", CTL_S CTL_S CR);
  const std::string entry = EDIT("3;1", "\r") EDIT("3;1", "a") EDIT("3;2", ESC "[K") ESC "[3;2H";
  ASSERT_EQ(r.out.substr(0, entry.size()), entry);
  EXPECT_EQ(r.out.substr(entry.size(), 4), ESC
            "[D"
            "\a");
#undef EDIT
}

TEST_F(EditorTest, TypeAheadPutsTheRedrawOff) {
  // 300 bytes waiting at once: no redraw until the keys stop, so the output is the redraw at
  // entry and the one at CR (four display lines), not one per key.
  std::string keys;
  for (int i = 0; i < 60; ++i) keys += "word ";
  Result r = edit("", keys + CR);
  EXPECT_EQ(r.text, keys);
  EXPECT_LT(r.out.size(), 1500u);
}

}  // namespace

namespace {

// A screen that is no terminal (standard output a file) gets the finished text once, as a plain
// line, not a line drawn again for every key, and no bell.
TEST_F(EditorTest, PlainScreenGetsTheFinishedTextOnce) {
  if (platform::stdout_is_terminal()) GTEST_SKIP() << "standard output is a terminal";
  char name[] = "/tmp/lxm_editor_plain_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  platform::terminal_flush_now();
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(fd, STDOUT_FILENO);
  platform::keyboard_source_set("abc" CTL_S CTL_S CTL_S CTL_S "x" CTL_J "y" CR, true);
  platform::keyboard_source_pause_at(1);
  base::Text4256 buf;
  editor::edit_text(buf);
  platform::terminal_flush_now();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::string shown(4096, '\0');
  shown.resize(static_cast<std::size_t>(::pread(fd, shown.data(), shown.size(), 0)));
  ::close(fd);
  ::unlink(name);
  EXPECT_STREQ(buf.c_str(), "x\n yabc");
  EXPECT_EQ(shown, "x\n yabc\n");
}

}  // namespace
