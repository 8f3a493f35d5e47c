// The fixture of the result forms that are made whole when the result file closes (the EPUB book,
// the study list): a directory with the bundled dictionaries, in which the real program runs
// through /bin/sh on a document, with the helpers the tests of both forms share.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files.h"

namespace formstest {

namespace fs = std::filesystem;

const fs::path kSource(LEXIMO_SOURCE_DIR);

// The message of lost result output (Shift-JIS, as the program writes it).
constexpr const char* kWriteFailed = "\n  ### 結果を訳文ファイルに書き込めませんでした。###\n";

struct Shell {
  int status = -1;
  std::string out;
};

inline std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The UTF-8 bytes of a literal (the tests' narrow literals are Shift-JIS).
inline std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

inline bool have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A source paragraph that tries every way into markup or a broken line: a script element, an
// entity, quotes of both kinds, a formula, a tab, a Shift-JIS word, an undefined word and a lead
// byte without its trail byte before a "<"; then a paragraph that begins with a quote.
inline const std::string kHostileText =
    "<script>alert(\"x\")</script> Tom &amp; Jerry's \"cat\" =SUM(A1)\tran \x93\xfa\x96\x7b Zzyzx "
    "\x81<i>it</i>.\n\n\"Cats\" and \"dogs\" slept.\n";

class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_forms_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    testsupport::copy_bundled_data(dir_);
    testsupport::write_program_config(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const std::string& leaf) const { return dir_ / leaf; }

  // Runs a command in the directory, $LEXIMO naming the program with its configuration; the
  // screen (standard output and error) comes back with the status.
  Shell sh(const std::string& command) {
    const std::string script = "cd '" + dir_.string() + "' && export LEXIMOCFG='" + path("test.cfg").string() +
                               "' LEXIMO='" LEXIMO_BINARY "' SOURCE_DATE_EPOCH=1700000000 && (" + command +
                               ") >.out 2>&1 </dev/null";
    Shell r;
    const int w = std::system(script.c_str());
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    r.out = testsupport::read_file(path(".out"));
    return r;
  }

  // The program on a document with a result file and options; the status must be 0.
  void run(const fs::path& document, const std::string& result, const std::string& options = "") {
    const Shell r = sh("$LEXIMO user '" + document.string() + "' '" + result + "' -q " + options);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  // Runs `command` with the directory "small" a 16 KB tmpfs that `prepare` (shell commands run
  // in it first, as root) fills; false when no private mount namespace can be had here.
  bool on_full_disk(const std::string& prepare, const std::string& command, Shell& r) {
    fs::create_directories(path("small"));
    r = sh("unshare -m sh -c \"mount --make-rprivate / && mount -t tmpfs -o size=16k tmpfs small || exit 77; " +
           prepare + " " + command + "\"");
    return !(r.status == 77 || r.out.find("unshare") != std::string::npos);
  }

  fs::path dir_;
};

}  // namespace formstest
