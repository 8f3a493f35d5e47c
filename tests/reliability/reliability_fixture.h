// Fixture of the damaged-file and fault tests: the dictionary store's temporary directory (from the
// index tests), word translation with a following text, and runs of the real program in a child
// process, optionally inside a private mount namespace (a full or read-only file system made for
// the test) or on a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "engine/idiom.h"
#include "engine/translate.h"
#include "output/trace.h"
#include "settings/dictionaries.h"
#include "tests/index/dictionary_fixture.h"
#include "tests/support/files.h"

namespace reltest {

constexpr char kAbortText[] = "\r\nAbnormal program termination\r\n";
// A child that could not set up what the test needs (no mount namespace here) ends with this.
constexpr int kSetupFailed = 77;

struct Word {
  int found = 0;
  std::string part, first, second;
};

// How a run of the real program ended, with what it wrote.
struct ProgramRun {
  int status = -1;  // exit status, or -1 when it ended by a signal
  int signal = 0;
  bool setup_failed = false;
  std::string out, err;
};

// Makes the mounts of this process private to it, so that what it mounts disappears with it.
inline bool private_mounts() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A tmpfs of `bytes` bytes at `dir` (in a private mount namespace).
inline bool mount_small_filesystem(const std::string& dir, std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes);
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// `dir` seen read-only from here on (in a private mount namespace).
inline bool mount_read_only(const std::string& dir) {
  return ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

class ReliabilityTest : public dictest::DictionaryTest {
 protected:
  void SetUp() override {
    dictest::DictionaryTest::SetUp();
    engine::reset_comments();
    engine::set_text_position(nullptr);
    output::set_stack_top();
  }
  void TearDown() override {
    engine::set_text_position(nullptr);
    engine::reset_comments();
    dictest::DictionaryTest::TearDown();
  }

  void open_user(const std::string& name) { ASSERT_EQ(settings::opendics(path(name).c_str(), 0), 0); }

  // transword on `word`, with `following` as the text after it (for idioms).
  Word translate(const char* word, const char* following = "") {
    engine::set_text_position(following);
    base::Text256 part, first, second;
    Word w;
    w.found = engine::transword(word, part, first, second);
    w.part = part.c_str();
    w.first = first.c_str();
    w.second = second.c_str();
    engine::set_text_position(nullptr);
    return w;
  }

  // Runs the real program with `args` in the test directory, standard input from `input`, the
  // configuration file `config` (written as leximo.cfg) and the extra environment `env`
  // ("NAME=value"). `setup`, when given, runs in the child first; false from it ends the child with
  // kSetupFailed.
  ProgramRun run_program(const std::vector<std::string>& args, const std::string& input = "",
                         const std::string& config = "LEXIMOOS=IBMDOS\n", const std::vector<std::string>& env = {},
                         const std::function<bool()>& setup = nullptr) {
    testsupport::write_file(path("leximo.cfg"), config);
    testsupport::write_file(path("stdin.txt"), input);
    const std::string out_path = path("run.out"), err_path = path("run.err");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (setup && !setup()) std::_Exit(kSetupFailed);
      // A session of its own (unless the set-up made one): no controlling terminal, so no keyboard,
      // whatever runs the tests.
      ::setsid();
      if (::chdir(dir_.c_str()) != 0) std::_Exit(kSetupFailed);
      const int in = ::open(path("stdin.txt").c_str(), O_RDONLY);
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) std::_Exit(kSetupFailed);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      for (const int fd : closed_descriptors_) ::close(fd);
      ::setenv("LEXIMOCFG", path("leximo.cfg").c_str(), 1);
      for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(LEXIMO_BINARY));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(LEXIMO_BINARY, argv.data());
      std::_Exit(kSetupFailed);
    }
    ProgramRun r;
    int wstatus = 0;
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid) {
      if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
      if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    }
    r.setup_failed = r.status == kSetupFailed;
    r.out = testsupport::read_file(out_path);
    r.err = testsupport::read_file(err_path);
    return r;
  }

  // Standard descriptors that the next runs of run_program start with closed, as `>&-` does.
  std::vector<int> closed_descriptors_;
};

}  // namespace reltest
