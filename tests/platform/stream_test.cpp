#include "platform/stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_stream_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    platform::set_write_fault_after(-1);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& leaf) const { return (dir_ / leaf).string(); }
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void spit(const std::string& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary);
    out << s;
  }
  fs::path dir_;
};

TEST_F(StreamTest, WriteSeekReadUpdate) {
  platform::Stream s(16);  // a small buffer forces refills and flushes
  ASSERT_TRUE(s.open(path("a.bin").c_str(), "w+b"));
  std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  EXPECT_EQ(s.write(text.data(), text.size()), text.size());
  EXPECT_EQ(s.tell(), 36);
  ASSERT_EQ(s.seek(10, SEEK_SET), 0);
  EXPECT_EQ(s.getc(), 'a');
  ASSERT_EQ(s.seek(-1, SEEK_CUR), 0);
  EXPECT_EQ(s.putc('A'), 'A');
  ASSERT_EQ(s.seek(-2, SEEK_END), 0);
  EXPECT_EQ(s.getc(), 'y');
  EXPECT_EQ(s.getc(), 'z');
  EXPECT_EQ(s.getc(), platform::Stream::kEof);
  EXPECT_TRUE(s.eof());
  EXPECT_EQ(s.seek(0, SEEK_SET), 0);
  EXPECT_FALSE(s.eof());
  EXPECT_TRUE(s.close());
  EXPECT_EQ(slurp(path("a.bin")), "0123456789Abcdefghijklmnopqrstuvwxyz");
}

TEST_F(StreamTest, DeepPushBackAndTell) {
  spit(path("p.txt"), "abcdef");
  platform::Stream s;
  ASSERT_TRUE(s.open(path("p.txt").c_str(), "r"));
  for (int i = 0; i < 4; ++i) s.getc();
  // Give back several bytes, even ones that were never read from the file.
  EXPECT_EQ(s.ungetc('d'), 'd');
  EXPECT_EQ(s.ungetc('c'), 'c');
  EXPECT_EQ(s.ungetc('X'), 'X');
  EXPECT_EQ(s.tell(), 1);
  EXPECT_EQ(s.getc(), 'X');
  EXPECT_EQ(s.getc(), 'c');
  EXPECT_EQ(s.getc(), 'd');
  EXPECT_EQ(s.getc(), 'e');
  for (std::size_t i = 0; i < platform::Stream::kPushBack; ++i) EXPECT_NE(s.ungetc('z'), platform::Stream::kEof);
  EXPECT_EQ(s.ungetc('z'), platform::Stream::kEof);
}

TEST_F(StreamTest, AppendModeWritesAtTheEnd) {
  spit(path("r.txt"), "head\n");
  platform::Stream s;
  ASSERT_TRUE(s.open(path("r.txt").c_str(), "a"));
  EXPECT_TRUE(s.puts("one\n"));
  s.seek(0, SEEK_SET);
  EXPECT_TRUE(s.puts("two\n"));
  ASSERT_TRUE(s.close());
  EXPECT_EQ(slurp(path("r.txt")), "head\none\ntwo\n");
}

TEST_F(StreamTest, ReadOnlyAndMissingFiles) {
  platform::Stream s;
  EXPECT_FALSE(s.open(path("missing.txt").c_str(), "r"));
  EXPECT_FALSE(s.open(dir_.string().c_str(), "r"));  // a directory is no file
  spit(path("ro.txt"), "x");
  ASSERT_TRUE(s.open(path("ro.txt").c_str(), "r"));
  EXPECT_EQ(s.putc('y'), platform::Stream::kEof);
  EXPECT_TRUE(s.error());
}

TEST_F(StreamTest, NamesResolveIgnoringCase) {
  fs::create_directories(dir_ / "Dict");
  spit(path("Dict/eng.grm"), "g");
  spit(path("leximo.cfg"), "c");
  EXPECT_EQ(platform::resolve_name(path("LEXIMO.CFG")), path("leximo.cfg"));
  EXPECT_EQ(platform::resolve_name(path("dict/ENG.GRM")), path("Dict/eng.grm"));
  EXPECT_EQ(platform::resolve_name(path("dict/none.grm")), path("dict/none.grm"));
  platform::Stream s;
  ASSERT_TRUE(s.open(path("DICT/Eng.Grm").c_str(), "r"));
  EXPECT_EQ(s.getc(), 'g');
  // A new file is created with the name exactly as given.
  platform::Stream w;
  ASSERT_TRUE(w.open(path("NEW.TXT").c_str(), "w"));
  w.close();
  EXPECT_TRUE(fs::exists(dir_ / "NEW.TXT"));
}

TEST_F(StreamTest, WriteFaultIsReportedAndLeavesEarlierDataIntact) {
  platform::Stream s(8);
  ASSERT_TRUE(s.open(path("f.bin").c_str(), "w"));
  platform::set_write_fault_after(8);
  EXPECT_EQ(s.write("abcdefgh", 8), 8u);   // fills the buffer exactly
  std::size_t n = s.write("ijklmnop", 8);  // the first flush succeeds, the second cannot
  EXPECT_EQ(n, 8u);
  EXPECT_FALSE(s.flush());
  EXPECT_TRUE(s.error());
  EXPECT_FALSE(s.close());
  platform::set_write_fault_after(-1);
  EXPECT_EQ(slurp(path("f.bin")), "abcdefgh");
}

TEST_F(StreamTest, SeekWithinBufferKeepsWrittenData) {
  platform::Stream s(64);
  ASSERT_TRUE(s.open(path("b.bin").c_str(), "w+"));
  s.puts("LXM51-header");
  s.seek(0, SEEK_SET);
  s.puts("..... ");
  s.seek(0, SEEK_SET);
  std::string got;
  for (int c; (c = s.getc()) != platform::Stream::kEof;) got += static_cast<char>(c);
  EXPECT_EQ(got, "..... header");
  EXPECT_EQ(s.size(), 12);
}

TEST_F(StreamTest, ModificationTimesCompareWithFullResolution) {
  spit(path("t1"), "a");
  timespec a{}, b{};
  ASSERT_TRUE(platform::file_mtime(path("t1"), a));
  b = a;
  b.tv_nsec += 1;
  EXPECT_EQ(platform::compare_time(a, b), -1);
  EXPECT_EQ(platform::compare_time(b, a), 1);
  EXPECT_EQ(platform::compare_time(a, a), 0);
  EXPECT_GT(platform::free_space(dir_.string()), 0);
  EXPECT_TRUE(platform::remove_file(path("T1")));
  EXPECT_FALSE(platform::file_exists(path("t1")));
}

}  // namespace
