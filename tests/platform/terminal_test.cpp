#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Expected UTF-8 is written as escapes, since the test source itself is compiled to Shift-JIS.
TEST(Cp932ToUtf8, ConvertsAndKeepsStateAcrossWrites) {
  platform::Cp932ToUtf8 conv;
  std::string out;
  const std::string sjis = "日本";  // Shift-JIS bytes at run time
  conv.feed(sjis.substr(0, 1), out);
  EXPECT_EQ(out, "");  // the lead byte waits for its trail byte
  conv.feed(sjis.substr(1), out);
  EXPECT_EQ(out, "\xE6\x97\xA5\xE6\x9C\xAC");
}

TEST(Cp932ToUtf8, EscapesPassAndColumnsHold) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"escape with a high byte inside", std::string("\x1B[0;7;31m") + "ｱ", "\x1B[0;7;31m\xEF\xBD\xB1"},
      {"ascii untouched", "abc\r\n", "abc\r\n"},
      // The cursor restore is a whole sequence: the double-byte character after it converts.
      {"two-byte escape then a double-byte character",
       "\x1B"
       "8"
       "日",
       "\x1B"
       "8\xE6\x97\xA5"},
      // α is drawn one column wide, so a blank keeps the two columns of the character.
      {"ambiguous width padded", "α", "\xCE\xB1 "},
      {"box drawing padded", "─", "\xE2\x94\x80 "},
      {"lone lead byte", "\x88\n", "?\n"},
      {"unassigned pair keeps two columns", "\x85\x40", "\xE3\x80\x93"},
      {"invalid single byte", "\xFD", "?"},
  };
  for (const Case& c : cases) {
    platform::Cp932ToUtf8 conv;
    std::string out;
    conv.feed(c.in, out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(Utf8ToCp932, InvalidBytesAreRefusedNeverStored) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
    int refused;
  };
  const Case cases[] = {
      {"stray continuation byte", "a\x80z", "az", 1},
      {"byte that starts nothing", "\xC0\xFF", "", 2},
      {"character broken off by ASCII", "\xE6\x97z", "z", 2},
      {"character broken off by a lead byte", "\xE6\xE6\x97\xA5", "日", 1},
      {"overlong form", "\xE0\x80\x80", "", 3},
      {"surrogate", "\xED\xA0\x80", "", 3},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "", 4},
      {"valid text untouched", "\xE6\x97\xA5x", "日x", 0},
      {"accents and typographic quotes folded as in a document", "caf\xC3\xA9 \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D",
       "cafe \"naive\"", 0},
      {"no Shift-JIS form and nothing to fold to", "\xE2\x82\xAC", "〓", 0},
  };
  for (const Case& c : cases) {
    platform::Utf8ToCp932 conv;
    std::string out;
    conv.feed(c.in, out);
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(conv.take_refused(), c.refused) << c.what;
    EXPECT_EQ(conv.take_refused(), 0) << c.what;
  }
}

TEST(Utf8ToCp932, ConvertsSplitSequences) {
  platform::Utf8ToCp932 conv;
  std::string out;
  conv.feed("a\xE6\x97", out);
  conv.feed("\xA5z", out);
  EXPECT_EQ(out, std::string("a") + "日" + "z");
}

TEST(Terminal, CaptureIsByteForByteInShiftJisMode) {
  std::string sink;
  platform::terminal_capture(&sink, platform::TermCode::sjis);
  platform::terminal_write("\x1B[0;32m漢字\n");
  platform::terminal_capture(nullptr);
  EXPECT_EQ(sink, "\x1B[0;32m漢字\n");
}

// Standard output on a pipe for the length of a test, so what reaches it (and when) can be read.
class TerminalPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stdout);
    platform::terminal_flush_now();
    ASSERT_EQ(::pipe(fds_), 0);
    saved_ = ::dup(STDOUT_FILENO);
    ASSERT_GE(::dup2(fds_[1], STDOUT_FILENO), 0);
    platform::terminal_init();
  }
  void TearDown() override {
    platform::terminal_flush_now();
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(fds_[0]);
    ::close(fds_[1]);
    platform::terminal_init();
  }
  // What has reached standard output so far, and how many reads it took to take it.
  std::string arrived() {
    std::string got;
    for (;;) {
      pollfd p{.fd = fds_[0], .events = POLLIN, .revents = 0};
      if (::poll(&p, 1, 0) <= 0) return got;
      char buf[65536];
      const ssize_t n = ::read(fds_[0], buf, sizeof buf);
      if (n <= 0) return got;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

TEST_F(TerminalPipe, BatchHoldsFlushesUntilTheOutermostEnds) {
  platform::terminal_write("a");
  platform::terminal_flush();
  EXPECT_EQ(arrived(), "a");
  {
    platform::OutputBatch outer;
    platform::terminal_write("b");
    platform::terminal_flush();
    {
      platform::OutputBatch inner;
      platform::terminal_write("c");
      platform::terminal_flush();
    }
    EXPECT_EQ(arrived(), "");  // neither the flushes nor the inner end wrote anything
    // A large redraw stays in one piece too.
    platform::terminal_write(std::string(20000, 'd'));
    EXPECT_EQ(arrived(), "");
  }
  EXPECT_EQ(arrived(), "bc" + std::string(20000, 'd'));
}

// Reads `want` bytes from `fd` on a thread of its own, while the test writes them; gives up when
// nothing comes for ten seconds.
struct PipeDrain {
  int fd;
  std::size_t want;
  std::size_t got = 0;
  pthread_t thread{};
  static void* run(void* self) {
    auto* d = static_cast<PipeDrain*>(self);
    char buf[65536];
    while (d->got < d->want) {
      pollfd p{.fd = d->fd, .events = POLLIN, .revents = 0};
      if (::poll(&p, 1, 10000) <= 0) break;  // nothing came: the output was held
      const ssize_t n = ::read(d->fd, buf, sizeof buf);
      if (n <= 0) break;
      d->got += static_cast<std::size_t>(n);
    }
    return nullptr;
  }
};

TEST_F(TerminalPipe, FlushNowAndTheBatchLimitAreNotHeld) {
  platform::OutputBatch batch;
  platform::terminal_write("now");
  platform::terminal_flush_now();
  EXPECT_EQ(arrived(), "now");
  // Past the limit the buffer is written while the batch is still open.
  PipeDrain drain{.fd = fds_[0], .want = platform::kBatchLimit};
  ASSERT_EQ(::pthread_create(&drain.thread, nullptr, &PipeDrain::run, &drain), 0);
  platform::terminal_write(std::string(platform::kBatchLimit, 'x'));
  ::pthread_join(drain.thread, nullptr);
  EXPECT_EQ(drain.got, platform::kBatchLimit);
}

}  // namespace
