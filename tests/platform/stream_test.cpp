#include "platform/stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/textcode.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own, removed afterwards.
class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name together keep test programs running at the same time out of
    // each other's files.
    dir_ = fs::temp_directory_path() / ("lxm_stream_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early but still gets here, so a fault left switched on
    // cannot spoil the writes of later tests.
    platform::set_write_fault_after(-1);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& leaf) const { return (dir_ / leaf).string(); }
  fs::path dir_;
};

TEST_F(StreamTest, WriteSeekReadUpdate) {
  platform::Stream s(16);  // a small buffer forces refills and flushes
  ASSERT_TRUE(s.open(path("a.bin").c_str(), "w+b"));
  std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  EXPECT_EQ(s.write(text.data(), text.size()), text.size());
  EXPECT_EQ(s.tell(), 36);
  // Moving from writing to reading: the 36 bytes must be readable without an explicit flush.
  ASSERT_EQ(s.seek(10, SEEK_SET), 0);
  EXPECT_EQ(s.getc(), 'a');
  // Reading 'a' left the position at 11; one step back makes putc replace that same byte at offset
  // 10.
  ASSERT_EQ(s.seek(-1, SEEK_CUR), 0);
  EXPECT_EQ(s.putc('A'), 'A');
  ASSERT_EQ(s.seek(-2, SEEK_END), 0);
  EXPECT_EQ(s.getc(), 'y');
  EXPECT_EQ(s.getc(), 'z');
  EXPECT_EQ(s.getc(), platform::Stream::kEof);
  EXPECT_TRUE(s.eof());
  // A successful seek also clears the end-of-file state.
  EXPECT_EQ(s.seek(0, SEEK_SET), 0);
  EXPECT_FALSE(s.eof());
  EXPECT_TRUE(s.close());
  EXPECT_EQ(testsupport::read_file(path("a.bin")), "0123456789Abcdefghijklmnopqrstuvwxyz");
}

TEST_F(StreamTest, DeepPushBackAndTell) {
  testsupport::write_file(path("p.txt"), "abcdef");
  platform::Stream s;
  ASSERT_TRUE(s.open(path("p.txt").c_str(), "r"));
  for (int i = 0; i < 4; ++i) s.getc();
  // Give back several bytes, even ones that were never read from the file.
  EXPECT_EQ(s.ungetc('d'), 'd');
  EXPECT_EQ(s.ungetc('c'), 'c');
  EXPECT_EQ(s.ungetc('X'), 'X');
  // Four bytes read less three given back is 1: tell counts the bytes pushed back, whatever their
  // values.
  EXPECT_EQ(s.tell(), 1);
  EXPECT_EQ(s.getc(), 'X');
  EXPECT_EQ(s.getc(), 'c');
  EXPECT_EQ(s.getc(), 'd');
  EXPECT_EQ(s.getc(), 'e');
  // With nothing left pushed back, exactly kPushBack bytes fit; the next one is refused with kEof.
  for (std::size_t i = 0; i < platform::Stream::kPushBack; ++i) EXPECT_NE(s.ungetc('z'), platform::Stream::kEof);
  EXPECT_EQ(s.ungetc('z'), platform::Stream::kEof);
}

TEST_F(StreamTest, AppendModeWritesAtTheEnd) {
  testsupport::write_file(path("r.txt"), "head\n");
  platform::Stream s;
  ASSERT_TRUE(s.open(path("r.txt").c_str(), "a"));
  EXPECT_TRUE(s.puts("one\n"));
  // Append mode ignores this position when writing, so "two" lands after "one" and not over
  // "head".
  s.seek(0, SEEK_SET);
  EXPECT_TRUE(s.puts("two\n"));
  ASSERT_TRUE(s.close());
  EXPECT_EQ(testsupport::read_file(path("r.txt")), "head\none\ntwo\n");
}

