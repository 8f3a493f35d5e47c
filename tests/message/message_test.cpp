#include "output/message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/options.h"
#include "output/console.h"
#include "output/session.h"
#include "platform/stream.h"
#include "platform/terminal.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// A macro rather than a constant, so that the compiler joins it with the literals beside it and a
// whole expected screen output is one string.
#define ESC "\x1b"

// Every test starts from a J-3100 screen (no cursor show/hide sequences) of 24 x 80 with the
// windows of the configuration start-up, default colours and no result file.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output::reset_console_state();
    output::set_machine_type(output::kJ3100);
    output::reset_colour_codes();
    output::set_windows(24);
    base::reset_options();
    output::set_guide_mode(false);
    output::set_result_file(nullptr);
    dir_ = fs::temp_directory_path() / ("lxm_message_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    platform::terminal_capture(nullptr);
    platform::set_write_fault_after(-1);
    output::set_result_file(nullptr);
    output::set_guide_mode(false);
    base::reset_options();
    fs::remove_all(dir_);
  }

  static std::string put(int cls, const char* text) {
    std::string out;
    platform::terminal_capture(&out);
    output::put_message(cls, text);
    platform::terminal_capture(nullptr);
    return out;
  }
  static std::string colour(int cls) {
    std::string out;
    platform::terminal_capture(&out);
    output::set_colour(cls);
    platform::terminal_capture(nullptr);
    return out;
  }
  std::string path(const std::string& leaf) const { return (dir_ / leaf).string(); }
  static void narrow_screen() { output::set_display_columns(10); }

  fs::path dir_;
};

TEST_F(MessageTest, ColourCodesGiveAttributesAndDigit) {
  struct Case {
    std::int16_t code;
    const char* want;
  } cases[] = {
      {10014, ESC "[0;7;31m"},                                  // result file, reverse, red
      {10000, ESC "[0;5;4;7;3m"},                               // not above 10000: blink, underline, reverse, colour 10
      {20, ESC "[0;7;3m"},                                      // reverse, colour 10 has no digit
      {10002, ESC "[0;32m"},                                    // green
      {20000, ESC "[0;5;4;7;3m"},  {1111, ESC "[0;5;4;7;34m"},  // every attribute and colour 1 (blue)
      {32767, ESC "[0;5;4;7;37m"}, {0, ESC "[0;30m"},
      {9, ESC "[0;37m"},           {-5, ESC "[0;3m"},  // out of the range .color accepts: no digit, no overrun
  };
  for (const Case& c : cases) {
    output::set_colour_code(0, c.code);
    EXPECT_EQ(colour(0), c.want) << c.code;
  }
}

TEST_F(MessageTest, DefaultColourCodesAndWindows) {
  const std::int16_t want[] = {10002, 7, 10014, 10003, 10005, 13, 10006, 12, 14};
  for (int cls = 0; cls < output::kClassCount; ++cls) EXPECT_EQ(output::colour_code(cls), want[cls]) << cls;
  output::set_colour_code(3, 5);
  output::reset_colour_codes();
  EXPECT_EQ(output::colour_code(3), 10003);

  output::set_windows(30);
  struct Want {
    int w;
    std::int16_t top, bottom;
  } windows[] = {{output::kKeyHelpWindow, 1, 5}, {output::kMainWindow, 6, 28}, {output::kGuideWindow, 29, 30}};
  for (const Want& x : windows) {
    const output::Window& w = output::window(x.w);
    EXPECT_EQ(w.top, x.top) << x.w;
    EXPECT_EQ(w.bottom, x.bottom) << x.w;
    EXPECT_EQ(w.row, x.top) << x.w;
    EXPECT_EQ(w.col, 1) << x.w;
  }
}

