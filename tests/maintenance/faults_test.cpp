// Nothing is lost: the program killed at random points of a merge and of a stream of insertions,
// and two programs inserting into one dictionary at the same time. Afterwards every entry the
// program reported as registered is found, every record line is whole, and the index holds exactly
// what a full rebuild of the text makes of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "settings/dictionaries.h"
#include "tests/maintenance/maintenance_fixture.h"
#include "tests/support/files.h"

namespace {

using mainttest::IndexContent;
using mainttest::MaintenanceTest;
using mainttest::plain;
using mainttest::read_index_file;

std::string number5(int i) { return std::to_string(100000 + i).substr(1); }

// The record of word `prefix` + NNNNN: "pNNNNN n 訳NNNNN".
std::string record(const std::string& prefix, int i) { return prefix + number5(i) + " n 訳" + number5(i); }

std::int64_t now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

void sleep_ms(int ms) {
  const timespec t{.tv_sec = ms / 1000, .tv_nsec = (ms % 1000) * 1000000L};
  ::nanosleep(&t, nullptr);
}

class MaintenanceFaults : public MaintenanceTest {
 protected:
  // Starts `leximo ./user DOC -q`-like runs in the test directory without waiting; the screen
  // output goes to `out`.
  pid_t start(const std::string& doc, const std::string& out) {
    testsupport::write_file(path("leximo.cfg"), "LEXIMOOS=IBMDOS\nDOCUMENTCOMMANDS=ALL\n");
    // A run killed before its child has opened `out` must not leave the words an earlier run
    // reported there.
    std::remove(out.c_str());
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      if (::chdir(dir_.c_str()) != 0) std::_Exit(reltest::kSetupFailed);
      const int in = ::open("/dev/null", O_RDONLY);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0) std::_Exit(reltest::kSetupFailed);
      ::dup2(in, 0);
      ::dup2(o, 1);
      ::dup2(o, 2);
      ::setenv("LEXIMOCFG", path("leximo.cfg").c_str(), 1);
      ::execl(LEXIMO_BINARY, LEXIMO_BINARY, "./user", doc.c_str(), nullptr);
      std::_Exit(reltest::kSetupFailed);
    }
    return pid;
  }
  // Waits for the run; true when it ended by itself with status 0.
  static bool finished(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Kills the run after `ms` milliseconds (at once when it has ended by then).
  static void kill_after(pid_t pid, int ms) {
    const std::int64_t end = now_ms() + ms;
    int status = 0;
    while (now_ms() < end) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return;
      sleep_ms(1);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }

  // The words the screen output reports as registered.
  static std::set<std::string> reported(const std::string& out) {
    std::set<std::string> words;
    const std::string text = plain(out);
    const std::string tail = " を ユーザー辞書 に登録終了しました。";
    for (std::size_t at = text.find(tail); at != std::string::npos; at = text.find(tail, at + 1)) {
      const std::size_t start = text.rfind("　", at);
      if (start != std::string::npos) words.insert(text.substr(start + 2, at - start - 2));
    }
    return words;
  }

  // A restart of the real program, then the checks of this file. `whole` matches every live record
  // line the text may hold.
  void expect_nothing_lost(const std::set<std::string>& registered, const std::regex& whole) {
    const auto restart = run_document("");
    ASSERT_EQ(restart.status, 0);
    ASSERT_TRUE(open_without_rebuild()) << "the restart left no valid index";
    int missing = 0;
    for (const std::string& word : registered)
      if (!has_entry(word.c_str())) ++missing;
    EXPECT_EQ(missing, 0) << "of " << registered.size() << " reported as registered";
    const std::uint32_t count = dictionary::dictionary_state(dictionary::kUserDictionary).record_count;
    settings::closedics();

    const std::string text = testsupport::read_file(path("user.dic"));
    std::size_t live = 0, damaged = 0;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      if (!line.empty() && line[0] != '_') {
        ++live;
        if (!std::regex_match(line, whole)) ++damaged;
      }
      at = end + 1;
    }
    EXPECT_EQ(damaged, 0u);
    EXPECT_EQ(count, live);

    expect_index_as_rebuilt();
  }

  // The kept index holds what a rebuild of a copy of the text makes of it.
  void expect_index_as_rebuilt() {
    const std::string text = testsupport::read_file(path("user.dic"));
    const IndexContent kept = read_index_file(path("user.inx"));
    std::filesystem::create_directories(path("rebuilt"));
    testsupport::write_file(path("rebuilt/user.dic"), text);
    ASSERT_EQ(settings::opendics(path("rebuilt/user").c_str(), 0), 0);
    settings::closedics();
    messages();  // the rebuild's own messages
    const IndexContent rebuilt = read_index_file(path("rebuilt/user.inx"));
    EXPECT_EQ(kept.magic, "LXM51 ");
    EXPECT_EQ(kept.records, rebuilt.records);
    EXPECT_TRUE(kept.entries == rebuilt.entries)
        << kept.entries.size() << " slots kept, " << rebuilt.entries.size() << " from the rebuild";
    std::filesystem::remove_all(path("rebuilt"));
  }

  std::mt19937 random_{20261221};
};

