// The file selector: wildcard matching as names are resolved (ASCII case ignored), the listing
// order (matching files, then every directory), pages of 20 that carry on and start over, the
// cursor keys, walking into and out of directories, typing a directory or a pattern, and ESC.
#include "editor/selector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/options.h"
#include "console/keyboard.h"
#include "output/console.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "tests/support/engine_state.h"

namespace {

namespace fs = std::filesystem;

TEST(PatternMatches, WildcardsAndCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "basic.dic", true},       {"*.*", "README", true},        {"*.DIC", "basic.dic", true},
      {"*.DIC", "basic.syn", false},    {"b?sic.*", "BASIC.DIC", true}, {"*.dic", "a.dic.bak", false},
      {"??.txt", "ab.txt", true},       {"??.txt", "abc.txt", false},   {"*", "", true},
      {"辞書?.txt", "辞書A.txt", true}, {"?.txt", "辞.txt", true},  // a double-byte character is one
      {"a*b*c", "aXXbYYc", true},       {"a*b*c", "aXXbYY", false},     {"*.HLP", "leximo.hlp", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editor::pattern_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(ParentDirectory, OneLevelUp) {
  struct Case {
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"", "../"}, {"../", "../../"}, {"a/", ""}, {"a/b/", "a/"}, {"/usr/", "/"}, {"/", "/"}, {"/usr/lib/", "/usr/"},
  };
  for (const Case& c : cases) EXPECT_EQ(editor::parent_directory(c.from), c.to) << c.from;
}

class SelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_test_dir("lxm_select_") + "/";
    testsupport::reset_engine_state(dir_);
    platform::terminal_capture(&out_);
  }
  void TearDown() override {
    platform::keyboard_source_reset();
    platform::terminal_capture(nullptr);
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  void touch(const std::string& leaf) { std::ofstream(dir_ + leaf) << "x"; }
  std::string select(const std::string& start, const std::string& keys) {
    out_.clear();
    platform::keyboard_source_set(keys, true);
    std::string chosen = editor::select_file(start.c_str(), default_directory_.c_str(), default_pattern_.c_str());
    platform::keyboard_source_reset();
    return chosen;
  }
  std::string dir_, out_;
  // The defaults of the command that asks.
  std::string default_directory_, default_pattern_ = "*.*";
};

TEST_F(SelectorTest, ListingOrderHiddenNamesAndUnreadableDirectories) {
  touch("b.dic");
  touch("A.DIC");
  touch("c.txt");
  touch(".hidden.dic");
  fs::create_directory(dir_ + "sub");
  fs::create_directory(dir_ + ".git");
  std::vector<editor::ListedName> files, dirs;
  editor::list_directory(dir_, "*.dic", files, dirs);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "A.DIC");
  EXPECT_EQ(files[1].name, "b.dic");
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0].name, ".");
  EXPECT_EQ(dirs[1].name, "..");
  EXPECT_EQ(dirs[2].name, "sub");

  editor::list_directory(dir_ + "missing/", "*.*", files, dirs);
  EXPECT_TRUE(files.empty());
  EXPECT_TRUE(dirs.empty());
  // a missing directory shows the placeholder; ESC leaves with nothing chosen
  EXPECT_EQ(select(dir_ + "missing/*.*", "\r\x1b"), "");
  EXPECT_NE(out_.find("ﾌｧｲﾙｶﾞ.ｱﾘﾏｾﾝ"), std::string::npos);
}

