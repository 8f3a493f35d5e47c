#include "dictionary/records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/options.h"
#include "dictionary/chain.h"

namespace {

namespace fs = std::filesystem;
using dictionary::kEndOfFile;

// One temporary file per test, read through a stream; the current dictionary's format is set per
// test and put back afterwards.
class RecordsTest : public ::testing::Test {
 protected:
  // The format must be saved before the version is set to 0, or TearDown would put back the test's
  // own value. Only the version gets a fixed start here; a test that depends on the column
  // settings has to set them itself.
  void SetUp() override {
    // The process id and the test name keep directories apart, so test processes running side by
    // side do not delete each other's files.
    dir_ = fs::temp_directory_path() / ("lxm_records_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    saved_ = format();
    set_version(0);
  }
  void TearDown() override {
    // The stream is closed before its directory is removed, so its file is not deleted while still
    // open.
    stream_.close();
    restore(saved_);
    fs::remove_all(dir_);
  }

  struct Format {
    std::uint16_t version, multi, translation_column, second_translation_column;
  };
  static Format format() {
    const auto& d = dictionary::current_dictionary();
    return {d.version, d.multi, d.translation_column, d.second_translation_column};
  }
  static void restore(const Format& f) {
    const int dic = dictionary::current_dictionary_number();
    dictionary::set_format_for_tests(dic, f.version, f.multi);
    dictionary::set_translation_columns(dic, f.translation_column, f.second_translation_column);
  }
  static void set_version(std::uint16_t v) {
    dictionary::set_format_for_tests(dictionary::current_dictionary_number(), v,
                                     dictionary::current_dictionary().multi);
  }

  // Opens a file holding exactly `bytes`.
  platform::Stream& open(const std::string& bytes) {
    // One stream member serves every call, so opening a second file also changes what an earlier
    // returned reference reads. The counter gives each call a new file name.
    stream_.close();
    const std::string p = (dir_ / ("f" + std::to_string(++files_))).string();
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before the stream opens it. Binary mode keeps CR, LF and control bytes exactly as
    // given.
    std::ofstream(p, std::ios::binary) << bytes;
    // Opened for update, not just reading, because the putlong test writes through this stream.
    EXPECT_TRUE(stream_.open(p.c_str(), "r+b"));
    return stream_;
  }

  // Reads lines (or records) until the end of the file.
  std::vector<std::string> read_all(const std::string& bytes, int mode, std::size_t size = 256) {
    platform::Stream& s = open(bytes);
    std::vector<std::string> out;
    base::Text4000 buf;
    for (int guard = 0; guard < 100; ++guard) {
      buf.clear();
      dictionary::getrecline(buf, size, s, mode);
      if (buf.empty() && s.eof()) break;
      out.emplace_back(buf.view());
    }
    return out;
  }

  fs::path dir_;
  platform::Stream stream_;
  int files_ = 0;
  Format saved_{};
};

// ---- getchr -------------------------------------------------------------------------------------

struct CharCase {
  const char* what;
  // A std::string, not a C string, so that a row can hold a NUL byte by giving its length.
  std::string input;
  std::string stored;      // bytes stored by the first getchr
  unsigned char returned;  // its result
  std::string next;        // bytes stored by the second getchr ("" when not checked)
};

TEST_F(RecordsTest, GetchrNormalisesEveryKindOfCharacter) {
  const CharCase cases[] = {
      {"plain letter", "a", "a", 'a', ""},
      {"CR skipped", "\r\rb", "b", 'b', ""},
      {"backslash n escape", "\\nx", "\n", '\n', "x"},
      {"backslash before another byte", "\\x", "\\", '\\', "x"},
      {"form feed reads as two line feeds", "\fz", "\n", '\n', "\n"},
      {"vertical tab likewise", "\vz", "\n", '\n', "\n"},
      {"line feed", "\n", "\n", '\n', ""},
      {"tab kept", "\t", "\t", '\t', ""},
      {"control byte", std::string("\x01", 1), " ", ' ', ""},
      {"DOS end-of-file mark", "\x1A", " ", ' ', ""},
      {"NUL byte", std::string("\0", 1), " ", ' ', ""},
      {"0xA0", "\xA0", " ", ' ', ""},
      {"prolonged sound mark", "\xB0", "-", '-', ""},
      {"stray 0xFF is no end of file", "\xFFq", " ", ' ', "q"},
      {"half-width katakana", "\xB1", "\xB1", 0xB1, ""},
      {"full-width blank", "\x81\x40", "  ", ' ', ""},
      {"ideographic comma", "\x81\x41", "\xA4 ", 0xA4, ""},
      {"ideographic full stop", "\x81\x42", "\xA1 ", 0xA1, ""},
      {"middle dot", "\x81\x45", "\xA5", 0xA5, ""},
      {"opening corner bracket", "\x81\x75", " \xA2", 0xA2, ""},
      {"closing corner bracket", "\x81\x76", "\xA3 ", 0xA3, ""},
      {"hiragana", "\x82\xA0", "\x82\xA0", 0x82, ""},
      {"katakana", "\x83\x41", "\x83\x41", 0x83, ""},
      {"last katakana", "\x83\x96", "\x83\x96", 0x83, ""},
      {"full-width capital", "\x82\x60", "A", 'A', ""},
      {"full-width small letter", "\x82\x9A", "z", 'z', ""},
      {"full-width digit", "\x82\x4F", "0", '0', ""},
      {"full-width double quote", "\x81\x68", "\"", '"', ""},
      {"full-width yen is the backslash", "\x81\x8F", "\\", '\\', ""},
      {"full-width tilde", "\x81\x50", "~", '~', ""},
      {"full-width grave", "\x81\x65", "`", '`', ""},
      {"full-width semicolon", "\x81\x47", ";", ';', ""},
      {"kanji unchanged", "\x88\x9F", "\x88\x9F", 0x88, ""},
      {"trail byte in the lead range", "\x88\xE0", "\x88\xE0", 0x88, ""},
      {"lead byte before a line feed", "\x88\n", "?", '?', "\n"},
      {"lead byte at the end", "\x88", "?", '?', "\xFF"},
      {"end of file", "", "\xFF", kEndOfFile, "\xFF"},
  };
  for (const CharCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Stream& s = open(c.input);
    base::Text256 out;
    EXPECT_EQ(dictionary::getchr(s, out), c.returned);
    EXPECT_EQ(std::string(out.view()), c.stored);
    if (!c.next.empty()) {
      base::Text256 second;
      dictionary::getchr(s, second);
      EXPECT_EQ(std::string(second.view()), c.next);
    }
  }
}

TEST_F(RecordsTest, GetchrAppendsAtTheCursorAndNeverOverfills) {
  platform::Stream& s = open(
      "\x88\x9F"
      "b");
  base::Text<4> out("x");
  EXPECT_EQ(dictionary::getchr(s, out), 0x88);
  EXPECT_EQ(std::string(out.view()), "x\x88\x9F");
  // No room left: the character is consumed and returned, nothing is stored.
  EXPECT_EQ(dictionary::getchr(s, out), 'b');
  EXPECT_EQ(std::string(out.view()), "x\x88\x9F");
}

// ---- getfield -----------------------------------------------------------------------------------

struct FieldCase {
  const char* what;
  std::uint16_t version;
  std::string input;
  const char* delimiters;
  std::vector<std::string> fields;
  // Runs parallel to `fields`: ends[i] is the result of the call that reads fields[i]. The loop
  // counts by `fields`, so a row must give as many ends as fields.
  std::vector<unsigned char> ends;
};

TEST_F(RecordsTest, GetfieldSeparatorsFollowTheFormatVersion) {
  const FieldCase cases[] = {
      {"VER 400: two blanks give an empty field", 400, "run  verb", " \t", {"run", "", "verb"}, {' ', ' ', kEndOfFile}},
      {"VER 500: a run of blanks is one separator", 500, "run  \t verb", " \t", {"run", "verb"}, {' ', kEndOfFile}},
      {"VER 0 (no dictionary open) is below 500", 0, " x", " \t", {"", "x"}, {' ', kEndOfFile}},
      {"VER 500: underscore field is empty", 500, "_ x", " \t", {"", "x"}, {' ', kEndOfFile}},
      {"VER 400: underscore field is text", 400, "_ x", " \t", {"_", "x"}, {' ', kEndOfFile}},
      {"VER 500: only a leading underscore empties", 500, "a_b", " \t", {"a_b"}, {kEndOfFile}},
      {"headword ends at plus", 500, "in+order\t", " \t+", {"in", "order"}, {'+', '\t'}},
      {"full-width blank ends with one blank",
       400,
       "ab\x81\x40"
       "cd",
       " \t",
       {"ab ", "cd"},
       {' ', kEndOfFile}},
      {"VER 500: full-width blank at the start is no leading blank",
       500,
       "\x81\x40x",
       " \t",
       {" ", "x"},
       {' ', kEndOfFile}},
      {"full-width letters read as ASCII", 400, "\x82\x60\x82\x82 x", " ", {"Ab", "x"}, {' ', kEndOfFile}},
      {"setting name ends at equals", 0, "KEY =v", "=", {"KEY ", "v"}, {'=', kEndOfFile}},
      {"CR LF line end", 400, "ab\r\n", " ", {"ab"}, {'\n'}},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    set_version(c.version);
    platform::Stream& s = open(c.input);
    base::Text256 field;
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(dictionary::getfield(s, field, c.delimiters), c.ends[i]) << "field " << i;
      EXPECT_EQ(std::string(field.view()), c.fields[i]) << "field " << i;
    }
  }
}

TEST_F(RecordsTest, GetfieldLeavesLineFeedAndSemicolonUnread) {
  for (const char* end : {"\n", ";", "\\n"}) {
    SCOPED_TRACE(end);
    platform::Stream& s = open(std::string("word") + end + "z");
    base::Text256 field;
    const unsigned char expected = end[0] == ';' ? ';' : '\n';
    EXPECT_EQ(dictionary::getfield(s, field, " \t"), expected);
    EXPECT_EQ(std::string(field.view()), "word");
    // Every further field of the entry reads empty: the terminator is still there.
    EXPECT_EQ(dictionary::getfield(s, field, " \t"), expected);
    EXPECT_TRUE(field.empty());
    base::Text256 ch;
    EXPECT_EQ(dictionary::getchr(s, ch), expected);
    EXPECT_EQ(dictionary::getchr(s, ch), 'z');
  }
}

TEST_F(RecordsTest, GetfieldCutsLongFieldsAndLosesTheCharacterAtTheLimit) {
  platform::Stream& s = open(std::string(300, 'a') + " b");
  base::Text256 field;
  EXPECT_EQ(dictionary::getfield(s, field, " "), 'a');
  EXPECT_EQ(field.size(), 253u);
  // 254 bytes were taken; the next read continues after them.
  EXPECT_EQ(dictionary::getfield(s, field, " "), ' ');
  EXPECT_EQ(field.size(), 300u - 254u);
  EXPECT_EQ(dictionary::getfield(s, field, " "), kEndOfFile);
  EXPECT_EQ(std::string(field.view()), "b");
}

TEST_F(RecordsTest, GetfieldNeverKeepsHalfACharacterAtTheLimit) {
  platform::Stream& s = open(std::string(252, 'a') +
                             "\x88\x9F"
                             "bc");
  base::Text256 field;
  EXPECT_EQ(dictionary::getfield(s, field, " "), 0x88);
  EXPECT_EQ(field.view(), std::string(252, 'a'));
  EXPECT_EQ(dictionary::getfield(s, field, " "), kEndOfFile);
  EXPECT_EQ(std::string(field.view()), "bc");
}

TEST_F(RecordsTest, GetfieldFitsSmallBuffers) {
  platform::Stream& s = open(
      "\x88\x9F\x88\x9F\x88\x9F"
      "abc");
  base::Text<6> field;
  dictionary::getfield(s, field, " ");
  EXPECT_LE(field.size(), 5u);
  EXPECT_EQ(field.size() % 2, 0u);  // whole characters only
}

// ---- getrecline ---------------------------------------------------------------------------------

TEST_F(RecordsTest, LineModeReadsPhysicalLines) {
  EXPECT_EQ(read_all("abc\r\ndef\n", dictionary::kLineMode), (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(read_all("last line without end", dictionary::kLineMode),
            (std::vector<std::string>{"last line without end"}));
  // The form feed counts as two line feeds: the first ends "a", the second makes the empty line.
  EXPECT_EQ(read_all("a\fb\n", dictionary::kLineMode), (std::vector<std::string>{"a", "", "b"}));
  // A backslash followed by "n" in the file ends a line just as a real line feed does.
  EXPECT_EQ(read_all("one\\ntwo\n", dictionary::kLineMode), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(read_all("x\n\n\ny\n", dictionary::kLineMode), (std::vector<std::string>{"x", "", "", "y"}));
}

// The first character of the next line decides: blank, tab, digit or semicolon continues the
// record, with the line feed between them kept in the text. A letter, an underscore, a kanji or an
// empty line does not.
TEST_F(RecordsTest, RecordModeJoinsContinuationLines) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> records;
  };
  // Page breaks show the two-line-feed rule again: "a\fb" gives one empty record, because the
  // first line feed ends "a", while "a\n\fb" gives two, because "a" has already ended.
  const Case cases[] = {
      {"tab continuation", "run\tv\t走る\n\tmore\nwalk\tv\t歩く\n", {"run\tv\t走る\n\tmore", "walk\tv\t歩く"}},
      {"single-line form reads the same",
       "run\tv\t走る\\n\tmore\nwalk\tv\t歩く\n",
       {"run\tv\t走る\n\tmore", "walk\tv\t歩く"}},
      {"blank, digit and semicolon continue", "a\n b\n2c\n;d\ne\n", {"a\n b\n2c\n;d", "e"}},
      {"deleted record is not joined", "a\n_b\n", {"a", "_b"}},
      {"letter line is not joined", "a\nb\n", {"a", "b"}},
      {"full-width capital starts a record", "a\n\x82\x60x\n", {"a", "Ax"}},
      {"kanji starts a record", "a\n漢\n", {"a", "漢"}},
      {"empty line ends the record", "a\n\nb\n", {"a", "", "b"}},
      {"page break ends the record", "a\fb\n", {"a", "", "b"}},
      {"page break after a line end", "a\n\fb\n", {"a", "", "", "b"}},
      {"continuation up to the end of file", "a\n b", {"a\n b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_all(c.input, dictionary::kRecordMode), c.records);
  }
}

TEST_F(RecordsTest, RecordModeLeavesTheNextRecordAtItsOffset) {
  // The index rebuild takes the stream position as the offset of the next record.
  const std::string text =
      "abc\r\n \tdef\n\x82\x60"
      "B\n\f_x\n";
  platform::Stream& s = open(text);
  base::Text4000 buf;
  dictionary::getrecline(buf, buf.capacity(), s, dictionary::kRecordMode);
  EXPECT_EQ(std::string(buf.view()), "abc\n \tdef");
  EXPECT_EQ(s.tell(), static_cast<std::int64_t>(text.find("\x82\x60")));
  buf.clear();
  dictionary::getrecline(buf, buf.capacity(), s, dictionary::kRecordMode);
  EXPECT_EQ(std::string(buf.view()), "AB");
  EXPECT_EQ(s.tell(), static_cast<std::int64_t>(text.find('\f')));
  buf.clear();
  dictionary::getrecline(buf, buf.capacity(), s, dictionary::kRecordMode);
  EXPECT_EQ(std::string(buf.view()), "");
  buf.clear();
  dictionary::getrecline(buf, buf.capacity(), s, dictionary::kRecordMode);
  EXPECT_EQ(std::string(buf.view()), "");
  buf.clear();
  dictionary::getrecline(buf, buf.capacity(), s, dictionary::kRecordMode);
  EXPECT_EQ(std::string(buf.view()), "_x");
}

TEST_F(RecordsTest, LongLinesComeInPiecesWithNothingLost) {
  const std::string line(300, 'x');
  // The default size of 256 includes the terminator, so 300 letters come as 255 and 45. In
  // contrast to getfield, the character at the limit is kept for the next call.
  EXPECT_EQ(read_all(line + "\nnext\n", dictionary::kLineMode),
            (std::vector<std::string>{std::string(255, 'x'), std::string(45, 'x'), "next"}));
  // A double-byte character that would not fit waits whole for the next piece.
  EXPECT_EQ(read_all(std::string(254, 'a') + "漢b\n", dictionary::kLineMode),
            (std::vector<std::string>{std::string(254, 'a'), "漢b"}));
  // A record longer than the record buffer.
  const std::string big = "w" + std::string(3000, 'a') + "\n " + std::string(2000, 'b') + "\n";
  const auto pieces = read_all(big, dictionary::kRecordMode, 4000);
  std::string joined;
  for (const auto& p : pieces) joined += p;
  EXPECT_GT(pieces.size(), 1u);
  // A size of 4000 leaves 3999 bytes of text, so the cut falls inside the continuation line: 3003
  // bytes up to its blank, then 996 of the 2000 letters "b". Joining the pieces must give back
  // everything but the final line feed.
  EXPECT_EQ(pieces[0].size(), 3999u);
  EXPECT_EQ(joined, big.substr(0, big.size() - 1));
}

TEST_F(RecordsTest, GetreclineAppendsAfterWhatTheBufferHolds) {
  platform::Stream& s = open("word\tn\t語\n ;comment\nnext\n");
  base::Text4000 buf(".insert ");
  const char* end = dictionary::getrecline(buf, buf.capacity() - buf.size(), s, dictionary::kRecordMode);
  EXPECT_EQ(std::string(buf.view()), ".insert word\tn\t語\n ;comment");
  EXPECT_EQ(end, buf.c_str() + buf.size());
  EXPECT_EQ(*end, '\0');
  // The size limit counts from the append position.
  base::Text256 line("12345");
  dictionary::getrecline(line, 3, s, dictionary::kLineMode);
  EXPECT_EQ(std::string(line.view()), "12345ne");
}

// ---- getmulti -----------------------------------------------------------------------------------

TEST_F(RecordsTest, GetmultiPicksTheTranslationColumns) {
  struct Case {
    const char* what;
    std::uint16_t version, multi, first_column, second_column;
    std::string input;
    std::string first, second;
    unsigned char end;
  };
  const Case cases[] = {
      {"MULTI 3 on an idiom with a comment", 500, 3, 1, 2, "ために ;目的", "ために", "", ';'},
      {"MULTI 1", 500, 1, 1, 0, "走る\tx", "走る", "", '\t'},
      {"columns swapped", 500, 2, 2, 1, "一 二\n", "二", "一", '\n'},
      {"first column none", 500, 2, 0, 2, "一 二", "", "二", kEndOfFile},
      {"VER 500 underscore is empty", 500, 2, 1, 2, "_ 二", "", "二", kEndOfFile},
      {"VER 400 double blank", 400, 2, 1, 2, "一  二", "一", "", ' '},
      {"fields after the line end read empty", 500, 3, 1, 3, "一\n二 三", "一", "", '\n'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore({c.version, c.multi, c.first_column, c.second_column});
    platform::Stream& s = open(c.input);
    base::Text256 first("old"), second("old");
    EXPECT_EQ(dictionary::getmulti(s, first, second), c.end);
    EXPECT_EQ(std::string(first.view()), c.first);
    EXPECT_EQ(std::string(second.view()), c.second);
  }
}

// ---- getlong / putlong --------------------------------------------------------------------------

TEST_F(RecordsTest, LongsAreLittleEndianAndRoundTrip) {
  platform::Stream& s = open("");
  const std::uint32_t values[] = {0, 1, 0x12345678u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (std::uint32_t v : values) EXPECT_TRUE(dictionary::putlong(v, s));
  // The third value starts at byte 8, after two values of four bytes each; its lowest byte 0x78
  // must come first.
  ASSERT_EQ(s.seek(8, SEEK_SET), 0);
  EXPECT_EQ(s.getc(), 0x78);
  EXPECT_EQ(s.getc(), 0x56);
  EXPECT_EQ(s.getc(), 0x34);
  EXPECT_EQ(s.getc(), 0x12);
  ASSERT_EQ(s.seek(0, SEEK_SET), 0);
  for (std::uint32_t v : values) EXPECT_EQ(dictionary::getlong(s), v);
  // Reading exactly the 20 bytes written does not yet set end of file; the next read does. Since 0
  // and 0xFFFFFFFF are both valid values here, the returned number alone cannot signal the end.
  EXPECT_FALSE(s.eof());
  EXPECT_EQ(dictionary::getlong(s), 0u);
  EXPECT_TRUE(s.eof());
}

TEST_F(RecordsTest, GetlongShortReadKeepsTheBytesThere) {
  platform::Stream& s = open("\x01\x02");
  // The two missing high bytes count as zero, so 01 02 gives 0x0201, and only the end-of-file
  // state shows that the number was incomplete.
  EXPECT_EQ(dictionary::getlong(s), 0x0201u);
  EXPECT_TRUE(s.eof());
}

}  // namespace