TEST_F(MaintenanceFaults, KilledDuringAMergeOfTenThousandEntries) {
  std::string source;
  for (int i = 0; i < 10000; ++i) source += record("w", i) + "\n";
  testsupport::write_file(path("src.dic"), source);
  testsupport::write_file(path("merge.txt"), ".merge ./src.dic\n");
  const std::regex whole("w([0-9]{5}) n 訳\\1 ");

  // One run to its end tells how long a merge takes here.
  write_dictionary("user", "");
  std::int64_t t0 = now_ms();
  ASSERT_TRUE(finished(start("merge.txt", path("screen.txt"))));
  const int full = static_cast<int>(now_ms() - t0);
  EXPECT_EQ(reported(testsupport::read_file(path("screen.txt"))).size(), 10000u);
  expect_nothing_lost(reported(testsupport::read_file(path("screen.txt"))), whole);

  // A merge starts again from an empty dictionary and is killed at a random point of its course.
  for (int round = 0; round < 4; ++round) {
    write_dictionary("user", "");
    std::remove(path("user.inx").c_str());
    const int at = std::uniform_int_distribution<int>(0, full)(random_);
    SCOPED_TRACE("killed after " + std::to_string(at) + " of " + std::to_string(full) + " ms");
    kill_after(start("merge.txt", path("screen.txt")), at);
    expect_nothing_lost(reported(testsupport::read_file(path("screen.txt"))), whole);
  }
}

TEST_F(MaintenanceFaults, KilledDuringAStreamOfInsertions) {
  std::string doc;
  for (int i = 0; i < 600; ++i) doc += ".insert " + record("w", i) + "\n";
  testsupport::write_file(path("inserts.txt"), doc);
  const std::regex whole("w([0-9]{5}) n 訳\\1");
  write_dictionary("user", "");
  std::int64_t t0 = now_ms();
  ASSERT_TRUE(finished(start("inserts.txt", path("screen.txt"))));
  const int full = static_cast<int>(now_ms() - t0);
  for (int round = 0; round < 4; ++round) {
    write_dictionary("user", "");
    std::remove(path("user.inx").c_str());
    const int at = std::uniform_int_distribution<int>(0, full)(random_);
    SCOPED_TRACE("killed after " + std::to_string(at) + " of " + std::to_string(full) + " ms");
    kill_after(start("inserts.txt", path("screen.txt")), at);
    expect_nothing_lost(reported(testsupport::read_file(path("screen.txt"))), whole);
  }
}

TEST_F(MaintenanceFaults, TwoProgramsInsertingIntoOneDictionaryLoseNothing) {
  // 500 records to begin with, so the index is rebuilt for its capacity while both programs run.
  std::string text;
  for (int i = 0; i < 500; ++i) text += record("c", i) + "\n";
  write_dictionary("user", text);
  run_document("");
  std::string a, b;
  for (int i = 0; i < 1000; ++i) {
    a += ".insert " + record("a", i) + "\n";
    b += ".insert " + record("b", i) + "\n";
  }
  testsupport::write_file(path("a.txt"), a);
  testsupport::write_file(path("b.txt"), b);
  const pid_t first = start("a.txt", path("screen_a.txt"));
  const pid_t second = start("b.txt", path("screen_b.txt"));
  EXPECT_TRUE(finished(first));
  EXPECT_TRUE(finished(second));
  std::set<std::string> all = reported(testsupport::read_file(path("screen_a.txt")));
  const std::set<std::string> from_b = reported(testsupport::read_file(path("screen_b.txt")));
  all.insert(from_b.begin(), from_b.end());
  EXPECT_EQ(all.size(), 2000u);
  for (int i = 0; i < 500; ++i) all.insert("c" + number5(i));
  expect_nothing_lost(all, std::regex("[abc]([0-9]{5}) n 訳\\1"));
  EXPECT_EQ(read_index_file(path("user.inx")).records, 2500u);
}

TEST_F(MaintenanceFaults, KilledDuringAConversionTheTextStillReadsTheSame) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += record("w", i) + " ;c\r\n\tmore " + number5(i) + "\r\n";
  testsupport::write_file(path("single.txt"), ".singleline\n");
  testsupport::write_file(path("multi.txt"), ".multiline\n");
  write_dictionary("user", text);
  run_document("");
  std::int64_t t0 = now_ms();
  ASSERT_TRUE(finished(start("single.txt", path("screen.txt"))));
  const int full = static_cast<int>(now_ms() - t0);
  for (int round = 0; round < 3; ++round) {
    write_dictionary("user", text);
    run_document("");
    const int at = std::uniform_int_distribution<int>(0, full)(random_);
    SCOPED_TRACE("killed after " + std::to_string(at) + " of " + std::to_string(full) + " ms");
    kill_after(start("single.txt", path("screen.txt")), at);
    // Whatever part was converted, the other conversion gives the text back, and the index then
    // holds what a rebuild makes of it.
    ASSERT_TRUE(finished(start("multi.txt", path("screen.txt"))));
    EXPECT_TRUE(testsupport::read_file(path("user.dic")) == text);
    ASSERT_TRUE(open_without_rebuild());
    settings::closedics();
    expect_index_as_rebuilt();
  }
}

}  // namespace
