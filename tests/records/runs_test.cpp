// The line and field readers move runs of plain characters straight from the stream's buffer.
// Whatever the bytes, the buffer size, the limits and the format version, they must deliver
// exactly what the readers did when they read one character at a time, and leave the stream at
// the same place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dictionary/chain.h"
#include "dictionary/records.h"
#include "engine/charclass.h"
#include "engine/sjis.h"

namespace {

namespace fs = std::filesystem;
using dictionary::kEndOfFile;

// The readers reading one character at a time: the oracle.
namespace oracle {

constexpr int kCr = '\r';
constexpr unsigned char kLf = '\n';

// What one getchr took from the stream, so that the character can be given back exactly: the raw
// bytes consumed (CRs aside) and whether a form feed left its second line feed pushed back.
struct RawChar {
  unsigned char bytes[2];
  int count = 0;
  bool pushed_lf = false;
};

int next_byte(platform::Stream& s) {
  int c;
  do c = s.getc();
  while (c == kCr);
  return c;
}

unsigned char store(engine::TextBuf& out, unsigned char a) {
  out.push_back(static_cast<char>(a));
  return a;
}

void store2(engine::TextBuf& out, unsigned char a, unsigned char b) {
  const char pair[2] = {static_cast<char>(a), static_cast<char>(b)};
  out.append(std::string_view(pair, 2));
}

// A double-byte code: the normalisation table.
unsigned char double_byte(engine::TextBuf& out, unsigned char lead, unsigned char trail) {
  const unsigned code = (static_cast<unsigned>(lead) << 8) | trail;
  switch (code) {
    case 0x8140:
      store2(out, ' ', ' ');
      return ' ';
    case 0x8141:
      store2(out, 0xA4, ' ');
      return 0xA4;
    case 0x8142:
      store2(out, 0xA1, ' ');
      return 0xA1;
    case 0x8145:
      return store(out, 0xA5);
    case 0x8175:
      store2(out, ' ', 0xA2);
      return 0xA2;
    case 0x8176:
      store2(out, 0xA3, ' ');
      return 0xA3;
    default:
      break;
  }
  if (!engine::is_hiragana(code) && !engine::is_katakana(code)) {
    const char ascii = engine::fullwidth_to_ascii(code);
    if (ascii != 0) return store(out, static_cast<unsigned char>(ascii));
  }
  store2(out, lead, trail);
  return lead;
}

unsigned char readchr(platform::Stream& s, engine::TextBuf& out, RawChar& raw) {
  raw = RawChar{};
  const int c = next_byte(s);
  if (c == platform::Stream::kEof) return store(out, dictionary::kEndOfFile);
  const unsigned char b = static_cast<unsigned char>(c);
  raw.bytes[raw.count++] = b;

  if (b == '\\') {
    const int n = next_byte(s);
    if (n == 'n') {
      raw.bytes[raw.count++] = 'n';
      return store(out, kLf);
    }
    if (n != platform::Stream::kEof) s.ungetc(n);
    return store(out, '\\');
  }
  if (b == 0x0C || b == 0x0B) {
    // A page break reads as an empty line: a second line feed waits to be read.
    s.ungetc(kLf);
    raw.pushed_lf = true;
    return store(out, kLf);
  }
  if (b == kLf || b == '\t') return store(out, b);
  // 0xFF would read as the end of the file, so a stray 0xFF byte reads as a blank too.
  if (b < 0x20 || b == 0xA0 || b == 0xFF) return store(out, ' ');
  if (b == 0xB0) return store(out, '-');
  if (engine::is_lead(b)) {
    const int t = s.getc();
    if (t != platform::Stream::kEof && engine::is_trail(static_cast<unsigned char>(t))) {
      raw.bytes[raw.count++] = static_cast<unsigned char>(t);
      return double_byte(out, b, static_cast<unsigned char>(t));
    }
    // A lead byte without its trail byte: one "?" so that no broken pair is ever stored.
    if (t != platform::Stream::kEof) s.ungetc(t);
    return store(out, '?');
  }
  return store(out, b);
}

// Gives a character read by readchr back to the stream, so that the next read sees it again and
// the stream position stays that of the file.
void unread(platform::Stream& s, const RawChar& raw) {
  if (raw.pushed_lf) s.getc();  // the pending second line feed of a page break
  for (int i = raw.count - 1; i >= 0; --i) s.ungetc(raw.bytes[i]);
}

int current_version() { return dictionary::current_dictionary().version; }

bool is_delimiter(unsigned char c, const char* delimiters) {
  return c != 0 && delimiters != nullptr && std::strchr(delimiters, static_cast<char>(c)) != nullptr;
}

unsigned char getfield(platform::Stream& s, engine::TextBuf& field, const char* delimiters) {
  field.clear();
  const bool v500 = current_version() >= 500;
  std::size_t limit = dictionary::kFieldLimit + 1;
  if (field.capacity() < limit + 2) limit = field.capacity() > 3 ? field.capacity() - 2 : 1;

  unsigned char c = 0;
  RawChar raw;
  std::size_t before = 0;
  bool ended = false;
  while (field.size() < limit) {
    before = field.size();
    c = readchr(s, field, raw);
    if (v500 && field.size() == 1 && (field[0] == ' ' || field[0] == '\t')) {
      field.clear();
      continue;
    }
    if (c == dictionary::kEndOfFile || c == kLf || c == ';' || is_delimiter(c, delimiters)) {
      if (c == kLf || c == ';') unread(s, raw);
      ended = true;
      break;
    }
  }
  // The terminator goes; when the field filled, the whole character read at the limit goes.
  std::size_t keep = ended ? (field.size() > 0 ? field.size() - 1 : 0) : before;
  if (keep > limit - 1) keep = limit - 1;
  field.truncate(keep);
  if (v500 && !field.empty() && field[0] == '_') field.clear();
  return c;
}

const char* getrecline(engine::TextBuf& buf, std::size_t size, platform::Stream& s, int record_mode) {
  const std::size_t start = buf.size();
  std::size_t room = buf.capacity() - 1 - start;
  if (size == 0)
    room = 0;
  else if (size - 1 < room)
    room = size - 1;

  engine::Text<4> ch;
  RawChar raw;
  while (buf.size() - start < room) {
    ch.clear();
    const unsigned char c = readchr(s, ch, raw);
    if (c == dictionary::kEndOfFile) break;
    if (c == kLf) {
      if (record_mode != dictionary::kRecordMode) break;
      engine::Text<4> next;
      RawChar next_raw;
      const unsigned char n = readchr(s, next, next_raw);
      if (n == dictionary::kEndOfFile || n == kLf || n == '_' ||
          engine::charclass(next.c_str()) == engine::kClassLetter) {
        unread(s, next_raw);
        break;
      }
      // A continuation line: joined to the record with the line feed between the lines.
      buf.push_back('\n');
      if (buf.size() - start + next.size() > room) {
        unread(s, next_raw);
        break;
      }
      buf.append(next.view());
      continue;
    }
    if (buf.size() - start + ch.size() > room) {
      unread(s, raw);  // left whole for the next call
      break;
    }
    buf.append(ch.view());
  }
  return buf.c_str() + buf.size();
}

}  // namespace oracle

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
    dictionary::current_dictionary().version = GetParam();
  }
  void TearDown() override {
    dictionary::current_dictionary().version = saved_version_;
    fs::remove_all(dir_);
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
      engine::Text4000 a, b;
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
        oracle::getrecline(b, size, want, mode);
        ASSERT_EQ(a.view(), b.view()) << "round " << round << " call " << call << " size " << size;
        ASSERT_EQ(got.tell(), want.tell()) << "round " << round << " call " << call;
        if (size > 1 && a.empty() && want.eof()) break;
      }
    }
  }
}

