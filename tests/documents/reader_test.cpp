#include "documents/reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/options.h"
#include "dictionary/records.h"
#include "documents/units.h"
#include "platform/stream.h"

namespace {

std::string temp_path(const char* tag) {
  return ::testing::TempDir() + "reader_" + tag + "_" + std::to_string(::getpid()) + ".txt";
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Every unit of a document, in order, as read_unit delivers them until the end.
std::vector<std::string> units_of(const std::string& document, int separate) {
  std::string path = temp_path("units");
  write_file(path, document);
  platform::Stream in;
  EXPECT_TRUE(in.open(path.c_str(), "r"));
  std::vector<std::string> units;
  base::Text4256 unit;
  for (int guard = 0; guard < 100 && documents::read_unit(in, unit, separate); ++guard) units.emplace_back(unit.view());
  in.close();
  ::unlink(path.c_str());
  return units;
}

struct ReaderCase {
  const char* name;
  int separate;
  std::string document;
  std::vector<std::string> units;
};

const ReaderCase kCases[] = {
    {"paragraphs end at an empty line", 0, "This is a\ntest.\n\nNext para\n", {"This is a test.  \n", "Next para "}},
    {"a command line is a unit of its own",
     0,
     "Para one\n.dic eng\nPara two\n",
     {"Para one ", ".dic eng", "Para two "}},
    {"an indented line starts a unit", 0, "First line\n  indented\n", {"First line ", " indented "}},
    {"a line-end hyphen joins the word", 0, "trans-\nlation works\n", {"translation works "}},
    {"a hyphen before CR LF joins too", 0, "trans-\r\nlation\r\n", {"translation "}},
    {"a hyphen inside a line stays", 0, "well-known - fact\n", {"well-known - fact "}},
    {"runs of blanks become one", 0, "a   b\t c\n", {"a b\t c "}},
    {"a full-width blank is one blank",
     0,
     "A\x81\x40\x81\x40"
     "B\n",
     {"A B "}},
    {"a period and a digit at a line start is text", 0, "Value\n.5 is half\n", {"Value .5 is half "}},
    {"two periods at a line start begin a unit, ended like a command line",
     0,
     "Value\n..more\n",
     {"Value ", "..more", ""}},
    {"a form feed ends the paragraph", 0, "Para\fNext\n", {"Para \n", "Next "}},
    {"an empty document gives one empty unit", 0, "", {""}},
    {"no final line end", 0, "last words", {"last words"}},
    // The end of the file is met by the read after the last line end: a document whose last unit
    // ended at its line end gives one more, empty, unit (an empty unit translates to nothing).
    {"every line is a unit", 1, "  lead\nsecond line\n\nlast", {" lead", "second line", "", "last"}},
    {"a command under separate 1", 1, "text\n.option f3\n", {"text", ".option f3", ""}},
    {"a period at a line end under separate 1", 1, "End.\nNext\n", {"End.  ", "Next", ""}},
    {"sentences end at a period followed on the line",
     2,
     "It costs 3.5 dollars. Then more.\nLast.\n",
     {"It costs 3.5 dollars.", " Then more.  Last.  "}},
    {"a command line stays whole under separate 2", 2, "Text.\n.option f3\nMore\n", {"Text.  ", ".option f3", "More "}},
    {"a period at the end of the file", 2, "Stop.", {"Stop."}},
};

TEST(Reader, DocumentsCutIntoUnits) {
  for (const ReaderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(units_of(c.document, c.separate), c.units);
  }
}

TEST(Reader, LongTextIsCutAtTheLimitWithoutSplittingCharacters) {
  std::string plain(5000, 'a');
  std::vector<std::string> units = units_of(plain, 0);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].size(), 4000u);
  EXPECT_EQ(units[1].size(), 1000u);

  // One byte and then double-byte characters: the character that crosses the limit is kept whole.
  std::string wide = "a";
  for (int i = 0; i < 2500; ++i) wide += "\x82\xa0";
  units = units_of(wide, 0);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].size(), 4001u);
  EXPECT_EQ(units[1].size(), 1000u);
  EXPECT_EQ(units[1].substr(0, 2), "\x82\xa0");
}

