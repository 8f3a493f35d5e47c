// Result layout: a unit is translated word by word into three column-aligned lines that reach
// the result file, in the layout of the F switch, with part-of-speech marks by the P switch, long
// blocks split over line groups, and the dictionary comments that are due. The unit model hands
// the same unit to a result writer beside the text writer, with its idiom spans, its comments and
// the messages that arise, each marked with where it arose.
#include "driver/layout.h"

#include <gtest/gtest.h>

#include <string>

#include "documents/units.h"
#include "driver/undefined.h"
#include "output/html_result.h"
#include "output/message.h"
#include "output/unit_model.h"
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
    documents::set_unit(unit);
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
    base::set_option(&base::OptionSet::format, static_cast<std::int16_t>(c.format));
    EXPECT_EQ(run("This is a pen."), c.expected) << "format " << c.format;
  }
}

TEST_F(LayoutTest, FormatFourPutsTheTranslationAtColumnWidthPlusNine) {
  base::set_option(&base::OptionSet::format, 4);
  base::set_option(&base::OptionSet::line_length, 31);  // the column width under format 4
  // the source column is padded to 40 columns, so the translation starts at column 41
  EXPECT_EQ(run("This is a pen."), SRC + std::string(40 - 26, ' ') + TR1 "\n");
}

TEST_F(LayoutTest, PartOfSpeechMarks) {
  base::set_option(&base::OptionSet::format, 5);
  const char* expected[] = {
      "pen \nペン\n筆  \n\n",          "pen    \nペン[n]\n筆     \n\n", "pen[n]\nペン  \n筆    \n\n",
      "pen[n] \nペン[n]\n筆     \n\n", "pen   \nn~ペン\n筆    \n\n",    "n~pen\nペン \n筆   \n\n",
      "n~pen \nn~ペン\n筆    \n\n",
  };
  for (int part = 0; part <= 6; ++part) {
    base::set_option(&base::OptionSet::part, static_cast<std::int16_t>(part));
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
  base::set_option(&base::OptionSet::line_length, 20);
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
  base::set_option(&base::OptionSet::line_length, 200);
  base::set_option(&base::OptionSet::format, 5);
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
    documents::set_unit(unit);
    driver::translate_source_unit();
    return result_text().substr(before);
  }
};

