// Test fixture for the dictionary store, built on the shared chain fixture: exact message texts,
// plain screen output and helpers for index files. Shared by the index and chain tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/chain.h"
#include "dictionary/inx_format.h"
#include "output/console.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/stream.h"
#include "platform/terminal.h"
#include "tests/support/chain_fixture.h"
#include "tests/support/files.h"

namespace dictest {

namespace fs = std::filesystem;

// Sets the modification time of `p` to sec.nsec.
inline void set_mtime(const std::string& p, std::time_t sec, long nsec) {
  timespec t[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0) << p;
}

// Message output without its escape sequences and carriage returns.
inline std::string plain(const std::string& out) {
  std::string r;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c == 0x1B) {
      // ESC [ ... final letter, or ESC and one byte
      if (i + 1 < out.size() && out[i + 1] == '[') {
        i += 2;
        while (i < out.size() && !((out[i] >= 'A' && out[i] <= 'Z') || (out[i] >= 'a' && out[i] <= 'z'))) ++i;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '\r') continue;
    r.push_back(static_cast<char>(c));
  }
  return r;
}

// Little-endian 32-bit value at `at` of a byte string.
inline std::uint32_t le32(const std::string& s, std::size_t at) {
  return dictionary::get_le32(reinterpret_cast<const unsigned char*>(s.data() + at));
}
inline std::string le32_bytes(std::uint32_t v) {
  unsigned char b[4];
  dictionary::put_le32(b, v);
  return std::string(reinterpret_cast<char*>(b), 4);
}

// An index file image: header with `magic6`, N and count, then N slots.
inline std::string index_image(std::uint32_t slots, std::uint32_t count, const char* magic6 = "LXM51 ") {
  std::string s(magic6, 6);
  s += std::string(2, '\0');
  s += le32_bytes(slots) + le32_bytes(count);
  s += std::string(std::size_t{slots} * 8, '\0');
  return s;
}
// An index image `table` (header and slots) with the fingerprint of the text file `text` after it,
// as the program writes it.
inline std::string with_fingerprint(const std::string& table, const std::string& text) {
  platform::Stream t;
  platform::FileFingerprint f;
  if (!t.open(text.c_str(), "r") || !t.fingerprint(f)) return table;
  unsigned char b[dictionary::kInxFingerprintSize];
  dictionary::put_le64(b + dictionary::kInxFingerprintSizeOffset, static_cast<std::uint64_t>(f.size));
  dictionary::put_le64(b + dictionary::kInxFingerprintSecondsOffset, static_cast<std::uint64_t>(f.mtime_sec));
  dictionary::put_le32(b + dictionary::kInxFingerprintNanosecondsOffset, f.mtime_nsec);
  dictionary::put_le32(b + dictionary::kInxFingerprintHeadOffset, f.head_hash);
  return table + std::string(reinterpret_cast<const char*>(b), sizeof b);
}
// The header and slots of an index file, without the fingerprint after them.
inline std::string index_table(const std::string& image) {
  if (image.size() < dictionary::kInxHeaderSize) return image;
  const std::uint64_t table = dictionary::inx_file_size(le32(image, dictionary::kInxSlotCountOffset));
  return image.substr(0, table < image.size() ? table : image.size());
}
// Stores a slot at byte position `pos` of an index image.
inline void put_slot(std::string& image, std::uint32_t pos, std::uint32_t hash, std::uint32_t offset) {
  image.replace(pos, 4, le32_bytes(hash));
  image.replace(pos + 4, 4, le32_bytes(offset));
}

// Runs `body` in a child process with standard output and error sent to files; returns the exit
// status (or -1 when the child died another way) and the two outputs.
struct ChildResult {
  int status = -1;
  std::string out, err;
};
inline ChildResult run_child(const std::string& dir, const std::function<void()>& body) {
  std::string out_path = dir + "/child.out", err_path = dir + "/child.err";
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* o = std::freopen(out_path.c_str(), "w", stdout);
    std::FILE* e = std::freopen(err_path.c_str(), "w", stderr);
    if (!o || !e) std::_Exit(100);
    platform::terminal_capture(nullptr);
    body();
    platform::terminal_flush();
    std::_Exit(0);
  }
  ChildResult r;
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  r.out = testsupport::read_file(out_path);
  r.err = testsupport::read_file(err_path);
  return r;
}

// The store's tests: the run is quiet, and every message class is copied to the result file, so
// messages() gives the exact message texts; the screen output (errors only, when quiet) is captured
// as well.
class DictionaryTest : public testsupport::ChainTest {
 protected:
  DictionaryTest() : ChainTest("lxm_") {}

  void SetUp() override {
    ChainTest::SetUp();
    ::unsetenv("FASTDRIVE");
    base::set_option(&base::OptionSet::quiet, 1);
    output::reset_colour_codes();
    for (int cls = 0; cls < output::kClassCount; ++cls)
      output::set_colour_code(cls, static_cast<std::int16_t>(10000 + output::colour_code(cls) % 10000));
    open_result();
  }
  void TearDown() override {
    ChainTest::TearDown();
    output::reset_colour_codes();
    platform::set_write_fault_after(-1);
    ::unsetenv("FASTDRIVE");
  }

  // Captured output so far without escape sequences; clears the capture.
  std::string take_output() {
    std::string r = plain(screen_);
    screen_.clear();
    return r;
  }
  // The messages put since the last call, exactly as written.
  std::string messages() {
    std::string all = result_text();
    std::string r = all.substr(taken_ < all.size() ? taken_ : all.size());
    taken_ = all.size();
    return r;
  }
  // Writes name.dic (and name.syn when `syn` is not empty).
  void write_dictionary(const std::string& name, const std::string& text, const std::string& syn = "") {
    testsupport::write_file(path(name + ".dic"), text);
    if (!syn.empty()) testsupport::write_file(path(name + ".syn"), syn);
  }
  // Makes the index of `name` one for its text as it is now, so that it is taken as it is: newer
  // than the text, and, when it holds a whole table (with or without a fingerprint after it), the
  // text's fingerprint after the table. An index of any other length is left as it is.
  void make_index_current(const std::string& name) {
    set_mtime(path(name + ".dic"), 1000000000, 0);
    std::string image = testsupport::read_file(path(name + ".inx"));
    if (image.size() >= dictionary::kInxHeaderSize) {
      const std::uint64_t table = dictionary::inx_file_size(le32(image, dictionary::kInxSlotCountOffset));
      if (image.size() == table || image.size() == table + dictionary::kInxFingerprintSize) {
        testsupport::write_file(path(name + ".inx"), with_fingerprint(image.substr(0, table), path(name + ".dic")));
      }
    }
    set_mtime(path(name + ".inx"), 1000000000, 1);
  }

  std::size_t taken_ = 0;
};

}  // namespace dictest
