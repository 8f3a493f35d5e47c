// Faults: the program killed in the middle of an index build, write errors while building (made
// in the stream layer, and a real file system that is full), a dictionary directory that cannot
// be written, and the terminal put back on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/options.h"
#include "dictionary/chain.h"
#include "engine/lookup.h"
#include "platform/stream.h"
#include "settings/dictionaries.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/files.h"

namespace {

using reltest::kAbortText;
using reltest::ProgramRun;
using reltest::ReliabilityTest;

constexpr char kNoRoom[] = "索引ファイルを作成するためのディスク容量が不足しています。\n";

// A dictionary text of `count` records "wNNNNN n 訳NNNNN".
std::string numbered_text(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(100000 + i).substr(1);
    text += "w" + n + " n 訳" + n + "\n";
  }
  return text;
}

timespec mtime_of(const std::string& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mtim;
}

std::int64_t now_us() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

// What a quiet run shows after its one-line banner (errors only).
std::string after_banner(const std::string& out) {
  const std::size_t end = out.find('\n');
  return out.rfind("LEXIMO ", 0) == 0 && end != std::string::npos ? out.substr(end + 1) : out;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

class Faults : public ReliabilityTest {
 protected:
  // Every record of numbered_text(count) is found through the index with its own translation.
  void expect_every_record_found(int count) {
    ASSERT_EQ(settings::opendics(path("user").c_str(), 0), 0);
    EXPECT_EQ(messages().find("を作りなおします"), std::string::npos) << "the restart left no valid index";
    base::set_option(&base::OptionSet::idiom, 0);
    base::Text256 part, first, second;
    int missing = 0;
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(100000 + i).substr(1);
      if (!engine::lookup(("w" + n).c_str(), part, first, second) || first.view() != "訳" + n) ++missing;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(dictionary::current_dictionary().record_count, static_cast<std::uint32_t>(count));
    settings::closedics();
  }
};

// ---- killed during a rebuild ----

// Starts the program building the index of user, reads its screen output and kills it (SIGKILL)
// once `seen` bytes of output have come, or after `delay_us` microseconds when `seen` is 0.
// Returns the output.
std::string build_and_kill(const std::string& dir, std::size_t seen, std::int64_t delay_us,
                           const std::vector<std::string>& env) {
  int out[2];
  if (::pipe(out) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 2);
    if (::chdir(dir.c_str()) != 0) std::_Exit(reltest::kSetupFailed);
    ::setenv("LEXIMOCFG", (dir + "/leximo.cfg").c_str(), 1);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    const std::string user = dir + "/user";
    ::execl(LEXIMO_BINARY, LEXIMO_BINARY, user.c_str(), (dir + "/empty.txt").c_str(), nullptr);
    std::_Exit(reltest::kSetupFailed);
  }
  ::close(out[1]);
  std::string output;
  char buf[65536];
  if (seen == 0) {
    const timespec pause{.tv_sec = delay_us / 1000000, .tv_nsec = (delay_us % 1000000) * 1000};
    ::nanosleep(&pause, nullptr);
  } else {
    while (output.size() < seen) {
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      output.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::kill(pid, SIGKILL);
  for (;;) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return output;
}

// Killed at points all through a build (while counting, while the empty table is written, while
// the slots are worked out and written, while the magic goes in, while the work file is copied),
// the program leaves no index that the next start takes for a valid one: the next start rebuilds,
// and every record is found.
TEST_F(Faults, KilledDuringARebuildTheNextStartRebuildsAndFindsEveryRecord) {
  constexpr int kRecords = 10000;
  write_dictionary("user", numbered_text(kRecords));
  testsupport::write_file(path("empty.txt"), "");
  testsupport::write_file(path("leximo.cfg"), "LEXIMOOS=IBMDOS\n");
  ::mkdir(path("fast").c_str(), 0755);

  for (const bool fastdrive : {false, true}) {
    SCOPED_TRACE(fastdrive ? "with a work file" : "in place");
    const std::vector<std::string> env = {fastdrive ? "FASTDRIVE=" + path("fast") : "FASTDRIVE="};
    // A complete build first, for its length of output and its duration.
    ::unlink(path("user.inx").c_str());
    const std::int64_t start = now_us();
    const std::string full = build_and_kill(dir_, std::size_t{1} << 40, 0, env);
    const std::int64_t duration = now_us() - start;
    ASSERT_NE(full.find("索引の作成が終了しました"), std::string::npos);

    // Points in the output: the first record, a quarter, the middle, the last records, the line
    // end after them (slots being written), the copy note; then moments spread over the duration.
    std::vector<std::size_t> points;
    for (double f : {0.001, 0.25, 0.5, 0.9, 0.995}) points.push_back(static_cast<std::size_t>(full.size() * f));
    const std::size_t copy = full.find("作業ファイルから索引ファイルへ転写します");
    if (copy != std::string::npos) points.push_back(copy + 1);
    std::mt19937 random(fastdrive ? 7 : 3);
    std::vector<std::int64_t> delays;
    for (int i = 0; i < 6; ++i) delays.push_back(std::uniform_int_distribution<std::int64_t>(0, duration)(random));

    auto restart_and_check = [&](const std::string& /*killed_output*/) {
      // What the killed run left: a complete index has the magic and exactly the length its header
      // gives (the kill may come after the build's last write but before its closing message).
      const std::string left = testsupport::read_file(path("user.inx"));
      const bool complete = left.size() >= 16 && left.compare(0, 6, "LXM51 ") == 0 &&
                            left.size() == dictionary::inx_stored_size(dictest::le32(left, 8));
      const ProgramRun restart = run_program({path("user"), path("empty.txt")}, "", "LEXIMOOS=IBMDOS\n", env);
      EXPECT_EQ(restart.status, 0);
      // Anything less than a complete index is built again at the next start.
      if (!complete) {
        EXPECT_NE(restart.out.find("を作りなおします"), std::string::npos);
      }
      messages();
      // Either way every record is found, through the index the restart left.
      expect_every_record_found(kRecords);
    };
    for (std::size_t seen : points) {
      SCOPED_TRACE("killed after " + std::to_string(seen) + " bytes of output");
      ::unlink(path("user.inx").c_str());
      restart_and_check(build_and_kill(dir_, seen, 0, env));
    }
    for (std::int64_t delay : delays) {
      SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
      ::unlink(path("user.inx").c_str());
      restart_and_check(build_and_kill(dir_, 0, delay, env));
    }
  }
}

// ---- write errors while building ----

// A write error made in the stream layer at every stage of a build: the message, status 3, and
// the dictionary text exactly as it was.
TEST_F(Faults, WriteErrorWhileBuildingAbortsAndLeavesTheTextAlone) {
  const std::string text = numbered_text(50);
  write_dictionary("user", text);
  const std::string dic = path("user.dic");
  const timespec before = mtime_of(dic);
  const std::int64_t table = 16 + 8 * 3989;
  // Nothing written; inside the header; inside the empty table; its last byte; the slots.
  for (std::int64_t budget : {std::int64_t{0}, std::int64_t{10}, std::int64_t{4096}, table - 1, table + 1}) {
    SCOPED_TRACE("writes fail after " + std::to_string(budget) + " bytes");
    ::unlink(path("user.inx").c_str());
    const dictest::ChildResult r = dictest::run_child(dir_, [&] {
      platform::set_write_fault_after(budget);
      settings::opendics(path("user").c_str(), 0);
    });
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, kAbortText);
    EXPECT_EQ(r.out, kNoRoom);
    EXPECT_EQ(testsupport::read_file(dic), text);
    EXPECT_TRUE(same_time(mtime_of(dic), before));
  }
  // Enough room for the whole build: no fault at all.
  ::unlink(path("user.inx").c_str());
  const dictest::ChildResult ok = dictest::run_child(dir_, [&] {
    platform::set_write_fault_after(std::int64_t{1} << 30);
    std::_Exit(settings::opendics(path("user").c_str(), 0) == 0 ? 0 : 1);
  });
  EXPECT_EQ(ok.status, 0);
}

// The same on a real file system that is full: a 16 KB tmpfs holds the text but not its index.
// With a work file on a roomy drive the build succeeds there and the copy to the full file system
// fails instead, the work file being kept.
TEST_F(Faults, FullFileSystemAbortsAndLeavesTheTextAlone) {
  const std::string text = numbered_text(50);
  const std::string small = path("small");
  ::mkdir(small.c_str(), 0755);
  ::mkdir(path("fast").c_str(), 0755);
  testsupport::write_file(path("empty.txt"), "");
  for (const bool fastdrive : {false, true}) {
    SCOPED_TRACE(fastdrive ? "copying from a work file" : "building in place");
    const std::vector<std::string> env = {fastdrive ? "FASTDRIVE=" + path("fast") : "FASTDRIVE="};
    // The small file system exists only inside the child; the child checks the text there after
    // the program has ended and leaves its verdict beside the test directory.
    const ProgramRun r = run_program({"-q", small + "/user", path("empty.txt")}, "", "LEXIMOOS=IBMDOS\n", env, [&] {
      if (!reltest::private_mounts() || !reltest::mount_small_filesystem(small, 16384)) return false;
      testsupport::write_file(small + "/user.dic", text);
      if (testsupport::read_file(small + "/user.dic") != text) return false;
      const timespec before = mtime_of(small + "/user.dic");
      const pid_t program = ::fork();
      if (program != 0) {
        int wstatus = 0;
        ::waitpid(program, &wstatus, 0);
        const bool untouched =
            testsupport::read_file(small + "/user.dic") == text && same_time(mtime_of(small + "/user.dic"), before);
        testsupport::write_file(path("verdict"), untouched ? "untouched" : "changed");
        std::_Exit(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 100);
      }
      return true;  // the grandchild goes on to run the program
    });
    if (r.setup_failed) GTEST_SKIP() << "no private mount namespace with a tmpfs here (needs root)";
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, kAbortText);
    EXPECT_EQ(testsupport::read_file(path("verdict")), "untouched");
    if (!fastdrive) {
      EXPECT_NE(r.out.find(kNoRoom), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find("索引ファイルを収納するためのディスク容量が不足しています。\n"), std::string::npos) << r.out;
      EXPECT_EQ(testsupport::read_file(path("fast/LXMDIC.TMP")).size(),
                static_cast<std::size_t>(dictionary::inx_stored_size(3989)));
    }
  }
}