TEST_P(ReaderRuns, FieldsMatchCharacterByCharacterReading) {
  constexpr const char* kDelimiters[] = {" \t+", " \t", " \t;", " ;\r\t", " ", "", nullptr};
  std::uint32_t seed = 11;
  for (int round = 0; round < 60; ++round) {
    const std::string path = file(random_text(seed, 50 + seed % 3000));
    platform::Stream got(16), want(16);
    ASSERT_TRUE(got.open(path.c_str(), "r"));
    ASSERT_TRUE(want.open(path.c_str(), "r"));
    engine::Text256 a, b;
    engine::Text<8> small_a, small_b;  // a field buffer smaller than a field
    for (int call = 0; call < 5000; ++call) {
      seed = seed * 1103515245u + 12345u;
      const char* delimiters = kDelimiters[(seed >> 9) % (sizeof kDelimiters / sizeof kDelimiters[0])];
      const bool small = (seed >> 20) % 4 == 0;
      engine::TextBuf& fa = small ? static_cast<engine::TextBuf&>(small_a) : a;
      engine::TextBuf& fb = small ? static_cast<engine::TextBuf&>(small_b) : b;
      const unsigned char ca = dictionary::getfield(got, fa, delimiters);
      const unsigned char cb = oracle::getfield(want, fb, delimiters);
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

INSTANTIATE_TEST_SUITE_P(Versions, ReaderRuns, ::testing::Values(400, 500),
                         [](const ::testing::TestParamInfo<std::uint16_t>& i) {
                           return "Ver" + std::to_string(i.param);
                         });

}  // namespace