TEST_F(MessageTest, PlainMessageInMainWindow) {
  output::set_machine_type(output::kPc9801);
  EXPECT_EQ(put(0, "abc"), ESC "[>5h" ESC "[0;32m" ESC
                               "[6;1H"
                               "abc" ESC "[0m");
  EXPECT_EQ(output::window(output::kMainWindow).row, 6);
  EXPECT_EQ(output::window(output::kMainWindow).col, 4);
  EXPECT_EQ(output::cursor_row(), 6);
  EXPECT_EQ(output::cursor_col(), 4);
  // The next message goes on where this one ended.
  EXPECT_EQ(put(1, "d"), ESC "[>5h" ESC "[0;37m" ESC
                             "[6;4H"
                             "d" ESC "[0m");
}

// Control bytes, escape pass-through, tab stops and invalid Shift-JIS, on a 20-column screen
// starting at row 8 of the main window.
TEST_F(MessageTest, TextBytes) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;  // between the positioning and the reset
  } cases[] = {
      {"cr bs bel vt and dropped bytes",
       "ab\rc\b\bd\ae\x01"
       "f\vg",
       "ab\rc\bd\aef" ESC "[6;4Hg"},
      {"escape takes no column", "12345" ESC "[1mABCDEFGHIJKLMNO", "12345" ESC "[1mABCDEFGHIJKLMNO" ESC "[9;1H"},
      {"escape ends at a high byte",
       "a" ESC "(\x88"
       "b",
       "a" ESC "(\x88"
       "b"},
      {"escape cut by the end of text", "a" ESC "[12", "a" ESC "[12"},
      {"tab to the next stop", "a\tb", "a       b"},
      {"tab at a stop still writes a blank", "12345678\tb", "12345678        b"},
      {"tab stops short of the last column", "1234567890123456\tb", "1234567890123456  b"},
      {"lone lead byte before a control",
       "a\x88\x01"
       "b",
       "a?b"},
      {"lone lead byte at the end", "a\x88", "a?"},
  };
  output::set_display_columns(20);
  for (const Case& c : cases) {
    output::set_window(output::kMainWindow, {6, 22, 8, 1});
    EXPECT_EQ(put(0, c.text), std::string(ESC "[0;32m" ESC "[8;1H") + c.want + ESC "[0m") << c.name;
  }
}

TEST_F(MessageTest, DoubleByteCharacterAtTheRightEdge) {
  narrow_screen();
  struct Case {
    const char* name;
    std::int16_t row;
    const char* text;
    const char* want;
    std::int16_t end_row, end_col;
  } cases[] = {
      {"column before the last: the last two columns", 6, "12345678漢",
       ESC "[6;1H"
           "12345678漢" ESC "[7;1H",
       7, 1},
      {"last column: a blank, then the next line", 6, "123456789漢",
       ESC "[6;1H"
           "123456789 " ESC "[7;1H"
           "漢",
       7, 3},
      {"last column on the bottom row: scroll first", 22, "123456789漢",
       ESC "[22;1H"
           "123456789" ESC "[6;1H" ESC "[M" ESC "[22;1H" ESC "[L" ESC "[21;10H"
           " " ESC "[22;1H"
           "漢",
       22, 3},
      {"single bytes wrap at the edge", 6, "1234567890ab",
       ESC "[6;1H"
           "1234567890" ESC "[7;1H"
           "ab",
       7, 3},
  };
  for (const Case& c : cases) {
    output::set_window(output::kMainWindow, {6, 22, c.row, 1});
    EXPECT_EQ(put(0, c.text), std::string(ESC "[0;32m") + c.want + ESC "[0m") << c.name;
    EXPECT_EQ(output::window(output::kMainWindow).row, c.end_row) << c.name;
    EXPECT_EQ(output::window(output::kMainWindow).col, c.end_col) << c.name;
  }
}

