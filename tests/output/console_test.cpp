#include "output/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal.h"

namespace {

#define ESC "\x1b"

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { output::reset_console_state(); }
  void TearDown() override {
    platform::terminal_capture(nullptr);
    output::reset_console_state();
  }

  template <typename F>
  static std::string capture(F f) {
    std::string out;
    platform::terminal_capture(&out);
    f();
    platform::terminal_capture(nullptr);
    return out;
  }
};

TEST_F(ConsoleTest, StartState) {
  EXPECT_EQ(output::machine_type(), output::kPc9801);
  EXPECT_EQ(output::display_lines(), 24);
  EXPECT_EQ(output::display_columns(), 80);
  EXPECT_EQ(output::cut_state(), 0);
  output::set_display_lines(3);
  output::set_display_columns(-1);
  EXPECT_EQ(output::display_lines(), 10);
  EXPECT_EQ(output::display_columns(), 10);
}

TEST_F(ConsoleTest, ShowCursorPerMachine) {
  struct Case {
    std::int16_t machine;
    const char* show;
    const char* hide;
  } cases[] = {
      {output::kPc9801, ESC "[>5l", ESC "[>5h"},
      {output::kFm, ESC "[0v", ESC "[1v"},
      {output::kJ3100, "", ""},
      {output::kIbm, "", ""},
      {output::kOtherMachine, "", ""},
  };
  for (const Case& c : cases) {
    output::set_machine_type(c.machine);
    EXPECT_EQ(capture([] { output::show_cursor(true); }), c.show) << c.machine;
    EXPECT_EQ(capture([] { output::show_cursor(false); }), c.hide) << c.machine;
  }
}

TEST_F(ConsoleTest, MoveCursorSetsTrackedCursor) {
  EXPECT_EQ(capture([] { output::move_cursor(12, 34); }), ESC "[12;34H");
  EXPECT_EQ(output::cursor_row(), 12);
  EXPECT_EQ(output::cursor_col(), 34);
}

TEST_F(ConsoleTest, ScrollSequencesPerMachine) {
  struct Case {
    const char* name;
    std::int16_t machine;
    bool down;
    int top, bottom;
    const char* want;
    int end_row;
  } cases[] = {
      {"9801 up", output::kPc9801, false, 3, 7, ESC "[3;1H" ESC "[M" ESC "[7;1H" ESC "[L", 7},
      {"9801 down", output::kPc9801, true, 3, 7, ESC "[7;1H" ESC "[M" ESC "[3;1H" ESC "[L", 3},
      {"J-3100 up", output::kJ3100, false, 6, 22, ESC "[6;1H" ESC "[M" ESC "[22;1H" ESC "[L", 22},
      {"other up", output::kOtherMachine, false, 6, 22, ESC "[6;1H" ESC "[M" ESC "[22;1H" ESC "[L", 22},
      {"FM up", output::kFm, false, 3, 7, ESC "[3;1H" ESC "R" ESC "[7;1H" ESC "E", 7},
      {"FM down", output::kFm, true, 3, 7, ESC "[7;1H" ESC "R" ESC "[3;1H" ESC "E", 3},
      {"IBM up", output::kIbm, false, 3, 7, ESC "[3;1H" ESC "[M" ESC "[7;1H" ESC "[L" ESC "[7;1H", 7},
      {"IBM down", output::kIbm, true, 3, 7, ESC "[7;1H" ESC "[M" ESC "[3;1H" ESC "[L" ESC "[3;1H", 3},
      // A one-row band is cleared and nothing else moves.
      {"9801 one row", output::kPc9801, false, 4, 4, ESC "[4;1H" ESC "[M" ESC "[4;1H" ESC "[L", 4},
      {"IBM one row", output::kIbm, false, 4, 4, ESC "[4;1H" ESC "[K" ESC "[4;1H", 4},
  };
  for (const Case& c : cases) {
    output::set_machine_type(c.machine);
    output::set_cursor(1, 9);
    std::string out = capture([&] {
      if (c.down)
        output::scroll_window_down(c.top, c.bottom);
      else
        output::scroll_window_up(c.top, c.bottom);
    });
    EXPECT_EQ(out, c.want) << c.name;
    EXPECT_EQ(output::cursor_row(), c.end_row) << c.name;
    EXPECT_EQ(output::cursor_col(), 1) << c.name;
  }
}

TEST_F(ConsoleTest, ScreenCutHoldsThePc9801ScreenStill) {
  output::set_cut_state_source([] { return 3; });
  EXPECT_EQ(output::cut_state(), 3);
  EXPECT_EQ(capture([] { output::scroll_window_up(6, 22); }), ESC "[22;1H");
  EXPECT_EQ(capture([] { output::scroll_window_down(6, 22); }), ESC "[6;1H");
  output::set_machine_type(output::kJ3100);  // only the PC-9801 has a screen cut
  EXPECT_EQ(capture([] { output::scroll_window_up(6, 22); }), ESC "[6;1H" ESC "[M" ESC "[22;1H" ESC "[L");
}

TEST_F(ConsoleTest, ClearRows) {
  struct Case {
    int first, last;
    const char* want;
    int end_row;
  } cases[] = {
      {2, 4, ESC "[2;1H" ESC "[K\n" ESC "[K\n" ESC "[K" ESC "[2;1H", 2},
      {3, 3, ESC "[3;1H" ESC "[K" ESC "[3;1H", 3},
      {5, 4, "", 9},  // nothing at all, the cursor stays
  };
  for (const Case& c : cases) {
    output::set_cursor(9, 9);
    EXPECT_EQ(capture([&] { output::clear_rows(c.first, c.last); }), c.want) << c.first << "," << c.last;
    EXPECT_EQ(output::cursor_row(), c.end_row) << c.first << "," << c.last;
  }
}

}  // namespace
