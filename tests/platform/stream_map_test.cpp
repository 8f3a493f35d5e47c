// Streams over files larger than their buffer, which are read through a mapping of the file:
// reads and seeks anywhere, update mode seeing its own writes before and after a flush, writes
// scattered through the file, files that grow, are truncated or are shortened by another
// program while open, push-back, and the buffered view that the text readers scan.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/stream.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

class MappedStream : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_smap_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // 10,000 bytes: many times the 64-byte buffers of the streams below.
    for (int i = 0; i < 10000; ++i) content_.push_back(static_cast<char>('a' + (i * 7 + i / 26) % 26));
    testsupport::write_file(path(), content_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path() const { return (dir_ / "big.dat").string(); }
  static std::string read_n(platform::Stream& s, std::size_t n) {
    std::string out(n, '\0');
    out.resize(s.read(out.data(), n));
    return out;
  }

  fs::path dir_;
  std::string content_;
};

TEST_F(MappedStream, SeeksAnywhereReadTheFile) {
  for (const char* mode : {"r", "r+"}) {
    SCOPED_TRACE(mode);
    platform::Stream s(64);
    ASSERT_TRUE(s.open(path().c_str(), mode));
    for (std::int64_t at : {9000, 17, 4096, 9999, 0, 5000, 63, 64, 65}) {
      ASSERT_EQ(s.seek(at, SEEK_SET), 0);
      EXPECT_EQ(s.tell(), at);
      std::size_t n = std::min<std::size_t>(100, content_.size() - static_cast<std::size_t>(at));
      EXPECT_EQ(read_n(s, n), content_.substr(static_cast<std::size_t>(at), n)) << at;
      EXPECT_EQ(s.tell(), at + static_cast<std::int64_t>(n));
    }
    ASSERT_EQ(s.seek(-3, SEEK_END), 0);
    EXPECT_EQ(read_n(s, 10), content_.substr(9997));
    EXPECT_EQ(s.getc(), platform::Stream::kEof);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.size(), 10000);
  }
}

TEST_F(MappedStream, BufferedViewAndPushBack) {
  platform::Stream s(64);
  ASSERT_TRUE(s.open(path().c_str(), "r"));
  EXPECT_EQ(s.getc(), static_cast<unsigned char>(content_[0]));
  // Once read, the rest of the file is there without further reads.
  std::string_view v = s.buffered();
  EXPECT_EQ(v, std::string_view(content_).substr(1));
  s.skip(99);
  EXPECT_EQ(s.tell(), 100);
  EXPECT_EQ(s.getc(), static_cast<unsigned char>(content_[100]));
  // While a byte is pushed back there is no view; skipping then does nothing.
  EXPECT_EQ(s.ungetc('#'), '#');
  EXPECT_TRUE(s.buffered().empty());
  s.skip(5);
  EXPECT_EQ(s.tell(), 100);
  EXPECT_EQ(read_n(s, 4), content_.substr(101, 3).insert(0, 1, '#'));
  s.skip(1u << 20);  // at most what is there
  EXPECT_TRUE(s.buffered().empty());
  EXPECT_EQ(s.getc(), platform::Stream::kEof);
}

TEST_F(MappedStream, UpdateModeSeesItsOwnWrites) {
  platform::Stream s(64);
  ASSERT_TRUE(s.open(path().c_str(), "r+"));
  ASSERT_EQ(s.seek(5000, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 4), content_.substr(5000, 4));
  // Overwrite inside the file, as deleting a record or a slot does, and read it back unflushed.
  ASSERT_EQ(s.seek(5000, SEEK_SET), 0);
  EXPECT_EQ(s.putc('_'), '_');
  ASSERT_EQ(s.seek(5000, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 4), content_.substr(5001, 3).insert(0, 1, '_'));
  // Far away and back: the write has gone to the file and the mapping shows it.
  ASSERT_EQ(s.seek(10, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 2), content_.substr(10, 2));
  ASSERT_EQ(s.seek(4998, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 4), content_.substr(4998, 2) + "_" + content_.substr(5001, 1));
  // A write that spans more than the buffer.
  std::string block(300, 'Z');
  ASSERT_EQ(s.seek(100, SEEK_SET), 0);
  EXPECT_EQ(s.write(block.data(), block.size()), block.size());
  EXPECT_EQ(s.tell(), 400);
  EXPECT_EQ(read_n(s, 3), content_.substr(400, 3));
  ASSERT_EQ(s.seek(98, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 4), content_.substr(98, 2) + "ZZ");
  EXPECT_TRUE(s.close());
  std::string want = content_;
  want[5000] = '_';
  want.replace(100, 300, block);
  EXPECT_EQ(testsupport::read_file(path()), want);
}

