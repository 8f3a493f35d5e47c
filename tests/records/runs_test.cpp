// The line and field readers move runs of plain characters straight from the stream's buffer.
// Whatever the bytes, the buffer size, the limits and the format version, they must deliver
// exactly what they deliver with the runs switched off, reading one character at a time, and
// leave the stream at the same place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/charclass.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "dictionary/records.h"
#include "dictionary/setting_lookup.h"

namespace {

namespace fs = std::filesystem;
using dictionary::kEndOfFile;

// Reads with the readers' runs on or off for as long as it lives; on again afterwards.
class Runs {
 public:
  explicit Runs(bool on) { dictionary::set_reader_runs(on); }
  ~Runs() { dictionary::set_reader_runs(true); }
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;
};

// The readers taking one character at a time: the reference.
const char* slow_getrecline(base::TextBuf& buf, std::size_t size, platform::Stream& s, int record_mode) {
  const Runs off(false);
  return dictionary::getrecline(buf, size, s, record_mode);
}
unsigned char slow_getfield(platform::Stream& s, base::TextBuf& field, const char* delimiters) {
  const Runs off(false);
  return dictionary::getfield(s, field, delimiters);
}
bool slow_skip_line(platform::Stream& s) {
  const Runs off(false);
  return dictionary::skip_line(s);
}

// Texts made of the characters and bytes that matter to the readers, in runs long enough to reach
// the limits: controls, escapes, separators, converted and unconverted double-byte characters,
// lead bytes without a trail byte.
std::string random_text(std::uint32_t& seed, std::size_t length) {
  static constexpr const char* kPieces[] = {
      "a",        "Z",        "7",        " ",        " ",        "\t",       "\n",       "\n",       "\r",
      "\r\n",     ";",        "+",        "_",        "\\",       "\\n",      "n",        "=",        "\x0c",
      "\x0b",     "\x1a",     "\xa0",     "\xb0",     "\xb1",     "\xff",     "\x7f",     "\x80",     "\x81\x40",
      "\x81\x41", "\x81\x42", "\x81\x45", "\x81\x75", "\x81\x76", "\x82\x60", "\x82\xa0", "\x83\x41", "\x96\xf3",
      "\x8c\xea", "\xe0\x5c", "\x88",     "\x88\x0a", "\x93\x0d", "\xfc\xfc"};
  std::string out;
  while (out.size() < length) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t r = seed >> 8;
    if (r % 4 == 0) {
      out.append(1 + r / 4 % (r % 8 == 0 ? 300 : 40), static_cast<char>('a' + r % 26));  // a plain run
    } else {
      out += kPieces[r / 4 % (sizeof kPieces / sizeof kPieces[0])];
    }
  }
  return out;
}

class ReaderRuns : public ::testing::TestWithParam<std::uint16_t> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_runs_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    saved_version_ = dictionary::current_dictionary().version;
    set_version(GetParam());
  }
  void TearDown() override {
    set_version(saved_version_);
    fs::remove_all(dir_);
  }
  static void set_version(std::uint16_t v) {
    dictionary::set_format_for_tests(dictionary::current_dictionary_number(), v,
                                     dictionary::current_dictionary().multi);
  }
  std::string file(const std::string& bytes) {
    const std::string p = (dir_ / std::to_string(++files_)).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  fs::path dir_;
  int files_ = 0;
  std::uint16_t saved_version_ = 0;
};

TEST_P(ReaderRuns, LinesAndRecordsMatchCharacterByCharacterReading) {
  constexpr std::size_t kSizes[] = {0, 1, 2, 3, 4, 7, 64, 256, 4000};
  std::uint32_t seed = 7;
  for (int round = 0; round < 60; ++round) {
    const std::string path = file(random_text(seed, 50 + seed % 3000));
    for (std::size_t buffer : {16, 1024, 65536}) {  // mapped, and small files read through the buffer
      platform::Stream got(buffer), want(buffer);
      ASSERT_TRUE(got.open(path.c_str(), "r+"));
      ASSERT_TRUE(want.open(path.c_str(), "r"));
      base::Text4000 a, b;
      for (int call = 0; call < 5000; ++call) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t size = kSizes[(seed >> 9) % (sizeof kSizes / sizeof kSizes[0])];
        const int mode = (seed >> 20) % 2;
        // Now and then the buffer already holds text: the readers append.
        if ((seed >> 24) % 3 != 0) {
          a.clear();
          b.clear();
        }
        dictionary::getrecline(a, size, got, mode);
        slow_getrecline(b, size, want, mode);
        ASSERT_EQ(a.view(), b.view()) << "round " << round << " call " << call << " size " << size;
        ASSERT_EQ(got.tell(), want.tell()) << "round " << round << " call " << call;
        if (size > 1 && a.empty() && want.eof()) break;
      }
    }
  }
}

