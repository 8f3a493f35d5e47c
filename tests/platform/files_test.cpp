#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// Names are Shift-JIS bytes, not UTF-8: "辞書" and "テスト".
const std::string kSjisDir = "\x8e\xab\x8f\x91";
const std::string kSjisFile = "\x83\x65\x83\x58\x83\x67.txt";

// A test directory with a file, a directory, names in Shift-JIS, links and a directory that may
// not be searched.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_files_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "dir");
    fs::create_directories(dir_ / kSjisDir);
    fs::create_directories(dir_ / "locked");
    testsupport::write_file(dir_ / "file", "f");
    testsupport::write_file(dir_ / kSjisFile, "s");
    testsupport::write_file(dir_ / kSjisDir / "eng.grm", "g");
    testsupport::write_file(dir_ / "locked" / "inner", "i");
    fs::create_directory_symlink(dir_ / "dir", dir_ / "link-to-dir");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    ::chmod(path("locked").c_str(), 0);
  }
  void TearDown() override {
    ::chmod(path("locked").c_str(), 0755);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& leaf) const { return (dir_ / leaf).string(); }
  // Checks on "locked" mean something only where permissions hold.
  static bool privileged() { return ::geteuid() == 0; }
  fs::path dir_;
};

// Sets an environment variable (or unsets it, with nullopt) for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }

 private:
  void set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(Files, ExistenceAndDirectoriesAsStatTellsThem) {
  struct Case {
    std::string leaf;
    bool exists, directory;
    bool needs_permissions;  // the answer holds only where permissions are enforced
  };
  const Case cases[] = {
      {"missing", false, false, false},
      {"file", true, false, false},
      {"dir", true, true, false},
      {"file/x", false, false, false},  // a file where a directory is expected
      {kSjisFile, true, false, false},
      {kSjisDir, true, true, false},
      {kSjisDir + "/eng.grm", true, false, false},
      {"link-to-dir", true, true, false},  // links are followed
      {"dangling", false, false, false},
      {"locked/inner", false, false, true},  // a directory that may not be searched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    if (c.needs_permissions && privileged()) continue;
    EXPECT_EQ(platform::file_exists(path(c.leaf)), c.exists);
    EXPECT_EQ(platform::is_directory(path(c.leaf)), c.directory);
  }
  EXPECT_FALSE(platform::file_exists(""));
  EXPECT_FALSE(platform::is_directory(""));
}

TEST_F(Files, NamesInShiftJisResolveByteForByte) {
  struct Case {
    std::string given, resolved;
  };
  const Case cases[] = {
      {kSjisDir + "/ENG.GRM", kSjisDir + "/eng.grm"},  // a case-insensitive match in a Shift-JIS folder
      {"DIR/../" + kSjisFile, "dir/../" + kSjisFile},
      {kSjisDir + "/none.grm", kSjisDir + "/none.grm"},
      {"FILE/x", "FILE/x"},  // a file where a directory is expected: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(platform::resolve_name(path(c.given)), path(c.resolved));
  }
}

TEST_F(Files, RemovesFilesButNeverDirectories) {
  EXPECT_FALSE(platform::remove_file(path("dir")));
  EXPECT_TRUE(fs::is_directory(dir_ / "dir"));
  fs::create_directory(dir_ / "empty");
  EXPECT_FALSE(platform::remove_file(path("empty")));
  EXPECT_TRUE(fs::is_directory(dir_ / "empty"));
  EXPECT_FALSE(platform::remove_file(path("missing")));
  EXPECT_TRUE(platform::remove_file(path(kSjisFile)));
  EXPECT_FALSE(fs::exists(dir_ / kSjisFile));
}

TEST_F(Files, SameFileByDeviceAndInode) {
  fs::create_hard_link(dir_ / "file", dir_ / "hard");
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {path("file"), path("FILE"), true},
      {path("file"), path("hard"), true},
      {path("file"), path(kSjisFile), false},
      {path("file"), path("missing"), false},
      {"/dev/null", "/dev/null", true},  // a device is the same as itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " " + c.b);
    EXPECT_EQ(platform::same_file(c.a, c.b), c.same);
  }
}