TEST_F(MessageTest, GuideLinesAreCutAtTheEdgeAndCursorReturns) {
  narrow_screen();
  output::set_cursor(3, 7);  // where the editor stands
  struct Case {
    const char* name;
    int cls;
    const char* text;
    const char* want;
  } cases[] = {
      {"long guide line", 7, "abcdefghijklmn",
       ESC "[0;7;32m" ESC "[23;1H"
           "abcdefghi"},
      {"double-byte character dropped whole", 7, "abcdefgh漢xy",
       ESC "[0;7;32m" ESC "[23;1H"
           "abcdefghx"},
      {"second guide line after LF", 8, "ab\ncd",
       ESC "[0;7;31m" ESC "[23;1H"
           "ab       " ESC "[24;1H"
           "cd"},
  };
  for (const Case& c : cases) {
    output::set_window(output::kGuideWindow, {23, 24, 23, 1});
    EXPECT_EQ(put(c.cls, c.text), std::string(c.want) + ESC "[0m" ESC "[3;7H") << c.name;
    EXPECT_EQ(output::cursor_row(), 3) << c.name;
    EXPECT_EQ(output::cursor_col(), 7) << c.name;
  }
}

TEST_F(MessageTest, KeyHelpWindowReturnsCursorAndKeepsItsPosition) {
  output::set_cursor(12, 5);
  EXPECT_EQ(put(5, "F1"), ESC "[0;7;36m" ESC
                              "[1;1H"
                              "F1" ESC "[0m" ESC "[12;5H");
  EXPECT_EQ(output::window(output::kKeyHelpWindow).col, 3);
  EXPECT_EQ(output::window(output::kMainWindow).row, 6);
}

TEST_F(MessageTest, LineFeedEndingAMessageScrollsInTheNextCall) {
  narrow_screen();
  output::set_window(output::kMainWindow, {6, 22, 22, 1});
  // Result colours fill the line with blanks; the LF's own blank takes the last column.
  EXPECT_EQ(put(3, "xyz\n"), ESC "[0;36m" ESC
                                 "[22;1H"
                                 "xyz       " ESC "[23;1H" ESC "[0m");
  EXPECT_EQ(output::window(output::kMainWindow).row, 23);
  EXPECT_EQ(put(3, "w"), ESC "[0;36m" ESC "[6;1H" ESC "[M" ESC "[22;1H" ESC
                             "[L"
                             "w" ESC "[0m");
  EXPECT_EQ(output::window(output::kMainWindow).row, 22);
  EXPECT_EQ(output::window(output::kMainWindow).col, 2);
}

TEST_F(MessageTest, LineFeedRules) {
  narrow_screen();
  struct Case {
    const char* name;
    output::Window main;
    std::int16_t code;
    const char* text;
    const char* want;  // after the colour sequence
  } cases[] = {
      {"low colour code moves to the last column",
       {6, 22, 6, 1},
       2,
       "ab\n",
       ESC "[6;1H"
           "ab" ESC "[6;10H"
           " " ESC "[7;1H"},
      {"LF inside a message on the bottom row scrolls at once",
       {6, 22, 22, 1},
       2,
       "ab\ncd",
       ESC "[22;1H"
           "ab" ESC "[22;10H" ESC "[6;1H" ESC "[M" ESC "[22;1H" ESC "[L" ESC "[21;10H"
           " " ESC "[22;1H"
           "cd"},
      {"window ending on the last screen row scrolls at once",
       {6, 24, 24, 1},
       10003,
       "xyz\n",
       ESC "[24;1H"
           "xyz      " ESC "[6;1H" ESC "[M" ESC "[24;1H" ESC "[L" ESC "[23;10H"
           " " ESC "[24;1H"},
  };
  for (const Case& c : cases) {
    output::set_window(output::kMainWindow, c.main);
    output::set_colour_code(0, c.code);
    std::string out = put(0, c.text);
    std::string prefix = colour(0);
    EXPECT_EQ(out, prefix + c.want + ESC "[0m") << c.name;
  }
}

TEST_F(MessageTest, SavedRowAboveTheWindowScrollsDown) {
  output::set_window(output::kMainWindow, {6, 22, 5, 9});
  EXPECT_EQ(put(0, "a"), ESC "[0;32m" ESC "[22;1H" ESC "[M" ESC "[6;1H" ESC
                             "[L"
                             "a" ESC "[0m");
  EXPECT_EQ(output::window(output::kMainWindow).row, 6);
}