// An abort keeps what the result file had already been given: the banner box and the message
// that explains the abort, both copied there before it.
TEST_F(Faults, AbortKeepsTheResultFileWrittenSoFar) {
  const std::string small = path("small");
  ::mkdir(small.c_str(), 0755);
  testsupport::write_file(path("empty.txt"), "");
  const std::string text = numbered_text(50);
  const ProgramRun r = run_program({small + "/user", path("empty.txt"), path("result.txt")}, "", "LEXIMOOS=IBMDOS\n",
                                   {"FASTDRIVE="}, [&] {
                                     if (!reltest::private_mounts() || !reltest::mount_small_filesystem(small, 16384))
                                       return false;
                                     testsupport::write_file(small + "/user.dic", text);
                                     return testsupport::read_file(small + "/user.dic") == text;
                                   });
  if (r.setup_failed) GTEST_SKIP() << "no private mount namespace with a tmpfs here (needs root)";
  EXPECT_EQ(r.status, 3);
  const std::string result = testsupport::read_file(path("result.txt"));
  EXPECT_EQ(result.rfind("**************************************************************\n", 0), 0u) << result;
  EXPECT_NE(result.find(kNoRoom), std::string::npos) << result;
}

// ---- a dictionary directory that cannot be written ----

TEST_F(Faults, ReadOnlyDictionaryDirectoryStillTranslates) {
  const std::string ro = path("ro");
  ::mkdir(ro.c_str(), 0755);
  ::mkdir(path("tmp").c_str(), 0755);
  testsupport::write_file(ro + "/user.dic", "apple\tn\tりんご\nwalk\tv\t歩く\n");
  testsupport::write_file(ro + "/user.syn", "VER=500\n");
  testsupport::write_file(path("doc.txt"), "apple walk\n");
  // A valid index first, made while the directory can still be written.
  ProgramRun r = run_program({"-qf1", ro + "/user", path("doc.txt"), path("first.txt")});
  ASSERT_EQ(r.status, 0);
  const std::string index = testsupport::read_file(ro + "/user.inx");
  const timespec index_time = mtime_of(ro + "/user.inx");

  const auto read_only = [&] { return reltest::private_mounts() && reltest::mount_read_only(ro); };
  const std::vector<std::string> env = {"TMPDIR=" + path("tmp")};
  // With its index: translated as usual, nothing said, nothing changed.
  r = run_program({"-qf1", ro + "/user", path("doc.txt"), path("second.txt")}, "", "LEXIMOOS=IBMDOS\n", env, read_only);
  if (r.setup_failed) GTEST_SKIP() << "no private mount namespace here (needs root)";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_banner(r.out), "");
  EXPECT_NE(testsupport::read_file(path("second.txt")).find("りんご"), std::string::npos);
  EXPECT_NE(testsupport::read_file(path("second.txt")).find("歩く"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(ro + "/user.inx"), index);
  EXPECT_TRUE(same_time(mtime_of(ro + "/user.inx"), index_time));

  // Without it (or with a stale one) the index cannot be written: the program says so, builds a
  // temporary one for the run, translates, and leaves no temporary file behind.
  for (const bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "stale index" : "no index");
    if (stale) {
      testsupport::write_file(ro + "/user.inx", index);
      dictest::set_mtime(ro + "/user.inx", 1000000000, 0);
    } else {
      ::unlink((ro + "/user.inx").c_str());
    }
    r = run_program({"-qf1", ro + "/user", path("doc.txt"), path("third.txt")}, "", "LEXIMOOS=IBMDOS\n", env,
                    read_only);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(
        after_banner(r.out),
        "索引ファイル（" + ro + "/user.inx）に書き込めないので、この実行の間だけ一時ファイルの索引を使います。\n");
    const std::string result = testsupport::read_file(path("third.txt"));
    EXPECT_NE(result.find("りんご"), std::string::npos) << result;
    EXPECT_NE(result.find("歩く"), std::string::npos) << result;
    EXPECT_TRUE(dictest::fs::is_empty(path("tmp")));
  }
}

