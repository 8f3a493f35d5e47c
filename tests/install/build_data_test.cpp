// The configure step that every build target runs again copies the bundled data into the build
// directory: it must never put back a dictionary the user changed there (registered words, edits),
// and still brings a bundled change to a copy the user left as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

class BuildData : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = fs::temp_directory_path() / ("lxm_build_data_" + std::to_string(::getpid()));
    fs::remove_all(build_);
    ASSERT_TRUE(configure()) << testsupport::read_file(build_.string() + ".log");
  }
  void TearDown() override {
    fs::remove_all(build_);
    fs::remove(build_.string() + ".log");
  }

  // The configure step of a build without tests in build_.
  bool configure() {
    const std::string command = "cmake -S '" LEXIMO_SOURCE_DIR "' -B '" + build_.string() +
                                "' -DLEXIMO_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug >'" + build_.string() + ".log' 2>&1";
    const int w = std::system(command.c_str());
    return WIFEXITED(w) && WEXITSTATUS(w) == 0;
  }

  std::string bundled(const char* name) { return testsupport::read_file(fs::path(LEXIMO_SOURCE_DIR) / "dict" / name); }

  fs::path build_;
};

TEST_F(BuildData, ConfiguringAgainKeepsWhatTheUserChangedInTheBuildDirectory) {
  for (const char* name : {"user.dic", "tech.dic", "basic.dic", "leximo.cfg"})
    EXPECT_EQ(testsupport::read_file(build_ / name), bundled(name)) << name;

  // Words registered in the user dictionary, an edit of the technical one.
  const std::string user = bundled("user.dic") + "zebra n シマウマ\n";
  const std::string tech = "kernel n カーネル\n";
  testsupport::write_file(build_ / "user.dic", user);
  testsupport::write_file(build_ / "tech.dic", tech);
  // A copy the user never touched, made from an older bundled file.
  testsupport::write_file(build_ / "basic.dic", "older\n");
  testsupport::write_file(build_ / "CMakeFiles/leximo-data/basic.dic", "older\n");

  ASSERT_TRUE(configure()) << testsupport::read_file(build_.string() + ".log");
  EXPECT_EQ(testsupport::read_file(build_ / "user.dic"), user);
  EXPECT_EQ(testsupport::read_file(build_ / "tech.dic"), tech);
  EXPECT_EQ(testsupport::read_file(build_ / "basic.dic"), bundled("basic.dic"));

  // A build directory from before copies were recorded: a copy that equals the bundled file is
  // recorded as its copy (and follows it from then on), one that differs is the user's.
  fs::remove_all(build_ / "CMakeFiles/leximo-data");
  ASSERT_TRUE(configure());
  EXPECT_TRUE(fs::exists(build_ / "CMakeFiles/leximo-data/basic.dic"));
  EXPECT_FALSE(fs::exists(build_ / "CMakeFiles/leximo-data/user.dic"));
  EXPECT_EQ(testsupport::read_file(build_ / "user.dic"), user);

  // A dictionary removed from the build directory comes back.
  fs::remove(build_ / "user.dic");
  ASSERT_TRUE(configure());
  EXPECT_EQ(testsupport::read_file(build_ / "user.dic"), bundled("user.dic"));
}

}  // namespace