// Fields, and now and then the rest of a line skipped, as the rule and setting readers do.
TEST_P(ReaderRuns, FieldsAndSkippedLinesMatchCharacterByCharacterReading) {
  constexpr const char* kDelimiters[] = {" \t+", " \t", " \t;", " ;\r\t", " ", "", nullptr};
  std::uint32_t seed = 11;
  for (int round = 0; round < 60; ++round) {
    const std::string path = file(random_text(seed, 50 + seed % 3000));
    platform::Stream got(16), want(16);
    ASSERT_TRUE(got.open(path.c_str(), "r"));
    ASSERT_TRUE(want.open(path.c_str(), "r"));
    base::Text256 a, b;
    base::Text<8> small_a, small_b;  // a field buffer smaller than a field
    for (int call = 0; call < 5000; ++call) {
      seed = seed * 1103515245u + 12345u;
      const char* delimiters = kDelimiters[(seed >> 9) % (sizeof kDelimiters / sizeof kDelimiters[0])];
      if ((seed >> 26) % 4 == 0) {
        const bool more = dictionary::skip_line(got);
        ASSERT_EQ(more, slow_skip_line(want)) << "round " << round << " call " << call;
        ASSERT_EQ(got.tell(), want.tell()) << "round " << round << " call " << call;
        if (!more) break;
        continue;
      }
      const bool small = (seed >> 20) % 4 == 0;
      base::TextBuf& fa = small ? static_cast<base::TextBuf&>(small_a) : a;
      base::TextBuf& fb = small ? static_cast<base::TextBuf&>(small_b) : b;
      const unsigned char ca = dictionary::getfield(got, fa, delimiters);
      const unsigned char cb = slow_getfield(want, fb, delimiters);
      ASSERT_EQ(fa.view(), fb.view()) << "round " << round << " call " << call;
      ASSERT_EQ(ca, cb) << "round " << round << " call " << call;
      ASSERT_EQ(got.tell(), want.tell()) << "round " << round << " call " << call;
      // The readers leave a line feed or ";" unread; step over it as a caller would.
      if (ca == '\n' || ca == ';') {
        got.getc();
        want.getc();
      }
      if (ca == kEndOfFile) break;
    }
  }
}

// The setting lookup passes over the lines that cannot be settings in the buffer: it finds what it
// finds reading every line as a field.
// A line's head taken from the buffer begins with the line the readers read there: its first word,
// whether it starts a record, and where the next line starts are the same.
TEST_P(ReaderRuns, LineHeadsAgreeWithTheLinesRead) {
  // Lines whose end only the character reader tells, after a head that reads as itself, then random
  // texts.
  const std::string lines = std::string("first n line\n") + "word n escaped\\nline\n" + "word n page\x0c" + "break\n" +
                            "word n tab\x0b" + "break\n" + "word n cr\rinside\n" + "word n crlf\r\n" +
                            "word n \x95\x5c trail backslash\n" + "word n \x82\xa0\x88\x0a\n" + "_deleted x\n" + "\n" +
                            "word n " + std::string(247, 'x') + "\n" + "word n " + std::string(248, 'x') + "\n" +
                            "word n " + std::string(249, 'x') + "\n" + "last n no line feed";
  std::uint32_t seed = 13;
  int heads = 0;
  for (int round = 0; round < 61; ++round) {
    const std::string path = file(round == 0 ? lines : random_text(seed, 50 + seed % 3000));
    for (std::size_t buffer : {16, 1024, 65536}) {
      platform::Stream got(buffer), want(buffer);
      ASSERT_TRUE(got.open(path.c_str(), "r+"));  // mapped when it can be
      ASSERT_TRUE(want.open(path.c_str(), "r"));
      base::Text256 a, b;
      for (int line = 0; line < 5000; ++line) {
        if (dictionary::getlinehead(a, got))
          ++heads;
        else
          dictionary::getrecline(a, a.capacity(), got, dictionary::kLineMode);
        b.clear();
        slow_getrecline(b, b.capacity(), want, dictionary::kLineMode);
        base::Text257 wa, wb;
        const char* ca = a.c_str();
        const char* cb = b.c_str();
        base::getword(wa, ca);
        base::getword(wb, cb);
        ASSERT_EQ(wa.view(), wb.view()) << "round " << round << " line " << line;
        ASSERT_EQ(base::charclass(a.c_str()), base::charclass(b.c_str())) << "round " << round << " line " << line;
        ASSERT_EQ(a.empty() ? '\0' : a[0], b.empty() ? '\0' : b[0]) << "round " << round << " line " << line;
        ASSERT_EQ(got.tell(), want.tell()) << "round " << round << " line " << line;
        if (b.empty() && want.eof()) break;
      }
    }
  }
  EXPECT_GT(heads, 100);  // the heads were taken, not only the lines read
}

TEST_P(ReaderRuns, SettingsFoundMatchCharacterByCharacterReading) {
  static constexpr const char* kLines[] = {
      "KEY=value\n",  "A=1 2\n", "B＝full\n",    " C=blank\n",   "; D=comment\n",    "E；=x\n", "F\\n=escaped\n",
      "G\x0c=page\n", "H=\n",    "KEY=second\n", "I\x81=lead\n", "J\x81\x81=pair\n", "_K=x\n",  "\x82\xa0=kana\n"};
  static constexpr const char* kKeys[] = {"KEY", "A", "B", "C", "D",  "E",  "F", "n", "G",
                                          "H",   "I", "J", "K", "_K", "ZZ", "*", "?"};
  std::uint32_t seed = 5;
  for (int round = 0; round < 200; ++round) {
    std::string text;
    while (text.size() < 50 + seed % 2000) {
      seed = seed * 1103515245u + 12345u;
      text += (seed >> 8) % 3 == 0 ? std::string(kLines[(seed >> 12) % (sizeof kLines / sizeof kLines[0])])
                                   : random_text(seed, 1 + (seed >> 16) % 80);
    }
    ASSERT_TRUE(dictionary::open_config_file(file(text).c_str()));
    for (const char* key : kKeys) {
      const char* fast = dictionary::get_config_value(key);
      const std::string got = fast == nullptr ? "(none)" : fast;
      const Runs off(false);
      const char* slow = dictionary::get_config_value(key);
      EXPECT_EQ(got, slow == nullptr ? "(none)" : slow) << "round " << round << " key " << key;
    }
  }
  dictionary::close_config_file();
}

INSTANTIATE_TEST_SUITE_P(Versions, ReaderRuns, ::testing::Values(400, 500),
                         [](const ::testing::TestParamInfo<std::uint16_t>& i) {
                           return "Ver" + std::to_string(i.param);
                         });

}  // namespace