// Everything left in the read end of a pipe or FIFO whose writers are gone.
std::string drain(int fd) {
  // Takes over fd and closes it, so the caller must not use it again. A read error ends the loop
  // just as the end of the data does.
  std::string got;
  char buf[256];
  ssize_t r;
  while ((r = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(r));
  ::close(fd);
  return got;
}

TEST_F(StreamTest, AppendsToPipesAndFifos) {
  const std::string text(40000, 'x');  // more than the buffer: flushed on the way as well
  {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // One thread writes first and drains later, so the pipe must hold all 40,004 bytes; if it
    // filled up, the write would wait forever for a reader.
    ASSERT_EQ(::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20) > 0, true);
    platform::Stream s;
    ASSERT_TRUE(s.adopt(fds[1], "a", "pipe"));
    EXPECT_FALSE(s.regular_file());
    EXPECT_EQ(s.write(text.data(), text.size()), text.size());
    EXPECT_TRUE(s.puts("end\n"));
    // Closing the stream must close the adopted descriptor too: drain sees the end only when no
    // write end is left open.
    EXPECT_TRUE(s.close());
    EXPECT_EQ(drain(fds[0]), text + "end\n");
  }
  {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // Opening a FIFO for writing normally waits for a reader, so the read end comes first;
    // O_NONBLOCK lets it open with no writer there yet.
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 1 << 20) > 0, true);
    platform::Stream s;
    ASSERT_TRUE(s.open(path("fifo").c_str(), "a"));
    EXPECT_EQ(s.write(text.data(), text.size()), text.size());
    EXPECT_TRUE(s.close());
    ::fcntl(reader, F_SETFL, 0);
    EXPECT_EQ(drain(reader), text);
  }
}

TEST_F(StreamTest, ReadsAPipeInOrder) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  ::close(fds[1]);
  platform::Stream s;
  ASSERT_TRUE(s.adopt(fds[0], "r", "pipe"));
  EXPECT_EQ(s.getc(), 'a');
  EXPECT_EQ(s.getc(), 'b');
  EXPECT_EQ(s.getc(), 'c');
  // The write end was closed above, so this read meets the end of the pipe instead of waiting.
  EXPECT_EQ(s.getc(), platform::Stream::kEof);
  EXPECT_TRUE(s.eof());
  EXPECT_FALSE(s.error());
}

TEST_F(StreamTest, DecodedReadsConvertAcrossRefills) {
  // An é on the border of the decoder's 8192-byte reads, and more text than the stream's buffer.
  std::string utf8(8191, 'a');
  // The first byte of the é is at offset 8191, the last of one 8192-byte read, and its second byte
  // opens the next, so the decoder has to carry half a character over.
  utf8 += "\xC3\xA9";
  for (int i = 0; i < 500; ++i) utf8 += " caf\xC3\xA9";
  testsupport::write_file(path("u.txt"), utf8);
  std::string expected(8191, 'a');
  expected += "e";
  for (int i = 0; i < 500; ++i) expected += " cafe";

  // Declared before the stream, which is given its address, so that it is destroyed after it.
  platform::DocumentDecoder decoder;
  platform::Stream s(64);
  ASSERT_TRUE(s.open(path("u.txt").c_str(), "r"));
  s.set_decoder(&decoder);
  std::string got;
  for (int c; (c = s.getc()) != platform::Stream::kEof;) got += static_cast<char>(c);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(decoder.code(), platform::DocumentCode::utf8);
  EXPECT_TRUE(s.eof());
  // Positions count decoded bytes: going back decodes again from the start, going on decodes on.
  const std::int64_t at = 8191 + 1 + 100 * 5;
  // Each round reads to the end at 10692, so each seek also starts from the end-of-file state.
  for (std::int64_t target : {at, std::int64_t{8190}, at + 7, std::int64_t{0}}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(s.seek(target, SEEK_SET), 0);
    EXPECT_EQ(s.tell(), target);
    std::string rest;
    for (int c; (c = s.getc()) != platform::Stream::kEof;) rest += static_cast<char>(c);
    EXPECT_EQ(rest, expected.substr(static_cast<std::size_t>(target)));
  }
}

