#include "console/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/options.h"
#include "output/console.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

namespace {

// Kept as a literal of its own because a hex escape takes in every hex digit that follows. ESC "A"
// gives the two bytes 1B 41, while "\x1bA" would be read as one escape too large for a char.
#define ESC "\x1b"

// Keys come from an injected byte source, as from a pipe; output is captured.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output::reset_console_state();
    console::reset_keyboard_state();
    base::reset_options();
    platform::terminal_capture(&out_);
  }
  void TearDown() override {
    platform::terminal_capture(nullptr);
    platform::keyboard_source_reset();
    console::reset_keyboard_state();
    output::reset_console_state();
    base::reset_options();
  }
  static void keys(const std::string& bytes, bool then_end = true) { platform::keyboard_source_set(bytes, then_end); }

  // Every key get_key delivers until the input ends.
  static std::string all_keys() {
    std::string got;
    // The cap turns an end marker that never comes into a failed comparison instead of an endless
    // loop.
    for (int guard = 0; guard < 100; ++guard) {
      const std::uint8_t k = console::get_key(false);
      if (k == console::kInputEnded) break;
      got += static_cast<char>(k);
    }
    return got;
  }

  std::string out_;
};

TEST_F(KeyboardTest, ReadKeyCode) {
  struct Case {
    const char* text;
    std::uint16_t code;
  };
  // Reading stops at the first character that is not a hex digit, so "7f,05" gives 0x7F and a
  // leading blank gives 0. Only the last four digits survive in 16 bits: "12345" becomes 0x2345,
  // and "abcdefg" stops at g and keeps 0xCDEF.
  const Case cases[] = {
      {"1B41", 0x1B41}, {"1b41", 0x1B41}, {"0B", 0x0B}, {"12345", 0x2345}, {"7f,05", 0x7F},
      {"", 0},          {"x1", 0},        {" 1B", 0},   {"FFFF", 0xFFFF},  {"abcdefg", 0xCDEF},
  };
  for (const Case& c : cases) EXPECT_EQ(console::read_key_code(c.text), c.code) << c.text;
  EXPECT_EQ(console::read_key_code(nullptr), 0);
}

TEST_F(KeyboardTest, PeekHoldsTheKeyAndCtrlCArrivesAsEsc) {
  keys("\x03q");
  EXPECT_EQ(console::peek_key(), 0x1B);
  EXPECT_EQ(console::peek_key(), 0x1B);
  EXPECT_TRUE(console::key_pending());
  EXPECT_EQ(console::wait_key(), 0x1B);
  EXPECT_EQ(console::wait_key(), 'q');
  // A peek at ended input gives 0, not the end marker. Only the reads that take a key report the
  // end.
  EXPECT_EQ(console::peek_key(), 0);
  EXPECT_FALSE(console::key_pending());
  // The end of input is a marker, given again on every later call.
  EXPECT_EQ(console::wait_key(), console::kInputEnded);
  EXPECT_EQ(console::get_key(false), console::kInputEnded);
}

// ^C is the break key only at the key check of a running translation, and only with the break
// check on; everywhere else it is ESC, and a real ESC is ESC everywhere.
TEST_F(KeyboardTest, CtrlCIsTheBreakKeyOnlyAtTheTranslationKeyCheck) {
  using Reader = std::uint8_t (*)();
  struct Case {
    const char* what;
    Reader read;
    bool break_check;
    std::string typed;
    std::uint8_t key;
    bool breaks;
  };
  const Case cases[] = {
      {"check_key, ^C", &console::check_key, true, "\x03", 0, true},
      {"peek_key_busy, ^C", &console::peek_key_busy, true, "\x03", 0, true},
      {"check_key, ESC", &console::check_key, true, ESC, 0x1B, false},
      {"check_key, break check off", &console::check_key, false, "\x03", 0x1B, false},
      {"peek_key, ^C", &console::peek_key, true, "\x03", 0x1B, false},
      {"wait_key, ^C", &console::wait_key, true, "\x03", 0x1B, false},
  };
  for (const Case& c : cases) {
    console::reset_keyboard_state();
    const bool old = output::set_break_check(c.break_check);
    keys(c.typed);
    EXPECT_EQ(c.read(), c.key) << c.what;
    EXPECT_EQ(console::break_requested(), c.breaks) << c.what;
    output::set_break_check(old);
  }
  console::reset_keyboard_state();
  EXPECT_FALSE(console::break_requested());
}