TEST_F(SelectorTest, PagesOfTwentyCarryOnAndStartOver) {
  for (int i = 0; i < 23; ++i) touch("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".dic");
  fs::create_directory(dir_ + "d1");
  fs::create_directory(dir_ + "d2");
  // page 1: f00..f19; Space: f20..f22, ".", "..", d1, d2; Space: f00 again
  EXPECT_EQ(select(dir_ + "*.dic", "\r"), dir_ + "f00.dic");
  EXPECT_EQ(select(dir_ + "*.dic", " \r"), dir_ + "f20.dic");
  EXPECT_EQ(select(dir_ + "*.dic", "  \r"), dir_ + "f00.dic");
  // ^D ^D ^X: slot 7; ^E back a row: slot 2; ^S: slot 1
  EXPECT_EQ(select(dir_ + "*.dic", "\x04\x04\x18\r"), dir_ + "f07.dic");
  EXPECT_EQ(select(dir_ + "*.dic", "\x04\x04\x18\x05\x13\r"), dir_ + "f01.dic");
  // ^S on slot 0 starts the listing again; ^X from slot 17 goes to the next page
  EXPECT_EQ(select(dir_ + "*.dic", " \x13\r"), dir_ + "f00.dic");
  EXPECT_EQ(select(dir_ + "*.dic", "\x18\x18\x18\x04\x04\x18\r"), dir_ + "f20.dic");
  // the entry "." chooses the directory itself
  EXPECT_EQ(select(dir_ + "*.dic", " \x04\x04\x04\r"), dir_);
}

TEST_F(SelectorTest, WalkingDirectoriesTypingThemAndPatterns) {
  fs::create_directory(dir_ + "sub");
  std::ofstream(dir_ + "sub/inner.txt") << "x";
  touch("top.txt");
  // top.txt, ".", "..", sub: CR on sub, then the file in it
  EXPECT_EQ(select(dir_ + "*.txt", "\x04\x04\x04\r\r"), dir_ + "sub/inner.txt");
  // into sub, then ".." back up (slot 1 of sub's page is "..")
  EXPECT_EQ(select(dir_ + "*.txt", "\x04\x04\x04\r\x04\x04\r\r"), dir_ + "top.txt");
  // D with a typed directory, F with a typed pattern (an empty line keeps what was there)
  EXPECT_EQ(select("", "d" + dir_ + "sub\r\r"), dir_ + "sub/inner.txt");
  EXPECT_EQ(select(dir_, "f*.none\r\rf\r\x1b"), "");
  EXPECT_NE(out_.find("FILE=*.none"), std::string::npos);
  // ESC returns nothing
  EXPECT_EQ(select(dir_ + "*.txt", "\x04\x1b"), "");
}

TEST_F(SelectorTest, DefaultsLongNamesAndManyFiles) {
  touch("basic.dic");
  touch("notes.txt");
  default_directory_ = dir_;
  default_pattern_ = "*.DIC";
  EXPECT_EQ(select("", "\r"), dir_ + "basic.dic");
  // a start path with a directory and a pattern does not use the defaults
  fs::create_directory(dir_ + "other");
  std::ofstream(dir_ + "other/x.txt") << "x";
  EXPECT_EQ(select(dir_ + "other/*.txt", "\r"), dir_ + "other/x.txt");

  // a name longer than 8.3 is listed whole and chosen whole
  const std::string long_name = "a-rather-long-dictionary-name.dic";
  touch(long_name);
  default_pattern_ = "a-*.dic";
  EXPECT_EQ(select("", "\r"), dir_ + long_name);
  EXPECT_NE(out_.find(long_name), std::string::npos);

  // a name that is no Shift-JIS is shown with "?" for its stray bytes and chosen as it is
  const std::string odd = std::string("odd\xff\xfe\x01") + ".dic";
  touch(odd);
  default_pattern_ = "odd*.dic";
  EXPECT_EQ(select("", "\r"), dir_ + odd);
  EXPECT_NE(out_.find("odd???.dic"), std::string::npos);

  // 5,000 files: pages turn and the listing starts over after the last
  for (int i = 0; i < 5000; ++i) touch("m" + std::to_string(10000 + i) + ".txt");
  EXPECT_EQ(select(dir_ + "m*.txt", std::string(250, ' ') + "\r"), dir_);
  EXPECT_EQ(select(dir_ + "m*.txt", std::string(251, ' ') + "\r"), dir_ + "m10000.txt");
}

}  // namespace
