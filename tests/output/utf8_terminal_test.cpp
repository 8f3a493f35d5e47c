// Output to a real (pseudo-)terminal in UTF-8 mode: standard output is put onto the slave side of
// a pty, and the bytes that arrive at the master side are compared.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "base/options.h"
#include "output/console.h"
#include "output/message.h"
#include "platform/terminal.h"

namespace {

#define ESC "\x1b"

// UTF-8 of the characters used below, written as escapes: the source is compiled to Shift-JIS.
constexpr const char* kNichi = "\xE6\x97\xA5";  // 日
constexpr const char* kHon = "\xE6\x9C\xAC";    // 本
constexpr const char* kGo = "\xE8\xAA\x9E";     // 語

class Utf8TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios t;
    ASSERT_EQ(::tcgetattr(slave_, &t), 0);
    ::cfmakeraw(&t);  // no output processing: the bytes arrive as written
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &t), 0);
    std::cout.flush();
    std::fflush(stdout);
    platform::terminal_flush();
    saved_stdout_ = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved_stdout_, 0);
    ASSERT_GE(::dup2(slave_, STDOUT_FILENO), 0);
    platform::terminal_init();
    platform::terminal_set_code(platform::TermCode::utf8);
    output::reset_console_state();
    output::set_machine_type(output::kJ3100);
    output::reset_colour_codes();
    output::set_windows(24);
    base::reset_options();
  }
  void TearDown() override {
    platform::terminal_flush();
    if (saved_stdout_ >= 0) {
      ::dup2(saved_stdout_, STDOUT_FILENO);
      ::close(saved_stdout_);
    }
    platform::terminal_init();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }

  // Reads the master side until `want` bytes have come or nothing more arrives.
  std::string read_master(std::size_t want) {
    std::string got;
    while (got.size() < want) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      char buf[4096];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  int master_ = -1;
  int slave_ = -1;
  int saved_stdout_ = -1;
};

TEST_F(Utf8TerminalTest, LongMessageArrivesConvertedWithEscapesUnchanged) {
  ASSERT_EQ(platform::terminal_code(), platform::TermCode::utf8);
  std::string text;
  for (int i = 0; i < 20; ++i) text += "日本語";
  text += "α";  // 120 columns of kanji, then an ambiguous-width character

  const char* utf8[] = {kNichi, kHon, kGo};
  std::string want = ESC "[0;32m" ESC "[6;1H";
  for (int i = 0; i < 60; ++i) {
    if (i == 40) want += ESC "[7;1H";  // 40 characters fill the 80 columns of row 6
    want += utf8[i % 3];
  }
  want += "\xCE\xB1 ";  // drawn one column wide, so a blank keeps its two columns
  want += ESC "[0m";

  output::put_message(0, text.c_str());
  EXPECT_EQ(read_master(want.size()), want);
  EXPECT_EQ(output::window(output::kMainWindow).row, 7);
  EXPECT_EQ(output::window(output::kMainWindow).col, 43);
}

TEST_F(Utf8TerminalTest, DoubleByteCharacterSplitAcrossWrites) {
  const std::string nichi = "日";
  platform::terminal_write(nichi.substr(0, 1));
  platform::terminal_flush();  // the lead byte waits inside the conversion, not on the terminal
  platform::terminal_write(nichi.substr(1));
  platform::terminal_write(ESC
                           "[0;7;31m"
                           "─" ESC "[0m");
  platform::terminal_flush();
  const std::string want = std::string(kNichi) + ESC
                           "[0;7;31m"
                           "\xE2\x94\x80 " ESC "[0m";
  EXPECT_EQ(read_master(want.size()), want);
}

}  // namespace