TEST_F(MessageTest, FormFeedClearsOnlyItsOwnWindow) {
  output::set_display_lines(12);
  output::set_windows(12);
  struct Case {
    int cls;
    const char* want;
  } cases[] = {
      {0, ESC "[0;32m" ESC "[6;1Ha" ESC "[6;1H" ESC "[K\n" ESC "[K\n" ESC "[K\n" ESC "[K\n" ESC "[K" ESC "[6;1Hb" ESC
              "[0m"},
      {5, ESC "[0;7;36m" ESC "[1;1Ha" ESC "[1;1H" ESC "[K\n" ESC "[K\n" ESC "[K\n" ESC "[K\n" ESC "[K" ESC "[1;1Hb" ESC
              "[0m" ESC "[6;2H"},
      {7, ESC "[0;7;32m" ESC "[11;1Ha" ESC "[11;1H" ESC "[K\n" ESC "[K" ESC "[11;1Hb" ESC "[0m" ESC "[6;2H"},
  };
  for (const Case& c : cases) EXPECT_EQ(put(c.cls, "a\fb"), c.want) << c.cls;
}

TEST_F(MessageTest, GuideModeRemapsClasses) {
  platform::Stream file;
  ASSERT_TRUE(file.open(path("result.txt").c_str(), "w"));
  output::set_result_file(&file);
  output::set_guide_mode(true);
  struct Case {
    int cls;
    const char* want;
  } cases[] = {
      {0, ESC "[0;7;32m" ESC "[23;1H"
              "m" ESC "[0m" ESC "[1;1H"},  // system -> guide
      {3, ESC "[0;7;32m" ESC "[23;2H"
              "m" ESC "[0m" ESC "[1;1H"},  // result -> guide
      {2, ESC "[0;7;31m" ESC "[23;3H"
              "m" ESC "[0m" ESC "[1;1H"},  // error -> guide error
      {1, ESC "[0;37m" ESC "[6;1H"
              "m" ESC "[0m"},  // edit stays in the main window
      {5, ESC "[0;7;36m" ESC "[1;1H"
              "m" ESC "[0m" ESC "[6;2H"},  // key help stays
  };
  for (const Case& c : cases) EXPECT_EQ(put(c.cls, "m"), c.want) << c.cls;
  ASSERT_TRUE(file.close());
  EXPECT_EQ(testsupport::read_file(path("result.txt")), "");  // nothing shown in guide mode reaches the result file
}

TEST_F(MessageTest, QuietShowsOnlyErrorsPlainlyAndStillCopies) {
  platform::Stream file;
  ASSERT_TRUE(file.open(path("result.txt").c_str(), "w"));
  output::set_result_file(&file);
  base::set_option(&base::OptionSet::quiet, 1);
  std::string expect_file;
  for (bool guide : {false, true}) {  // no remapping in quiet mode, even while editing
    output::set_guide_mode(guide);
    for (int cls = 0; cls < output::kClassCount; ++cls) {
      std::string text = "m" + std::to_string(cls) + ESC "[1m\n";
      EXPECT_EQ(put(cls, text.c_str()), cls == 2 ? text : "") << cls;
      if (cls == 0 || cls == 2 || cls == 3 || cls == 4 || cls == 6) expect_file += text;
    }
  }
  EXPECT_EQ(output::cursor_row(), 1);  // the screen state is untouched
  EXPECT_EQ(output::window(output::kMainWindow).row, 6);
  ASSERT_TRUE(file.close());
  EXPECT_EQ(testsupport::read_file(path("result.txt")), expect_file);
}