TEST_F(MappedStream, AppendedRecordsAreReadPastTheOldEnd) {
  platform::Stream s(64);
  ASSERT_TRUE(s.open(path().c_str(), "r+"));
  ASSERT_EQ(s.seek(9990, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 10), content_.substr(9990));
  // Grown through this stream: the new end is read while still in the buffer and after a flush.
  ASSERT_EQ(s.seek(0, SEEK_END), 0);
  EXPECT_TRUE(s.puts("new record\n"));
  ASSERT_EQ(s.seek(10000, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 11), "new record\n");
  ASSERT_TRUE(s.flush());
  ASSERT_EQ(s.seek(0, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 5), content_.substr(0, 5));
  ASSERT_EQ(s.seek(9995, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 100), content_.substr(9995) + "new record\n");
  // Grown by another stream of the program: seen past the old end as well.
  {
    platform::Stream other;
    ASSERT_TRUE(other.open(path().c_str(), "a"));
    EXPECT_TRUE(other.puts("more\n"));
  }
  ASSERT_EQ(s.seek(10011, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 100), "more\n");
  EXPECT_EQ(s.size(), 10016);
}

TEST_F(MappedStream, TruncationByAnotherStreamIsSafe) {
  platform::Stream s(64);
  ASSERT_TRUE(s.open(path().c_str(), "r"));
  ASSERT_EQ(s.seek(8000, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 4), content_.substr(8000, 4));
  {
    platform::Stream w;
    ASSERT_TRUE(w.open(path().c_str(), "w"));
    EXPECT_TRUE(w.puts("short"));
  }
  // The old stream reads what the file now holds, never the vanished pages.
  ASSERT_EQ(s.seek(8000, SEEK_SET), 0);
  EXPECT_EQ(s.getc(), platform::Stream::kEof);
  ASSERT_EQ(s.seek(1, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 10), "hort");
}

TEST_F(MappedStream, ScatteredWritesKeepTheBytesBetweenThem) {
  // Slots written in ascending order with gaps, as an index build writes them, on a new file and
  // on a mapped one; the bytes between the slots stay what they were.
  for (const char* mode : {"w+", "r+"}) {
    SCOPED_TRACE(mode);
    const std::string file = mode[0] == 'w' ? (dir_ / "new.dat").string() : path();
    platform::Stream s(64);
    ASSERT_TRUE(s.open(file.c_str(), mode));
    std::string want = mode[0] == 'w' ? std::string(3000, '.') : content_;
    if (mode[0] == 'w') {
      EXPECT_EQ(s.write(want.data(), want.size()), want.size());
      ASSERT_TRUE(s.flush());
    }
    std::uint32_t seed = 5;
    for (std::size_t at = 16; at + 8 <= 3000;) {
      std::string slot = std::to_string(at);
      slot.insert(0, 1, '<');
      slot.append(8, '>');
      ASSERT_EQ(s.seek(static_cast<std::int64_t>(at), SEEK_SET), 0);
      EXPECT_EQ(s.write(slot.data(), 8), 8u);
      want.replace(at, 8, slot.substr(0, 8));
      seed = seed * 1103515245u + 12345u;
      at += 8 + (seed >> 16) % 90;  // now inside the buffer, now past it
    }
    // Read back before anything was flushed explicitly, then from the file.
    ASSERT_EQ(s.seek(0, SEEK_SET), 0);
    EXPECT_EQ(read_n(s, 3000), want.substr(0, 3000));
    EXPECT_TRUE(s.close());
    EXPECT_EQ(testsupport::read_file(file), want);
  }
}

TEST_F(MappedStream, FileShortenedByAnotherProgramReadsAsZerosNotAFault) {
  platform::Stream s(64);
  ASSERT_TRUE(s.open(path().c_str(), "r"));
  ASSERT_EQ(s.seek(100, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 4), content_.substr(100, 4));
  // Shortened behind the program's back, as an editor that rewrites in place would.
  ASSERT_EQ(::truncate(path().c_str(), 50), 0);
  // The rest of the old mapping reads as NUL bytes...
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(s.getc(), 0) << i;
  // ...and after a seek the stream reads the file as it now is.
  ASSERT_EQ(s.seek(48, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 10), content_.substr(48, 2));
  EXPECT_TRUE(s.eof());
  EXPECT_EQ(s.size(), 50);
  // Mapped again once it has grown.
  testsupport::write_file(path(), content_);
  ASSERT_EQ(s.seek(9000, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 8), content_.substr(9000, 8));
}

TEST_F(MappedStream, SmallFilesAndEmptyFiles) {
  testsupport::write_file((dir_ / "small.txt").string(), "abc");
  testsupport::write_file((dir_ / "empty.txt").string(), "");
  platform::Stream s(64);
  ASSERT_TRUE(s.open((dir_ / "small.txt").string().c_str(), "r+"));
  EXPECT_EQ(read_n(s, 10), "abc");
  EXPECT_TRUE(s.eof());
  ASSERT_TRUE(s.open((dir_ / "empty.txt").string().c_str(), "r+"));
  EXPECT_EQ(s.getc(), platform::Stream::kEof);
  // An empty file that grows past the buffer is read in full.
  std::string text(200, 'q');
  ASSERT_EQ(s.seek(0, SEEK_SET), 0);
  EXPECT_EQ(s.write(text.data(), text.size()), text.size());
  ASSERT_TRUE(s.flush());
  ASSERT_EQ(s.seek(0, SEEK_SET), 0);
  EXPECT_EQ(read_n(s, 500), text);
}

}  // namespace