TEST_F(StreamTest, ReadErrorIsAnErrorNotTheEnd) {
  // Reading /proc/self/mem at offset 0 fails with EIO: a real read error without special set-up.
  platform::Stream s;
  ASSERT_TRUE(s.open("/proc/self/mem", "r"));
  // getc returns kEof for a failure as well as for the end; only error() and eof() tell them
  // apart.
  EXPECT_EQ(s.getc(), platform::Stream::kEof);
  EXPECT_TRUE(s.error());
  EXPECT_FALSE(s.eof());
}

TEST_F(StreamTest, ReadOnlyAndMissingFiles) {
  platform::Stream s;
  EXPECT_FALSE(s.open(path("missing.txt").c_str(), "r"));
  EXPECT_FALSE(s.open(dir_.string().c_str(), "r"));  // a directory is no file
  testsupport::write_file(path("ro.txt"), "x");
  ASSERT_TRUE(s.open(path("ro.txt").c_str(), "r"));
  EXPECT_EQ(s.putc('y'), platform::Stream::kEof);
  EXPECT_TRUE(s.error());
}

TEST_F(StreamTest, NamesResolveIgnoringCase) {
  fs::create_directories(dir_ / "Dict");
  testsupport::write_file(path("Dict/eng.grm"), "g");
  testsupport::write_file(path("leximo.cfg"), "c");
  EXPECT_EQ(platform::resolve_name(path("LEXIMO.CFG")), path("leximo.cfg"));
  EXPECT_EQ(platform::resolve_name(path("dict/ENG.GRM")), path("Dict/eng.grm"));
  EXPECT_EQ(platform::resolve_name(path("dict/none.grm")), path("dict/none.grm"));
  // Only the last component missing: the components before it stay exactly as written.
  EXPECT_EQ(platform::resolve_name(path("Dict//../Dict/ENG.GRM")), path("Dict//../Dict/eng.grm"));
  EXPECT_EQ(platform::resolve_name(path("Dict/../DICT")), path("Dict/../Dict"));
  EXPECT_EQ(platform::resolve_name(path("leximo.cfg/X")), path("leximo.cfg/X"));  // a file is no directory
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
  // A full count means the bytes were taken into the buffer, not that they reached the file; the
  // loss shows only at flush and close.
  EXPECT_EQ(n, 8u);
  EXPECT_FALSE(s.flush());
  EXPECT_TRUE(s.error());
  EXPECT_FALSE(s.close());
  platform::set_write_fault_after(-1);
  EXPECT_EQ(testsupport::read_file(path("f.bin")), "abcdefgh");
}

TEST_F(StreamTest, SeekWithinBufferKeepsWrittenData) {
  platform::Stream s(64);
  ASSERT_TRUE(s.open(path("b.bin").c_str(), "w+"));
  s.puts("LXM51-header");
  s.seek(0, SEEK_SET);
  // Six bytes replace "LXM51-" while all twelve are still in the 64-byte buffer; "header" must
  // survive and the size stay 12.
  s.puts("..... ");
  s.seek(0, SEEK_SET);
  std::string got;
  for (int c; (c = s.getc()) != platform::Stream::kEof;) got += static_cast<char>(c);
  EXPECT_EQ(got, "..... header");
  EXPECT_EQ(s.size(), 12);
}

TEST_F(StreamTest, ModificationTimesCompareWithFullResolution) {
  testsupport::write_file(path("t1"), "a");
  timespec a{}, b{};
  ASSERT_TRUE(platform::file_mtime(path("t1"), a));
  b = a;
  // One nanosecond apart: a comparison by whole seconds would call the two times equal.
  b.tv_nsec += 1;
  EXPECT_EQ(platform::compare_time(a, b), -1);
  EXPECT_EQ(platform::compare_time(b, a), 1);
  EXPECT_EQ(platform::compare_time(a, a), 0);
  EXPECT_GT(platform::free_space(dir_.string()), 0);
  // Removal ignores case as opening does: "T1" deletes "t1".
  EXPECT_TRUE(platform::remove_file(path("T1")));
  EXPECT_FALSE(platform::file_exists(path("t1")));
}

}  // namespace