TEST_F(KeyboardTest, NulAndFfNeverReachGetKey) {
  // The length is given because the text starts with a NUL; built from the bare literal, the
  // string would be empty.
  keys(std::string("\0\xFFx", 3));
  EXPECT_EQ(all_keys(), "x");
}

TEST_F(KeyboardTest, InjectedKeyComesFirst) {
  keys("ab");
  // The key is pushed after the source already holds "ab", so it is delivered ahead of unread
  // input and not in order of arrival.
  console::push_key('z');
  EXPECT_TRUE(console::key_pending());
  EXPECT_EQ(all_keys(), "zab");
}

TEST_F(KeyboardTest, TwoByteKeydefMatch) {
  struct Case {
    const char* what;
    std::string input;
    std::string keys;
  };
  // An ESC is held only until the next byte decides. In ESC ESC A the first ESC cannot pair with
  // the second and is delivered alone, then the second pairs with A and becomes 0x05.
  const Case cases[] = {
      {"ESC A is cursor up", ESC "A", "\x05"}, {"ESC B is ESC then B", ESC "B", ESC "B"}, {"lone ESC", ESC, ESC},
      {"ESC ESC A", ESC ESC "A", ESC "\x05"},  {"other keys pass", "xA", "xA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::reset_keyboard_state();
    // The high byte of the code is the first key and the low byte the second: 0x1B41 is ESC
    // followed by A.
    console::set_keydef_code(console::kKeyUp, 0x1B41);
    keys(c.input);
    EXPECT_EQ(all_keys(), c.keys);
  }
}

TEST_F(KeyboardTest, KeydefTranslationsAreChained) {
  // "A" becomes ^E by the up field, which the down field turns into ^X.
  console::set_keydef_code(console::kKeyUp, 'A');
  console::set_keydef_code(console::kKeyDown, 0x05);
  console::set_keydef_code(console::kKeyDelete, 0x7F);
  // B has a literal of its own because it is a hex digit and would otherwise extend the \x7F
  // escape.
  keys(
      "A\x05\x7F"
      "B");
  // A goes to 0x05 and on to 0x18, a typed 0x05 goes straight to 0x18, 0x7F becomes 0x07, and B
  // matches no field.
  EXPECT_EQ(all_keys(),
            "\x18\x18\x07"
            "B");
}

TEST_F(KeyboardTest, EveryKeydefFieldHasItsControlCode) {
  const char sent[] = "uvwxyz";
  // Field f is given the letter sent[f], so the expected string lists the control codes in field
  // order, from u giving 0x05 to z giving 0x07. Letters are used because no field's result then
  // equals another field's code, which keeps chaining out of this test.
  for (int f = 0; f < console::kKeyDefCount; ++f) console::set_keydef_code(f, static_cast<std::uint8_t>(sent[f]));
  keys(sent);
  EXPECT_EQ(all_keys(), "\x05\x18\x04\x13\x16\x07");
}

TEST_F(KeyboardTest, QueryCursorKeepsOnlyTheLastKeyTypedBeforeTheReport) {
  keys("ab" ESC "[12;34Rc");
  EXPECT_TRUE(console::query_cursor());
  EXPECT_EQ(output::cursor_row(), 12);
  EXPECT_EQ(output::cursor_col(), 34);
  EXPECT_EQ(out_, ESC "[6n");
  EXPECT_EQ(all_keys(), "bc");
}

TEST_F(KeyboardTest, QueryCursorReports) {
  struct Case {
    const char* what;
    std::string input;
    bool ok;
    int row, col;
    std::string left;  // keys left for get_key
  };
  const Case cases[] = {
      {"one-digit numbers", ESC "[5;7R", true, 5, 7, ""},
      {"three-digit column", ESC "[50;132R", true, 50, 132, ""},
      {"CR after the report limits to 24 x 80", ESC "[30;100R\r", true, 24, 80, ""},
      {"ESC ESC [ starts the report", ESC ESC "[2;3R", true, 2, 3, ""},
      {"ESC then a key: the key is kept", ESC "q" ESC "[2;3R", true, 2, 3, "q"},
      {"no report", "", false, 1, 1, ""},
      {"typed keys only", "xyz", false, 1, 1, "z"},
      {"broken report", ESC "[1x", false, 1, 1, ""},
      {"report cut short", ESC "[12;", false, 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::reset_keyboard_state();
    output::set_cursor(1, 1);
    keys(c.input);
    EXPECT_EQ(console::query_cursor(), c.ok);
    EXPECT_EQ(output::cursor_row(), c.row);
    EXPECT_EQ(output::cursor_col(), c.col);
    EXPECT_EQ(all_keys(), c.left);
  }
}

TEST_F(KeyboardTest, AskYesNo) {
  struct Case {
    const char* what;
    char default_answer;
    std::string input;
    bool answer;
  };
  const Case cases[] = {
      {"y", 'N', "y", true},
      {"Y", 'N', "Y", true},
      {"n", 'Y', "n", false},
      {"N", 'Y', "N", false},
      {"CR gives the default", 'Y', "\r", true},
      {"CR gives the default no", 'N', "\r", false},
      {"other keys are ignored", 'Y', "q1 n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::reset_keyboard_state();
    // Output accumulates in out_, so a letter shown for an earlier row could otherwise satisfy the
    // search below.
    out_.clear();
    // "yn" typed ahead of the question is dropped; the answer comes after a pause.
    keys("yn" + c.input);
    // The pause falls after the two bytes of "yn", so dropping typeahead stops there. Without it
    // the real answer would be dropped too.
    platform::keyboard_source_pause_at(2);
    EXPECT_EQ(console::ask_yes_no(c.default_answer), c.answer);
    EXPECT_NE(out_.find(c.answer ? "Y" : "N"), std::string::npos);
  }
}

TEST_F(KeyboardTest, AskYesNoDropsTypeahead) {
  keys("y");
  // "y" was typed before the question: dropped; input then ends without an answer, so the default
  // answers (and a default that is neither answer counts as no).
  EXPECT_FALSE(console::ask_yes_no('N'));
  keys("y");
  EXPECT_TRUE(console::ask_yes_no('Y'));
  keys("");
  EXPECT_FALSE(console::ask_yes_no('x'));
}

TEST_F(KeyboardTest, AskYesNoInQuietModeAnswersTheDefault) {
  base::set_option(&base::OptionSet::quiet, 1);
  keys("", true);
  EXPECT_TRUE(console::ask_yes_no('Y'));
  EXPECT_FALSE(console::ask_yes_no('N'));
  EXPECT_EQ(out_, "");  // quiet: the answer is not shown
}

TEST_F(KeyboardTest, MeasureScreen) {
  struct Case {
    const char* what;
    std::int16_t machine;
    std::string input;
    int lines, columns;
    std::string sent;
  };
  const Case cases[] = {
      {"PC-9801 probe", output::kPc9801, ESC "[25;80R", 25, 80, ESC "[99;199H" ESC "[6n"},
      {"FM probe, wide screen", output::kFm, ESC "[40;160R", 40, 160, ESC "[99;199H" ESC "[6n"},
      {"PC-9801 without a report", output::kPc9801, "", 24, 80, ESC "[99;199H" ESC "[6n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    out_.clear();
    output::set_machine_type(c.machine);
    keys(c.input);
    console::measure_screen();
    EXPECT_EQ(output::display_lines(), c.lines);
    EXPECT_EQ(output::display_columns(), c.columns);
    EXPECT_EQ(out_, c.sent);
  }
}

TEST_F(KeyboardTest, ClearStartScreen) {
  output::set_machine_type(output::kPc9801);
  console::clear_start_screen();
  EXPECT_EQ(out_, ESC "[>1l" ESC "[>3l" ESC "[2J");
  out_.clear();
  output::set_machine_type(output::kJ3100);
  console::clear_start_screen();
  EXPECT_EQ(out_, ESC "[2J");
}

// ---- the terminal key decoder -------------------------------------------------------------------

TEST(KeyDecoderTest, TerminalKeysBecomeControlCodes) {
  // No function key has a text here, whatever an earlier test of this program installed.
  for (int key = 1; key <= 20; ++key) platform::set_function_key_text(key, "");
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // A cursor report must come through byte for byte, since query_cursor parses that same form. An
  // unknown sequence is swallowed up to its final byte, so ESC [200~z leaves z. A byte that cannot
  // belong to a sequence drops what came before it and is then taken as a key itself.
  const Case cases[] = {
      {"up", ESC "[A", "\x05"},
      {"down", ESC "[B", "\x18"},
      {"right", ESC "[C", "\x04"},
      {"left", ESC "[D", "\x13"},
      {"application up", ESC "OA", "\x05"},
      {"shifted left", ESC "[1;2D", "\x13"},
      {"insert", ESC "[2~", "\x16"},
      {"delete", ESC "[3~", "\x07"},
      {"backspace", "\x7f", "\x08"},
      {"home", ESC "[H", "\x11"},
      {"home tilde", ESC "[1~", "\x11"},
      {"end", ESC "[F", "\x12"},
      {"end tilde", ESC "[4~", "\x12"},
      {"page up", ESC "[5~", "\x17"},
      {"page down", ESC "[6~", "\x1a"},
      {"text passes", "ab\x82\xA0", "ab\x82\xA0"},
      {"cursor report passes", ESC "[12;40R", ESC "[12;40R"},
      {"alt key is ESC and the key", ESC "x", ESC "x"},
      {"unknown sequence dropped", ESC "[200~z", "z"},
      {"unset function key ignored", ESC "OP", ""},
      {"broken sequence: the breaking byte counts", ESC "[1\x01", "\x01"},
      {"two keys", ESC "[A" ESC "[B", "\x05\x18"},
  };
  for (const Case& c : cases) {
    platform::KeyDecoder d;
    std::string out;
    d.feed(c.in, out);
    EXPECT_FALSE(d.pending()) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST(KeyDecoderTest, SequencesCutBetweenReads) {
  platform::KeyDecoder d;
  std::string out;
  d.feed(ESC "[", out);
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(out, "");
  d.feed("2~", out);
  EXPECT_EQ(out, "\x16");
  // A lone ESC may be the key or the start of a sequence, so it stays pending until more bytes or
  // a flush settles it. The output string is appended to, so the 0x16 from before is still there.
  d.feed(ESC, out);
  EXPECT_TRUE(d.pending());
  d.flush(out);  // nothing followed: the ESC key itself
  EXPECT_EQ(out, "\x16" ESC);
  EXPECT_FALSE(d.pending());
  // A sequence begun and never finished is dropped whole, never half-taken as ESC and letters.
  for (const char* cut : {ESC "[", ESC "[1;", ESC "O", ESC "[["}) {
    std::string rest;
    d.feed(cut, rest);
    d.flush(rest);
    // The message skips the ESC so that a failure prints readable text.
    EXPECT_EQ(rest, "") << cut + 1;
    // A plain key afterwards shows that the flush left no part of the sequence behind.
    d.feed("a", rest);
    EXPECT_EQ(rest, "a") << cut + 1;
  }
}

TEST(KeyDecoderTest, FunctionKeysSendTheirTexts) {
  platform::set_function_key_text(1, ".help ");
  platform::set_function_key_text(10, "F10");
  platform::set_function_key_text(11, ".sys\r");
  platform::set_function_key_text(15, "S5");
  platform::KeyDecoder d;
  std::string out;
  // Shift selects the text ten places up: ESC [1;2P is key 1 with Shift and sends text 11, and ESC
  // [15;2~ is key 5 with Shift and sends text 15. ESC OP and ESC [[A are two forms of key 1.
  d.feed(ESC "OP" ESC "[21~" ESC "[1;2P" ESC "[15;2~" ESC "[[A", out);
  EXPECT_EQ(out, ".help F10.sys\rS5.help ");
  // The texts are held outside the decoder and would otherwise reach later tests.
  for (int k = 1; k <= 20; ++k) platform::set_function_key_text(k, "");
}

TEST(KeyDecoderTest, ShiftModifierOfEachForm) {
  platform::set_function_key_text(1, "f1");
  platform::set_function_key_text(13, "S3");
  platform::set_function_key_text(11, "S1");
  platform::set_function_key_text(20, "S10");
  // Each sequence alone: what it gives and whether it came with Shift.
  struct Case {
    const char* keys;
    const char* gives;
    bool shifted;
  };
  const Case cases[] = {
      {ESC "[A", "\x05", false},    {ESC "[1;2A", "\x05", true},  {ESC "[1;2D", "\x13", true},
      {ESC "[1;5C", "\x04", false}, {ESC "[1;6B", "\x18", true},  {ESC "[a", "\x05", true},
      {ESC "[d", "\x13", true},     {ESC "OP", "f1", false},      {ESC "[11~", "f1", false},
      {ESC "[1;2P", "S1", true},    {ESC "[23~", "S1", true},     {ESC "[21;2~", "S10", true},
      {ESC "[34~", "S10", true},    {ESC "[5;9~", "\x17", false}, {ESC "[99~", "", false},
      {ESC "[24;2~", "", true},     {ESC "[1;2R", "S3", true},
  };
  for (const Case& c : cases) {
    platform::KeyDecoder d;
    std::string out;
    d.feed(c.keys, out);
    EXPECT_EQ(out, c.gives) << c.keys + 1;
    EXPECT_EQ(d.last_shifted(), c.shifted) << c.keys + 1;
    d.feed("x", out);
    EXPECT_FALSE(d.last_shifted()) << "a plain key after " << c.keys + 1;
  }
  for (int k = 1; k <= 20; ++k) platform::set_function_key_text(k, "");
}

// xterm's Shift+F3 has the form of a cursor position report (row 1, column 2): while a report is
// awaited it is one and passes unchanged, as every report does; otherwise it is the key.
TEST(KeyDecoderTest, ShiftF3OrTheReportOfRowOneColumnTwo) {
  platform::set_function_key_text(13, "S3");
  for (const bool awaited : {false, true}) {
    platform::set_cursor_report_awaited(awaited);
    platform::KeyDecoder d;
    std::string out;
    d.feed(ESC "[1;2R" ESC "[12;40R", out);
    EXPECT_EQ(out, awaited ? ESC "[1;2R" ESC "[12;40R" : "S3" ESC "[12;40R") << awaited;
  }
  platform::set_cursor_report_awaited(false);
  platform::set_function_key_text(13, "");
}

// ---- standard input as a pipe -------------------------------------------------------------------

// Runs in a child process without a controlling terminal: a pipe as standard input holds a
// document, never keys. There is no keyboard, so the end of keyboard input shows at once, and the
// pipe's bytes are left for the document reader.
void pipe_is_no_keyboard() {
  // Each step exits with its own code, so the child's status tells which one failed.
  int fds[2];
  if (::setsid() < 0 || ::pipe(fds) != 0) std::_Exit(10);
  // Read as keys, these bytes would be a letter, cursor up and ^C. Finding all five still in the
  // pipe at the end shows that none was taken.
  const char bytes[] = "a" ESC "[A\x03";
  if (::write(fds[1], bytes, sizeof bytes - 1) != static_cast<ssize_t>(sizeof bytes - 1)) std::_Exit(11);
  if (::dup2(fds[0], STDIN_FILENO) < 0) std::_Exit(12);
  if (console::wait_key() != console::kInputEnded || console::get_key(false) != console::kInputEnded) std::_Exit(13);
  if (console::ask_yes_no('Y') != true || console::key_pending()) std::_Exit(14);
  // Zero-filled and longer than the five bytes read, so the text is terminated for the comparison.
  char got[8] = {};
  if (::read(fds[0], got, sizeof bytes - 1) != static_cast<ssize_t>(sizeof bytes - 1)) std::_Exit(15);
  std::_Exit(std::string(got) == bytes ? 0 : 16);
}

TEST(KeyboardPipeTest, PipeIsADocumentNotAKeyboard) {
  // The check runs in a child process because it changes the session and replaces standard input,
  // which must not happen to the test program itself.
  EXPECT_EXIT(pipe_is_no_keyboard(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
