// The traced routines look for ESC while they work, through the busy reader that asks a terminal
// only every few milliseconds. A key typed on a terminal still arrives through it, a pipe is never
// read as keys, and an ESC typed on the terminal in the middle of a long translation by the real
// program still cycles the trace level.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/keyboard.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

long bytes_in(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Runs in a child process with a pseudo-terminal as standard input.
void busy_reader_on_a_terminal() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || ::dup2(slave, STDIN_FILENO) < 0) std::_Exit(10);
  for (int i = 0; i < 1000; ++i)
    if (platform::keyboard_read_busy() != 0) std::_Exit(11);  // nothing typed
  if (::write(master, "k", 1) != 1) std::_Exit(12);
  ::usleep(20000);  // the key is there to be read
  // The terminal is not asked on every call, so the key does not come at once...
  if (platform::keyboard_read_busy() != 0) std::_Exit(13);
  // ...but it does come, once the interval has passed.
  for (long calls = 0; calls < 100000000; ++calls) {
    const int k = platform::keyboard_read_busy();
    if (k == 'k') std::_Exit(platform::keyboard_read_busy() == 0 ? 0 : 14);
    if (k != 0) std::_Exit(15);
  }
  std::_Exit(16);
}

// Runs in a child process without a controlling terminal and with a pipe as standard input: the
// pipe is a document, not a keyboard, so the key check never reads it.
void busy_reader_without_a_keyboard() {
  int fds[2];
  if (::setsid() < 0 || ::pipe(fds) != 0 || ::dup2(fds[0], STDIN_FILENO) < 0) std::_Exit(10);
  if (::write(fds[1], "ab", 2) != 2) std::_Exit(12);
  for (int i = 0; i < 100000; ++i)
    if (platform::keyboard_read_busy() != 0) std::_Exit(13);
  char got[3] = {};
  if (::read(fds[0], got, 2) != 2 || std::string(got) != "ab") std::_Exit(14);  // left for the reader
  std::_Exit(platform::input_ended() && !platform::keyboard_present() ? 0 : 15);
}

TEST(BusyPoll, TerminalIsAskedNowAndThenAndTheKeyArrives) {
  EXPECT_EXIT(busy_reader_on_a_terminal(), ::testing::ExitedWithCode(0), "");
}

TEST(BusyPoll, WithoutAKeyboardStandardInputIsNeverRead) {
  EXPECT_EXIT(busy_reader_without_a_keyboard(), ::testing::ExitedWithCode(0), "");
}

TEST(BusyPoll, EscTypedDuringTranslationCyclesTheTraceLevel) {
  const fs::path dir = fs::temp_directory_path() / ("lxm_busy_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "eng.syn") << "VER=500\nS\tv\ted\t_\tた\n";
  std::ofstream(dir / "eng.dic") << "walk\tv\t歩く\n";
  {
    // Long enough that the translation outlasts the wait for its first results many times over.
    std::ofstream doc(dir / "doc.txt");
    for (int i = 0; i < 20000; ++i) doc << "They walked and walked home.\n";
  }
  const fs::path out = dir / "out.txt";

  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    ::dup2(slave, 0);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(master);
    ::close(slave);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execl(LEXIMO_BINARY, LEXIMO_BINARY, "./eng", "doc.txt", out.c_str(), "-q", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  // The result file is written in blocks: once two have come, translation is under way.
  int status = 0;
  bool ended = false;
  while (bytes_in(out) < 65536) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    ::usleep(1000);
  }
  ASSERT_FALSE(ended) << "the translation ended before the key could be typed";
  const long typed_at = bytes_in(out);
  ASSERT_EQ(::write(master, "\x1b", 1), 1);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string result = testsupport::read_file(out);
  const std::string progress = "\r:SYN :walk";  // trace level 1: the rule number of each candidate
  const std::size_t first = result.find(progress);
  ASSERT_NE(first, std::string::npos) << "ESC did not change the trace level";
  EXPECT_GE(static_cast<long>(first), typed_at);
  // And it stays at level 1 for the rest of the document.
  EXPECT_NE(result.rfind(progress), first);
  fs::remove_all(dir);
}

}  // namespace
