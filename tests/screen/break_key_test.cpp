// ^C on a terminal ends the run also while the program waits for input that may never come: a FIFO
// that no program opens for writing, and a document that never ends a unit (/dev/zero, blanks
// without end). The run ends with status 130 and the terminal as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/screen_session.h"

namespace {

using screentest::Session;
using screentest::SessionOptions;
using screentest::utf8;

class BreakKey : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("lxm_break_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    fifo_ = (dir_ / "input.fifo").string();
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs `leximo user DOCUMENT -q`, waits until it sleeps waiting for something, types ^C and
  // expects the run to end as a break does.
  static void expect_break_ends(const std::string& document) {
    SessionOptions o;
    o.args = {"user", document, "-q"};
    Session s(o);
    // The start-up has been shown and the program is busy with the document or waits for it.
    ASSERT_TRUE(s.wait_for_text("LEXIMO")) << s.screen_text();
    ASSERT_TRUE(s.wait_quiet(500)) << s.screen_text();
    s.type("\x03");
    EXPECT_EQ(s.wait_exit(10000), 130) << s.screen_text();
    EXPECT_TRUE(s.screen_contains(utf8(u8"^C で中断しました。"))) << s.screen_text();
    EXPECT_TRUE(screentest::same_modes(s.tty_modes(), s.initial_tty_modes()));
  }

  std::filesystem::path dir_;
  std::string fifo_;
};

TEST_F(BreakKey, EndsTheWaitForAFifoThatNoProgramWrites) { expect_break_ends(fifo_); }

TEST_F(BreakKey, EndsADocumentOfNulBytesWithoutEnd) { expect_break_ends("/dev/zero"); }

TEST_F(BreakKey, EndsADocumentOfBlanksWithoutEnd) {
  // A writer that keeps the FIFO full of blanks until the program stops reading.
  ::signal(SIGPIPE, SIG_IGN);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const int fd = ::open(fifo_.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string blanks(65536, ' ');
    while (!stop && ::write(fd, blanks.data(), blanks.size()) > 0) {
    }
    ::close(fd);
  });
  expect_break_ends(fifo_);
  stop = true;
  // Should the program never have opened the FIFO, the writer is let go by a reader of our own.
  const int unblock = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (unblock >= 0) ::close(unblock);
}

}  // namespace
