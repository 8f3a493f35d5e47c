#include "output/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/options.h"
#include "console/keyboard.h"
#include "output/console.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/keyboard.h"
#include "platform/stream.h"
#include "platform/terminal.h"

namespace {

// Trace lines (class 0) and the stack message (class 2) are collected from the result file.
class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    base::reset_options();
    output::set_guide_mode(false);
    output::reset_colour_codes();
    output::reset_console_state();
    console::reset_keyboard_state();
    output::set_display_columns(200);
    output::set_windows(24);
    path_ = ::testing::TempDir() + "trace_result_" + std::to_string(::getpid()) + ".txt";
    ASSERT_TRUE(result_.open(path_.c_str(), "w"));
    output::set_result_file(&result_);
    platform::terminal_capture(&screen_);
    platform::keyboard_source_set("", false);
    output::set_trace_key_check(&console::take_trace_key);
    output::set_stack_top();
  }
  void TearDown() override {
    output::set_trace_key_check(nullptr);
    platform::keyboard_source_reset();
    console::reset_keyboard_state();
    platform::terminal_capture(nullptr);
    output::set_result_file(nullptr);
    result_.close();
    ::unlink(path_.c_str());
    base::reset_options();
  }

  std::string reports() {
    result_.flush();
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Opens traced frames one inside the other until the guard throws; returns how many were open.
  int nest_until_overflow() {
    int depth = 0;
    try {
      nest(depth);
    } catch (const output::StackOverflow&) {
    }
    return depth;
  }
  void nest(int& depth) {
    auto frame = output::trace_enter("translate", "deep");
    ++depth;
    if (depth < 1000) nest(depth);  // a guard that never fires fails the test, not the process
  }

  std::string path_;
  platform::Stream result_;
  std::string screen_;
};

TEST_F(Trace, EscCyclesTheTraceLevel) {
  struct Case {
    std::int16_t before;
    std::int16_t after;
  } cases[] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {5, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    base::set_option(&base::OptionSet::trace_level, c.before);
    platform::keyboard_source_set("\x1b", false);
    { auto frame = output::trace_enter("lookup", "word"); }
    EXPECT_EQ(base::options().trace_level, c.after);
    EXPECT_EQ(console::peek_key(), 0);  // the ESC was taken
  }
}

TEST_F(Trace, CtrlCCountsAsEscAndOtherKeysStayPending) {
  platform::keyboard_source_set("\x03", false);
  { auto frame = output::trace_enter("lookup", "word"); }
  EXPECT_EQ(base::options().trace_level, 1);

  console::reset_keyboard_state();
  platform::keyboard_source_set("x", false);
  { auto frame = output::trace_enter("lookup", "word"); }
  EXPECT_EQ(base::options().trace_level, 1);
  EXPECT_EQ(console::peek_key(), 'x');
}

TEST_F(Trace, TraceLinesAtLevelThreeShowTheVirtualStack) {
  base::set_option(&base::OptionSet::trace_level, 2);
  { auto frame = output::trace_enter("lookup", "quiet"); }
  EXPECT_EQ(reports(), "");

  base::set_option(&base::OptionSet::trace_level, 3);
  {
    auto outer = output::trace_enter("translate", "books");
    auto inner = output::trace_enter("lookup", "book");
    EXPECT_EQ(output::stack_position(), output::kStackBase - 2 * output::kFrameCost);
  }
  { auto again = output::trace_enter("finddic", nullptr); }
  EXPECT_EQ(reports(),
            "TRACE(FE00) : translate(books) \n"
            "TRACE(FD00) : lookup(book) \n"
            "TRACE(FE00) : finddic() \n");
  EXPECT_EQ(output::stack_position(), output::kStackBase);
}

TEST_F(Trace, StackTopLineAndLimit) {
  base::set_option(&base::OptionSet::trace_level, 3);
  output::set_stack_top();
  EXPECT_EQ(reports(), "TRACE(FF00) : MAIN(StackTop) \n");
  EXPECT_EQ(output::stack_limit(), 0xFF00 - 0x7000);
}

TEST_F(Trace, GuardThrowsAtTheLimitInEveryBuild) {
  // 0x7000 bytes of room at 0x100 a frame: 112 frames open, the 113th passes the limit.
  EXPECT_EQ(nest_until_overflow(), 0x7000 / 0x100);
  EXPECT_EQ(reports(), "STACKが不足気味です:translate(deep) SP:8E00\n");
  // Every frame was given back while the exception passed through.
  EXPECT_EQ(output::stack_position(), output::kStackBase);
  // And the next word has the whole room again.
  EXPECT_EQ(nest_until_overflow(), 112);
}

TEST_F(Trace, StackTopTakenInsideFramesMovesTheLimit) {
  auto outer = output::trace_enter("translate", "a");
  output::set_stack_top();
  EXPECT_EQ(output::stack_limit(), 0xFE00 - 0x7000);
  EXPECT_EQ(nest_until_overflow(), 112);
  EXPECT_EQ(output::stack_position(), 0xFE00);
}

}  // namespace