// ---- the terminal on every way out ----

// The terminal settings that the program changes (raw mode) and must give back.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

enum class WayOut { end_command, abort, sigterm, sighup, sigint };

struct TerminalCase {
  const char* what;
  WayOut way;
};

TEST_F(Faults, TerminalIsRestoredOnEveryWayOut) {
  write_dictionary("user", "apple n りんご\n");
  // INXSIZE 3 leaves the second apple no reachable slot: the build aborts.
  write_dictionary("broken", "apple n x\napple v y\n", "INXSIZE=3\n");
  // The PC-9801 screen probe reads the keyboard during the configuration start-up, so the terminal
  // is in raw mode before the dictionaries are opened.
  testsupport::write_file(path("leximo.cfg"), "LEXIMOOS=MSDOS98\n");
  const TerminalCase cases[] = {
      {".end typed", WayOut::end_command}, {"the run-time abort", WayOut::abort},
      {"SIGTERM", WayOut::sigterm},        {"SIGHUP", WayOut::sighup},
      {"SIGINT", WayOut::sigint},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.what);
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    termios original{};
    ASSERT_EQ(::tcgetattr(slave, &original), 0);
    ASSERT_TRUE(original.c_lflag & ECHO);
    const std::string dictionary = path(c.way == WayOut::abort ? "broken" : "user");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      ::close(master);
      ::close(slave);
      ::setenv("LEXIMOCFG", path("leximo.cfg").c_str(), 1);
      ::setenv("LANG", "C", 1);
      ::execl(LEXIMO_BINARY, LEXIMO_BINARY, dictionary.c_str(), nullptr);
      std::_Exit(reltest::kSetupFailed);
    }
    // Drains what the program writes; true when the terminal is in raw mode.
    std::string screen;
    auto drain = [&](int wait_ms) {
      pollfd p{.fd = master, .events = POLLIN, .revents = 0};
      char buf[4096];
      while (::poll(&p, 1, wait_ms) > 0) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        screen.append(buf, static_cast<std::size_t>(n));
        wait_ms = 0;
      }
      termios now{};
      return ::tcgetattr(slave, &now) == 0 && !(now.c_lflag & ECHO);
    };
    auto exited = [&](int& wstatus) { return ::waitpid(pid, &wstatus, WNOHANG) == pid; };
    int wstatus = 0;
    bool done = false;
    if (c.way != WayOut::abort) {
      // Wait for the main loop to take the keyboard (bounded; the program is idle then).
      bool raw = false;
      for (int i = 0; i < 2000 && !raw; ++i) raw = drain(10) && screen.find("キーボード") != std::string::npos;
      ASSERT_TRUE(raw) << screen;
      switch (c.way) {
        case WayOut::end_command:
          ASSERT_EQ(::write(master, ".end\r", 5), 5);
          break;
        case WayOut::sigterm:
          ::kill(pid, SIGTERM);
          break;
        case WayOut::sighup:
          ::kill(pid, SIGHUP);
          break;
        case WayOut::sigint:
          ::kill(pid, SIGINT);
          break;
        default:
          break;
      }
    }
    for (int i = 0; i < 2000 && !done; ++i) {
      drain(10);
      done = exited(wstatus);
    }
    if (!done) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
    }
    ASSERT_TRUE(done) << screen;
    // The PC-9801's function-key row took the bottom row out of the scrolling region; every way
    // out gives the whole screen back.
    const std::size_t region_set = screen.rfind("\x1b[1;24r");
    ASSERT_NE(region_set, std::string::npos);
    const std::size_t region_reset = screen.rfind("\x1b[r");
    EXPECT_TRUE(region_reset != std::string::npos && region_reset > region_set);
    switch (c.way) {
      case WayOut::end_command:
        EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << screen;
        break;
      case WayOut::abort:
        EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 3) << screen;
        EXPECT_NE(screen.find("Abnormal program termination"), std::string::npos);
        break;
      case WayOut::sigterm:
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGTERM);
        break;
      case WayOut::sighup:
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGHUP);
        break;
      case WayOut::sigint:
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGINT);
        break;
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_modes(after, original));
    ::close(master);
    ::close(slave);
  }
}

}  // namespace