// The reader moves runs of text that reads as itself, and single blanks, straight from the
// stream's buffer. Whatever the bytes, the buffer and the S switch, it must cut the same units as
// when it reads one character at a time, and leave the stream at the same place.
TEST(Reader, UnitsMatchCharacterByCharacterReading) {
  static constexpr const char* kPieces[] = {
      " ",        "  ",       "\t",       "\n",       "\n\n",     "\r\n",     ".",    ". ",       ".\n",
      ".5",       "-",        "-\n",      "-\r\n",    "\\n",      "\x0c",     "\xa0", "\xb0",     "\xff",
      "\x81\x40", "\x81\x42", "\x82\x60", "\x82\xa0", "\x83\x41", "\x96\xf3", "\x88", "\xe0\x5c", ".end"};
  std::uint32_t seed = 5;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const std::string path = temp_path("runs");
  for (int round = 0; round < 40; ++round) {
    std::string document;
    const std::size_t length = 20 + next() % 9000;  // some units reach the limit of 4000 bytes
    while (document.size() < length) {
      const std::uint32_t r = next();
      if (r % 3 == 0)
        document.append(1 + r / 3 % 60, static_cast<char>('a' + r % 26));
      else if (r % 7 == 1)
        for (std::uint32_t i = r / 7 % 30; i > 0; --i) document += "\x93\xfa";  // double-byte that reads as itself
      else
        document += kPieces[r / 3 % (sizeof kPieces / sizeof kPieces[0])];
    }
    write_file(path, document);
    for (const std::size_t buffer : {std::size_t{16}, platform::Stream::kDefaultBuffer}) {
      for (const bool through_buffer : {false, true}) {
        for (int separate = 0; separate <= 2; ++separate) {
          SCOPED_TRACE("round " + std::to_string(round) + " buffer " + std::to_string(buffer) + " separate " +
                       std::to_string(separate) + (through_buffer ? " through the buffer" : " mapped"));
          platform::Stream got(buffer), want(buffer);
          ASSERT_TRUE(got.open(path.c_str(), "r"));
          ASSERT_TRUE(want.open(path.c_str(), "r"));
          if (through_buffer) {
            got.read_through_buffer();
            want.read_through_buffer();
          }
          base::Text4256 a, b;
          for (int unit = 0;; ++unit) {
            const bool got_unit = documents::read_unit(got, a, separate);
            dictionary::set_reader_runs(false);
            const bool want_unit = documents::read_unit(want, b, separate);
            dictionary::set_reader_runs(true);
            ASSERT_EQ(got_unit, want_unit) << "unit " << unit;
            ASSERT_EQ(a.view(), b.view()) << "unit " << unit;
            ASSERT_EQ(got.tell(), want.tell()) << "unit " << unit;
            if (!got_unit) break;
          }
        }
      }
    }
  }
  ::unlink(path.c_str());
}

TEST(Reader, ReadSourceUnitEndsTheDocumentWithEnd) {
  base::reset_options();
  std::string path = temp_path("source");
  write_file(path, "One.\n\nTwo\n");
  ASSERT_TRUE(documents::open_input_document(path.c_str()));
  std::vector<std::string> units;
  for (int guard = 0; guard < 10 && documents::input_document() != nullptr; ++guard) {
    documents::read_source_unit();
    units.emplace_back(documents::unit_buffer().view());
  }
  EXPECT_EQ(units, (std::vector<std::string>{"One.  \n", "Two ", ".end"}));
  EXPECT_EQ(documents::input_document(), nullptr);

  // Without an input document the unit is empty.
  documents::read_source_unit();
  EXPECT_EQ(documents::unit_buffer().view(), "");
  ::unlink(path.c_str());
}

// A document cut short by another program while it is read, far beyond what the reader holds in
// memory: the reader stops where the cut is found, says the document was not read in full, and
// hands on no unit that the cut broke off.
TEST(Reader, DocumentCutWhileItIsReadEndsWithoutABrokenUnit) {
  base::reset_options();
  base::set_option(&base::OptionSet::separate, 1);
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "line%05d alpha beta gamma\n", i);
    text += line;
  }
  std::string path = temp_path("shrinking");
  write_file(path, text);
  ASSERT_TRUE(documents::open_input_document(path.c_str()));
  documents::read_source_unit();
  ASSERT_EQ(documents::unit_buffer().view(), "line00000 alpha beta gamma");
  ASSERT_EQ(::truncate(path.c_str(), 100003), 0);  // in the middle of a word
  std::vector<std::string> units;
  for (int guard = 0; guard < 10000 && documents::input_document() != nullptr; ++guard) {
    documents::read_source_unit();
    units.emplace_back(documents::unit_buffer().view());
  }
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units.back(), ".end");
  units.pop_back();
  EXPECT_LT(units.size(), 100003u / 27);
  for (const std::string& u : units) {
    ASSERT_EQ(u.size(), 26u) << u;
    EXPECT_EQ(u.substr(9), " alpha beta gamma") << u;
  }
  EXPECT_TRUE(documents::input_read_failed());
  documents::set_input_read_failed(false);
  base::reset_options();
  ::unlink(path.c_str());
}

TEST(Reader, SeparateSwitchIsTakenFromTheOptions) {
  base::reset_options();
  base::set_option(&base::OptionSet::separate, 1);
  std::string path = temp_path("separate");
  write_file(path, "a\nb\n");
  ASSERT_TRUE(documents::open_input_document(path.c_str()));
  documents::read_source_unit();
  EXPECT_EQ(documents::unit_buffer().view(), "a");
  documents::close_input_document();
  base::reset_options();
  ::unlink(path.c_str());
}

TEST(Reader, EmptyDocumentGivesAnEmptyUnitThenEnd) {
  base::reset_options();
  std::string path = temp_path("empty");
  write_file(path, "");
  ASSERT_TRUE(documents::open_input_document(path.c_str()));
  documents::read_source_unit();
  EXPECT_EQ(documents::unit_buffer().view(), "");
  ASSERT_NE(documents::input_document(), nullptr);
  documents::read_source_unit();
  EXPECT_EQ(documents::unit_buffer().view(), ".end");
  EXPECT_EQ(documents::input_document(), nullptr);
  ::unlink(path.c_str());
}

}  // namespace
