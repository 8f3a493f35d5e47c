// The installed program: `cmake --install` into a staging directory (as `make install DESTDIR=...`
// does), then the program run from PATH with no DICPATH and no configuration named, a word
// registered by a document, and the manual page checked by man itself.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

int sh(const std::string& command) {
  const int w = std::system(command.c_str());
  return WIFEXITED(w) ? WEXITSTATUS(w) : -1;
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("lxm_install_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    ASSERT_EQ(
        sh("DESTDIR='" + (root_ / "stage").string() + "' cmake --install '" LEXIMO_BUILD_DIR "' --prefix /usr >'" +
           (root_ / "install.log").string() + "' 2>&1"),
        0)
        << testsupport::read_file(root_ / "install.log");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs a command with the installed program first on PATH, a home of its own, and nothing in
  // the environment that names a configuration or a dictionary directory.
  int run(const std::string& command) {
    return sh("cd '" + root_.string() + "' && env -u LEXIMOCFG -u DICPATH -u XDG_DATA_HOME -u FILECODE HOME='" +
              (root_ / "home").string() + "' PATH='" + (root_ / "stage/usr/bin").string() + ":'\"$PATH\" sh -c '" +
              command + "' >out.txt 2>err.txt");
  }

  fs::path root_;
};

TEST_F(Installed, RunsFromPathAndKeepsRegisteredWordsInTheUsersDirectory) {
  const fs::path share = root_ / "stage/usr/share/leximo";
  for (const char* f : {"leximo.cfg", "leximo.hlp", "basic.dic", "basic.inx", "tech.dic", "tech.inx", "user.dic"})
    EXPECT_TRUE(fs::exists(share / f)) << f;
  EXPECT_TRUE(fs::exists(root_ / "stage/usr/share/man/man1/leximo.1.gz"));
  const std::string shared_user = testsupport::read_file(share / "user.dic");

  std::ofstream(root_ / "doc.txt") << "The hare fell fast asleep.\n.insert zorbl n ゾルブル\nA zorbl.\n";
  ASSERT_EQ(run("leximo user doc.txt - -q"), 0) << testsupport::read_file(root_ / "err.txt");
  const std::string out = testsupport::read_file(root_ / "out.txt");
  EXPECT_NE(out.find("野ウサギ"), std::string::npos) << out;  // the shared basic dictionary
  EXPECT_NE(out.find("ゾルブル"), std::string::npos) << out;  // the word just registered
  // The shared indexes were built at install time: no rebuild when the program runs.
  EXPECT_EQ(out.find("作りなおします"), std::string::npos) << out;

  const fs::path own = root_ / "home/.local/share/leximo";
  EXPECT_NE(testsupport::read_file(own / "user.dic").find("zorbl"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(share / "user.dic"), shared_user);

  // A second run finds the word in the user's own dictionary.
  std::ofstream(root_ / "doc2.txt") << "A zorbl.\n";
  ASSERT_EQ(run("leximo user doc2.txt - -q"), 0);
  EXPECT_NE(testsupport::read_file(root_ / "out.txt").find("ゾルブル"), std::string::npos);

  // XDG_DATA_HOME, when set, is the user's directory instead.
  ASSERT_EQ(run("XDG_DATA_HOME=$HOME/xdg leximo user doc2.txt - -q"), 0);
  EXPECT_TRUE(fs::exists(root_ / "home/xdg/leximo/user.dic"));
  EXPECT_EQ(testsupport::read_file(root_ / "out.txt").find("ゾルブル"), std::string::npos);  // a fresh, empty copy
}

TEST_F(Installed, TheUserDictionaryReadsWithTheLargeChainAndBundledWithTheBundledOne) {
  const fs::path share = root_ / "stage/usr/share/leximo";
  if (!fs::exists(share / "large.dic")) GTEST_SKIP() << "built without the large dictionary (make large-dict)";
  // Its indexes were built at install time, and its attribution is with the package's documents.
  for (const char* f : {"large.inx", "largebase.inx", "bundled.dic", "bundled.inx", "large-LICENSE.txt"})
    EXPECT_TRUE(fs::exists(share / f)) << f;
  EXPECT_NE(testsupport::read_file(root_ / "stage/usr/share/doc/leximo/large-LICENSE.txt").find("EDICT"),
            std::string::npos);

  // "photosynthesis" is a word of the large dictionary only.
  std::ofstream(root_ / "doc.txt") << "The hare saw photosynthesis.\n";
  ASSERT_EQ(run("leximo user doc.txt large.out -q"), 0) << testsupport::read_file(root_ / "err.txt");
  const std::string large = testsupport::read_file(root_ / "large.out");
  EXPECT_NE(large.find("largebase"), std::string::npos) << large;
  EXPECT_NE(large.find("光合成"), std::string::npos) << large;
  EXPECT_NE(large.find("野ウサギ"), std::string::npos) << large;

  ASSERT_EQ(run("leximo bundled doc.txt bundled.out -q"), 0) << testsupport::read_file(root_ / "err.txt");
  const std::string bundled = testsupport::read_file(root_ / "bundled.out");
  EXPECT_EQ(bundled.find("largebase"), std::string::npos) << bundled;
  EXPECT_EQ(bundled.find("光合成"), std::string::npos) << bundled;
  EXPECT_NE(bundled.find("野ウサギ"), std::string::npos) << bundled;
  // Each is the user's own dictionary, copied on first use.
  EXPECT_TRUE(fs::exists(root_ / "home/.local/share/leximo/user.dic"));
  EXPECT_TRUE(fs::exists(root_ / "home/.local/share/leximo/bundled.dic"));
}

// Without a directory of the user's own the shared user dictionary is used read-only: the run says
// where it is and that nothing can be registered there, a registration is refused and fails the
// run, and the shared dictionary all users have stays as installed.
TEST_F(Installed, WithoutADirectoryOfItsOwnTheSharedUserDictionaryIsReadOnly) {
  const fs::path share = root_ / "stage/usr/share/leximo";
  const std::string shared_user = testsupport::read_file(share / "user.dic");
  std::ofstream(root_ / "doc.txt") << ".insert zorbl n ゾルブル\nA zorbl.\n";
  for (const char* command :
       {"env -u HOME leximo user doc.txt", "XDG_DATA_HOME=/proc/leximo-none leximo user doc.txt"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(run(command), 4);
    const std::string screen = testsupport::read_file(root_ / "out.txt");
    EXPECT_NE(screen.find("  辞書（" + (share / "user.dic").string() +
                          "）は読み取り専用です。ここには単語を登録できません。\n"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("登録できます"), std::string::npos) << screen;
    EXPECT_NE(screen.find("は書き込みできないため、変更しません。"), std::string::npos) << screen;
    EXPECT_EQ(testsupport::read_file(share / "user.dic"), shared_user);
  }
}

TEST_F(Installed, ManualPageShowsWithoutWarnings) {
  if (sh("command -v man >/dev/null && command -v groff >/dev/null") != 0) GTEST_SKIP() << "man or groff missing";
  const std::string page = (root_ / "stage/usr/share/man/man1/leximo.1.gz").string();
  ASSERT_EQ(sh("MANWIDTH=80 man --warnings -l '" + page + "' >'" + (root_ / "man.txt").string() + "' 2>'" +
               (root_ / "man.err").string() + "'"),
            0);
  EXPECT_EQ(testsupport::read_file(root_ / "man.err"), "");
  EXPECT_NE(testsupport::read_file(root_ / "man.txt").find("EXIT STATUS"), std::string::npos);
}

}  // namespace