TEST_F(MessageTest, ResultFileGetsClassesAboveTenThousandWhole) {
  platform::Stream file;
  ASSERT_TRUE(file.open(path("result.txt").c_str(), "w"));
  output::set_result_file(&file);
  output::set_colour_code(1, 10001);  // edit copied
  output::set_colour_code(3, 10000);  // results not copied: the test is "above"
  std::string wide(300, 'a');         // a line group wider than the work buffer arrives whole
  std::string screen = put(0, wide.c_str());
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 'a'), 300);
  put(1, "\tedit\f\n");
  put(3, "not copied\n");
  put(2, "");
  ASSERT_TRUE(file.close());
  EXPECT_EQ(testsupport::read_file(path("result.txt")), wide + "\tedit\f\n");
}

TEST_F(MessageTest, FormattedMessagesAreCutToTheWorkBuffer) {
  platform::Stream file;
  ASSERT_TRUE(file.open(path("result.txt").c_str(), "w"));
  output::set_result_file(&file);
  std::string kanji;
  for (int i = 0; i < 150; ++i) kanji += "漢";  // 300 bytes
  std::string screen;
  platform::terminal_capture(&screen);
  output::put_messagef(0, "%d:%s", 7, kanji.c_str());
  platform::terminal_capture(nullptr);
  ASSERT_TRUE(file.close());
  // 255 bytes of room: "7:" and 126 whole characters, never half a character.
  EXPECT_EQ(testsupport::read_file(path("result.txt")), "7:" + kanji.substr(0, 252));
}

TEST_F(MessageTest, ResultFileWriteFailureIsReportedAndRunContinues) {
  const std::string failure = ESC
      "[0;7;31m"
      "\n  ### 結果を訳文ファイルに書き込めませんでした。###\n";
  {
    // A full disk: the small buffer (16 bytes) makes a longer write reach the failing file at once.
    platform::Stream file(16);
    ASSERT_TRUE(file.open(path("full.txt").c_str(), "w"));
    output::set_result_file(&file);
    platform::set_write_fault_after(0);
    EXPECT_EQ(put(0, "one translated line"), ESC "[0;32m" ESC
                                                 "[6;1H"
                                                 "one translated line" ESC "[0m" +
                                                 failure);
    // The failure goes on: it was reported when it began.
    EXPECT_EQ(put(0, "next"), ESC "[0;32m" ESC
                                  "[6;20H"
                                  "next" ESC "[0m");
    EXPECT_TRUE(output::result_failing());
    // The disk has room again: the run of failures ends, and the next failure is reported anew.
    platform::set_write_fault_after(-1);
    put(0, "room");
    EXPECT_FALSE(output::result_failing());
    platform::set_write_fault_after(0);
    EXPECT_EQ(put(0, "a line longer than the buffer"), ESC "[0;32m" ESC
                                                           "[6;28H"
                                                           "a line longer than the buffer" ESC "[0m" +
                                                           failure);
    EXPECT_TRUE(output::output_lost());
    EXPECT_EQ(put(0, ""), ESC "[0;32m" ESC "[6;57H" ESC "[0m");  // nothing to write, nothing failed
    EXPECT_EQ(put(1, "not copied"), ESC "[0;37m" ESC
                                        "[6;57H"
                                        "not copied" ESC "[0m");
    platform::set_write_fault_after(-1);
    output::set_result_file(nullptr);
    output::clear_output_lost();
  }
  {
    // A stream opened for reading refuses every write; quiet mode reports it plainly.
    std::ofstream(path("ro.txt")) << "x";
    platform::Stream file;
    ASSERT_TRUE(file.open(path("ro.txt").c_str(), "r"));
    output::set_result_file(&file);
    base::set_option(&base::OptionSet::quiet, 1);
    EXPECT_EQ(put(0, "m"), failure.substr(std::string(ESC "[0;7;31m").size()));
    output::set_result_file(nullptr);
  }
}

TEST_F(MessageTest, OutOfRangeClassAndNullText) {
  EXPECT_EQ(put(42, "a"), ESC "[0;32m" ESC
                              "[6;1H"
                              "a" ESC "[0m");
  EXPECT_EQ(put(-1, nullptr), ESC "[0;32m" ESC "[6;2H" ESC "[0m");
  EXPECT_EQ(&output::window(7), &output::window(output::kMainWindow));
}

}  // namespace