TEST_F(CommentTest, ShownAtFirstUseThenEveryIntervalUses) {
  open_chain("pen\tn\tペン ;a writing tool\n");
  open_result();
  base::set_option(&base::OptionSet::comment_interval, 2);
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
    base::set_option(&base::OptionSet::format, static_cast<std::int16_t>(u.format));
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

// --- the unit model and its writers ---

namespace translatetest {
namespace {

using output::unit::Origin;

// A result writer that writes down what it is given: words with the idiom spans they open ("{"
// and the idiom translation) and close (")" each), separators ("|" for a line end), comments
// ("<c:" and the record's headword), unit ends ("]"); and, apart, the messages with where they
// arose ("o", "u" or "c" and the message).
class Recorder final : public output::unit::Writer {
 public:
  void begin_unit() override { unit += "["; }
  void separator(std::string_view text) override { unit += text == "\n" ? std::string("|") : std::string(text); }
  void word(const output::unit::Word& w) override {
    unit += w.source;
    if (w.opens_idiom) unit += "{" + std::string(output::unit::idiom_gloss(w.first)) + "}";
    unit += std::string(static_cast<std::size_t>(w.closes_idioms), ')');
  }
  void comment(std::string_view record) override {
    unit += "<c:" + std::string(record.substr(0, record.find('\t'))) + ">";
  }
  output::ResultWrite message(int, const char* text, Origin origin) override {
    messages += origin == Origin::outside ? "o:" : origin == Origin::unit ? "u:" : "c:";
    messages += text;
    return output::ResultWrite::written;
  }
  void end_unit() override { unit += "]"; }

  std::string unit, messages;
};

// The nested idioms "in order to" and "order to go", and a comment that opens a grammar help page.
const char kIdioms[] =
    "in\tprep\t中で\n"
    "order\tn\t注文\n"
    "to\tprep\tへ\n"
    "go\tv\t行く ;=>verbs\n"
    "in+order+to\tために\n"
    "order+to+go\t行くために\n";
const char kHelp[] = "@@verbs 動詞\nverbs page text\n@\n";

class UnitModelTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    open_chain(kIdioms);
    write_file("user.grm", kHelp);
    open_result();
    platform::keyboard_source_set("", true);
  }
  void TearDown() override {
    output::unit::detach_result_writer(recorder_);
    platform::keyboard_source_reset();
    EngineTest::TearDown();
  }

  std::string run(const std::string& unit) {
    documents::set_unit(unit);
    driver::translate_source_unit();
    return result_text();
  }

  Recorder recorder_;
};

TEST_F(UnitModelTest, AResultWriterGetsTheUnitWhileTheLineGroupsGoToTheScreenOnly) {
  output::unit::attach_result_writer(recorder_);
  EXPECT_TRUE(output::unit::result_file_taken());
  // The inner idiom ends with the outer one, at "to", not at "go"; the comments due when the
  // last line group closes come before the unit ends.
  EXPECT_EQ(run("in order to go."), "");
  EXPECT_EQ(recorder_.unit, "[in{ために} order{行くために} to)) go.<c:in+order+to><c:order+to+go><c:go>]");
  EXPECT_NE(screen_.find("中で++>ために"), std::string::npos) << screen_;
  EXPECT_EQ(recorder_.messages.find("中で++>ために"), std::string::npos) << "a line group taken for a message";
  EXPECT_NE(recorder_.messages.find("c:verbs"), std::string::npos) << recorder_.messages;

  // Without a result writer the line groups and messages reach the result file again.
  output::unit::detach_result_writer(recorder_);
  EXPECT_FALSE(output::unit::result_file_taken());
  recorder_.unit.clear();
  output::put_message(output::kSystemClass, "plain\n");
  EXPECT_EQ(run("to"), "plain\nto\nへ\n\n");
  EXPECT_EQ(recorder_.unit, "");
}

TEST_F(UnitModelTest, MessagesComeWithWhereTheyArose) {
  output::unit::attach_result_writer(recorder_);
  output::put_message(output::kSystemClass, "before\n");
  base::set_option(&base::OptionSet::trace_level, 2);  // the idiom search reports the idiom lines it reads
  run("in order to go");
  base::set_option(&base::OptionSet::trace_level, 0);
  output::put_message(output::kErrorClass, "after\n");
  const std::string& m = recorder_.messages;
  EXPECT_EQ(m.rfind("o:before\nu:Idiomline:", 0), 0u) << m;
  // The help page of go's comment belongs to the comment; after the unit, messages are outside
  // again.
  const std::size_t page = m.find("c:verbs");
  ASSERT_NE(page, std::string::npos) << m;
  EXPECT_LT(m.rfind("u:Idiomline:"), page);
  EXPECT_NE(m.find("c:verbs page text", page), std::string::npos) << m;
  EXPECT_EQ(m.substr(m.size() - 8), "o:after\n") << m;
  EXPECT_EQ(m.find("u:", page), std::string::npos) << m;
}

// The HTML result as the unit model's writer: a help page that a comment opens joins the unit's
// comments after the paragraph, and the text writer's line groups never reach the document.
TEST_F(UnitModelTest, HtmlResultTakesTheHelpPageIntoTheCommentsAndNoLineGroup) {
  ASSERT_TRUE(documents::open_result_document(path("out.html").c_str()));
  ASSERT_TRUE(output::html::active());
  run("go");
  documents::close_result_document();
  EXPECT_FALSE(output::unit::result_file_taken());
  const std::string html = testsupport::read_file(path("out.html"));
  const std::size_t paragraph_end = html.find("</p>\n<details class=\"comments\">");
  ASSERT_NE(paragraph_end, std::string::npos) << html;
  EXPECT_NE(html.find("<div class=\"system\">verbs", paragraph_end), std::string::npos) << html;
  EXPECT_NE(html.find("<div><b>go</b>", paragraph_end), std::string::npos) << html;
  EXPECT_EQ(html.find("<span class=\"system"), std::string::npos) << html;
  EXPECT_NE(screen_.find("verbs page text"), std::string::npos);
}

}  // namespace
}  // namespace translatetest