TEST_F(Files, FreeSpaceIsToldOrMinusOne) {
  struct Case {
    std::string path;
    bool told;
  };
  const Case cases[] = {
      {path("dir"), true},
      {path("file"), true},
      {"", true},  // the current directory
      {path("missing"), false},
      {path("file/x"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::int64_t free = platform::free_space(c.path);
    if (c.told)
      EXPECT_GE(free, 0);
    else
      EXPECT_EQ(free, -1);
  }
}

TEST_F(Files, ModificationTimesBeyondTheNanosecondClockStayExact) {
  // 2286: past what a 64-bit count of nanoseconds since 1970 holds, but stored by common file systems.
  const timespec far[2] = {{10000000000, 123456789}, {10000000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path("file").c_str(), far, 0), 0);
  struct stat st;
  ASSERT_EQ(::stat(path("file").c_str(), &st), 0);
  if (st.st_mtim.tv_sec != far[1].tv_sec) GTEST_SKIP() << "the file system does not store the year 2286";
  timespec t{};
  ASSERT_TRUE(platform::file_mtime(path("FILE"), t));
  EXPECT_EQ(t.tv_sec, st.st_mtim.tv_sec);
  EXPECT_EQ(t.tv_nsec, st.st_mtim.tv_nsec);
  EXPECT_FALSE(platform::file_mtime(path("missing"), t));
}

TEST_F(Files, CopiesGetMode0644AndFailuresLeaveNoCopy) {
  const mode_t old_mask = ::umask(022);
  ::chmod(path("file").c_str(), 0600);
  EXPECT_TRUE(platform::copy_file(path("file"), path(kSjisDir + "/copy")));
  struct stat st;
  ASSERT_EQ(::stat(path(kSjisDir + "/copy").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(testsupport::read_file(dir_ / kSjisDir / "copy"), "f");
  // A directory opens but cannot be read: the copy fails and is removed.
  EXPECT_FALSE(platform::copy_file(path("dir"), path("copy2")));
  EXPECT_FALSE(fs::exists(dir_ / "copy2"));
  EXPECT_FALSE(platform::copy_file(path("missing"), path("copy3")));
  EXPECT_FALSE(fs::exists(dir_ / "copy3"));
  ::umask(old_mask);
}

TEST_F(Files, MakesDirectoriesWithMode0755) {
  const mode_t old_mask = ::umask(0);
  EXPECT_TRUE(platform::make_directories(path(kSjisDir + "/a/b")));
  struct stat st;
  ASSERT_EQ(::stat(path(kSjisDir + "/a/b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(::stat(path(kSjisDir + "/a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ::umask(old_mask);
  EXPECT_TRUE(platform::make_directories(path("dir")));
  EXPECT_FALSE(platform::make_directories(path("file/sub")));
  EXPECT_FALSE(platform::make_directories(""));
}

TEST_F(Files, TemporaryDirectoryIsTmpdirOnlyWhenItNamesADirectory) {
  struct Case {
    std::optional<std::string> tmpdir;
    std::string expected;
  };
  const Case cases[] = {
      {path(kSjisDir), path(kSjisDir)},
      {path("file"), "/tmp"},
      {path("missing"), "/tmp"},
      {std::string(), "/tmp"},
      {std::nullopt, "/tmp"},  // with TMP set, which only TMPDIR stands for
  };
  const ScopedEnv tmp("TMP", path("dir"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir.value_or("(unset)"));
    const ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(platform::temporary_directory(), c.expected);
  }
}

TEST_F(Files, WritableDirectoriesAreToldByAccess) {
  EXPECT_TRUE(platform::directory_writable(path("dir/new.inx")));
  EXPECT_TRUE(platform::directory_writable(path(kSjisDir + "/new.inx")));
  EXPECT_FALSE(platform::directory_writable(path("missing/new.inx")));
  if (privileged()) return;
  ::chmod(path("dir").c_str(), 0555);
  EXPECT_FALSE(platform::directory_writable(path("dir/new.inx")));
  ::chmod(path("dir").c_str(), 0755);
}

}  // namespace
