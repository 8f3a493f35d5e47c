// Result layout: a unit is translated word by word into three column-aligned lines that reach
// the result file, in the layout of the F switch, with part-of-speech marks by the P switch, long
// blocks split over line groups, and the dictionary comments that are due.
#include "driver/layout.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/undefined.h"
#include "documents/units.h"
#include "platform/keyboard.h"
#include "tests/translate/translate_fixture.h"

namespace translatetest {
namespace {

// VER 500, MULTI 2: two translation fields.
const char kWords[] =
    "this\tpron\tこれ\tこれは\n"
    "is\tv\tです\tである\n"
    "a\tart\t一つの\tある\n"
    "pen\tn\tペン\t筆\n"
    "kanji\tn\t漢字漢字漢字漢字漢字漢字\t_\n";
const char kWordsSyn[] = "VER=500\nMULTI=2\n";

class LayoutTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    open_chain(kWords, kWordsSyn);
    open_result();
  }

  // Translates `unit` and returns what it added to the result file.
  std::string run(const std::string& unit) {
    const std::size_t before = result_text().size();
    driver::unit_buffer().assign(unit);
    driver::translate_source_unit();
    return result_text().substr(before);
  }
};

// "This is a pen." aligned: each block is as wide as the longest of its three texts.
#define SRC "This   is     a      pen ."
#define TR1 "これ   です   一つの ペン."
#define TR2 "これは である ある   筆  ."

TEST_F(LayoutTest, EveryFormat) {
  struct Case {
    int format;
    const char* expected;
  };
  const Case cases[] = {
      {0, SRC "\n" TR1 "\n\n"},
      {1, TR1 "\n\n"},
      {2, SRC "\n\n"},
      {3, TR1 "\n" SRC "\n\n"},
      {5, SRC "\n" TR1 "\n" TR2 "\n\n"},
      {6, TR1 "\n" SRC "\n" TR2 "\n\n"},
      {7, TR1 "\n" TR2 "\n" SRC "\n\n"},
      {8, TR2 "\n\n"},
  };
  for (const Case& c : cases) {
    settings::set_option(&settings::OptionSet::format, static_cast<std::int16_t>(c.format));
    EXPECT_EQ(run("This is a pen."), c.expected) << "format " << c.format;
  }
}

TEST_F(LayoutTest, FormatFourPutsTheTranslationAtColumnWidthPlusNine) {
  settings::set_option(&settings::OptionSet::format, 4);
  settings::set_option(&settings::OptionSet::line_length, 31);  // the column width under format 4
  // the source column is padded to 40 columns, so the translation starts at column 41
  EXPECT_EQ(run("This is a pen."), SRC + std::string(40 - 26, ' ') + TR1 "\n");
}

TEST_F(LayoutTest, PartOfSpeechMarks) {
  settings::set_option(&settings::OptionSet::format, 5);
  const char* expected[] = {
      "pen \nペン\n筆  \n\n",          "pen    \nペン[n]\n筆     \n\n", "pen[n]\nペン  \n筆    \n\n",
      "pen[n] \nペン[n]\n筆     \n\n", "pen   \nn~ペン\n筆    \n\n",    "n~pen\nペン \n筆   \n\n",
      "n~pen \nn~ペン\n筆    \n\n",
  };
  for (int part = 0; part <= 6; ++part) {
    settings::set_option(&settings::OptionSet::part, static_cast<std::int16_t>(part));
    EXPECT_EQ(run("pen"), expected[part]) << "part " << part;
  }
}

TEST_F(LayoutTest, UnitBoundaries) {
  struct Case {
    const char* unit;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},                                      // an empty unit writes nothing at all
      {"pen\npen", "pen \nペン\n\npen \nペン\n\n"},  // a line end flushes the lines
      {"xyzzy pen", "xyzzy pen \nxyzzy ペン\n\n"},   // an undefined word keeps its source (U)
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.unit), c.expected) << c.unit;
  EXPECT_STREQ(driver::last_undefined_word().c_str(), "xyzzy");
}

TEST_F(LayoutTest, WordWiderThanTheLineIsSplit) {
  settings::set_option(&settings::OptionSet::line_length, 20);
  // an undefined word of 34 letters after "pen ": the line with "pen " is written first, then the
  // word in pieces of line_length - 1 columns
  EXPECT_EQ(run("pen supercalifragilisticexpialidocious"),
            "pen  \nペン \n\n"
            "supercalifragilisti\nsupercalifragilisti\n\n"
            "cexpialidocious\ncexpialidocious\n\n");
  // a cut that would fall inside a double-byte character moves back one byte and leaves a blank
  EXPECT_EQ(run("kanji"),
            "kanji" + std::string(14, ' ') + "\n漢字漢字漢字漢字漢 \n\n" + std::string(6, ' ') + "\n字漢字\n\n");
}

TEST_F(LayoutTest, LineGroupWiderThanTheMessageBufferIsWrittenWhole) {
  settings::set_option(&settings::OptionSet::line_length, 200);
  settings::set_option(&settings::OptionSet::format, 5);
  std::string unit;
  for (int i = 0; i < 45; ++i) unit += "pen ";
  std::string src, tr1, tr2;
  for (int i = 0; i < 40; ++i) {
    src += "pen  ";
    tr1 += "ペン ";
    tr2 += "筆   ";
  }
  std::string src2, tr12, tr22;
  for (int i = 0; i < 5; ++i) {
    src2 += "pen  ";
    tr12 += "ペン ";
    tr22 += "筆   ";
  }
  EXPECT_EQ(run(unit), src + "\n" + tr1 + "\n" + tr2 + "\n\n" + src2 + "\n" + tr12 + "\n" + tr22 + "\n\n");
}

// --- comments ---

class CommentTest : public EngineTest {
 protected:
  std::string run(const std::string& unit) {
    const std::size_t before = result_text().size();
    driver::unit_buffer().assign(unit);
    driver::translate_source_unit();
    return result_text().substr(before);
  }
};

TEST_F(CommentTest, ShownAtFirstUseThenEveryIntervalUses) {
  open_chain("pen\tn\tペン ;a writing tool\n");
  open_result();
  settings::set_option(&settings::OptionSet::comment_interval, 2);
  const std::string group = "pen \nペン\n";
  const std::string comment = "pen\tn\tペン ;a writing tool\n";
  struct Use {
    int format;
    bool shown;
  };
  // under format 1 nothing is shown, but the use still counts
  const Use uses[] = {{0, true}, {0, false}, {1, false}, {0, true}, {0, false}, {3, true}};
  int n = 0;
  for (const Use& u : uses) {
    ++n;
    settings::set_option(&settings::OptionSet::format, static_cast<std::int16_t>(u.format));
    std::string expected = u.format == 1 ? "ペン\n\n" : u.format == 3 ? "ペン\npen \n" : group;
    if (u.format != 1) expected += (u.shown ? comment : "") + "\n";
    EXPECT_EQ(run("pen"), expected) << "use " << n;
  }
}

TEST_F(CommentTest, SectionsByLevelAndTheCutMark) {
  const char dic[] =
      "cat\tn\t猫 ;an animal;;never shown\n"
      "dog\tn\t犬 ;[beginner]a pet;[expert]canis\n"
      "mouse\tn\t鼠 ;[beginner]small;general note\n";
  struct Case {
    const char* level;
    const char* word;
    const char* comment;  // "" = not shown
  };
  const Case cases[] = {
      {"beginner", "cat", "cat\tn\t猫 ;an animal\n"},
      {"beginner", "dog", "dog\tn\t犬 ;[beginner]a pet\n"},
      {"beginner", "mouse", "mouse\tn\t鼠 ;[beginner]small;general note\n"},
      {"", "dog", ""},
      {"", "mouse", "mouse\tn\t鼠 ;general note\n"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    open_chain(dic, "VER=500\n", "", "", std::string("LEVEL=") + c.level + "\n");
    open_result();
    std::string out = run(c.word);
    const std::size_t group_end = out.find('\n', out.find('\n') + 1) + 1;
    EXPECT_EQ(out.substr(group_end), std::string(c.comment) + "\n") << c.level << " " << c.word;
  }
}

TEST_F(CommentTest, IdiomRecordIsShownWithTheIdiomTranslation) {
  open_chain("in\tprep\t中で\nin+order+to\tために\n");
  open_result();
  EXPECT_EQ(run("in order to"), "in" + std::string(12, ' ') +
                                    "order to\n"
                                    "中で++>ために order to\n"
                                    "in+order+to\tために\n"
                                    "\n");
}

}  // namespace
}  // namespace translatetest

namespace translatetest {
namespace {

TEST_F(CommentTest, ArrowReferenceShowsTheGrammarPageInline) {
  open_chain("walk\tv\t歩く ;=>verbs see@other\n");
  write_file("user.grm", "@@menu\nmenu page\n@\n@@verbs 動詞\nverbs page text\n@ M:menu\n");
  open_result();
  platform::keyboard_source_set("", true);
  const std::string out = run("walk");
  platform::keyboard_source_reset();
  // the page (its heading and text, no menu and no prompt) comes before the comment record
  const std::size_t page = out.find("verbs page text");
  ASSERT_NE(page, std::string::npos) << out;
  EXPECT_NE(out.find("verbs 動詞"), std::string::npos);
  EXPECT_LT(page, out.find("walk\tv\t歩く ;=>verbs"));
  EXPECT_EQ(out.find("M:menu"), std::string::npos);
  EXPECT_EQ(out.find("==Select==>"), std::string::npos);
  EXPECT_EQ(out.find("menu page"), std::string::npos);
}

}  // namespace
}  // namespace translatetest
