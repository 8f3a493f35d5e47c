// Readings by the next word: a function word such as "have" or "that" reads by a context rule
// when the word after it reads with the rule's part of speech and ending; the words passed over,
// what stops the look ahead, and what a rule leaves alone (attached idioms, guide mode).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/session.h"
#include "tests/translate/translate_fixture.h"

namespace translatetest {
namespace {

constexpr char kDictionary[] =
    "have\tvx\t持つ\t持っている\n"
    "has\t=x\thave\t_\t_\n"
    "had\t=x\thave\t#った\t#た\n"
    "have+to\tしなければならない\t_\n"
    "go\tv\t行く\t_\n"
    "gone\t=v\tgo\t#った\t_\n"
    "look\tv\t見る\t_\n"
    "read\tv\t読む\t_\n"
    "not\td\tない\t_\n"
    "you\tr\tあなた\t_\n"
    "he\tr\t彼は\t_\n"
    "the\tt\tその\t_\n"
    "book\tn\t本\t_\n"
    "that\ttrc\tその\tあの\n"
    "that+is\tすなわち\t_\n"
    "be\txv\tである\t_\n"
    "is\t=x\tbe\t_\t_\n";

constexpr char kRules[] =
    "VER=500\nMULTI=2\n"
    "s\tv\ted\t_\t#た\t_\tv\n"
    "C\thave\tx\tdr\tvx\tた\t(完了)\tしてしまった\n"
    "C\thas\tx\tdr\tvx\tた\t(完了)\tしてしまった\n"
    "C\thad\tx\tdr\tvx\tた\t(過去完了)\tしてしまっていた\n"
    "C\tthat\tc\t_\trt\t_\tということ\tところの\n"
    "C\tThat\tr\t_\tx\t_\tそれは\t_\n";

class ContextTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    open_chain(kDictionary, kRules);
  }
};

TEST_F(ContextTest, AWordReadsByTheRuleWhoseNextWordFits) {
  struct Case {
    const char* text;
    const char* part;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"has gone", "x", "(完了)", "してしまった"},          // a reference whose ending ends in た
      {"had gone", "x", "(過去完了)", "してしまっていた"},  // the word's own rule, not its target's
      {"has looked", "x", "(完了)", "してしまった"},        // a regular rule's ending
      {"has gone.", "x", "(完了)", "してしまった"},         // the next word ends the sentence
      {"has not gone", "x", "(完了)", "してしまった"},      // an adverb passed over
      {"Have you looked", "x", "(完了)", "してしまった"},   // capitals, and a pronoun passed over
      {"that he", "c", "ということ", "ところの"},          {"That the book", "c", "ということ", "ところの"},
      {"That is", "r", "それは++>すなわち", "あの"},  // the idiom stays; no second translation in the rule
  };
  for (const Case& c : cases) {
    const Word w = tw_in(c.text);
    EXPECT_EQ(w.result, 1) << c.text;
    EXPECT_EQ(w.part, c.part) << c.text;
    EXPECT_EQ(w.first, c.first) << c.text;
    EXPECT_EQ(w.second, c.second) << c.text;
  }
}

TEST_F(ContextTest, OtherwiseTheWordKeepsItsOwnReading) {
  struct Case {
    const char* text;
    const char* first;
  };
  const Case cases[] = {
      {"has the book", "持つ"},                    // the next word's part of speech does not fit
      {"has read", "持つ"},                        // found as written: no ending to end in た
      {"has to go", "持つ++>しなければならない"},  // an unknown next word; the idiom as ever
      {"has, gone", "持つ"},                       // only blanks may stand between
      {"has.  Gone", "持つ"},                      // the sentence ends
      {"has\ngone", "持つ"},                       // so does a line end that reaches the engine
      {"has", "持つ"},                             // no next word
      {"has not not not not gone", "持つ"},        // at most three words passed over
      {"that book", "その"},
      {"that is", "その++>すなわち"},  // a capital in a rule's word matches only itself
  };
  for (const Case& c : cases) EXPECT_EQ(tw_in(c.text).first, c.first) << c.text;
}

TEST_F(ContextTest, GuideModeReadsTheWordAlone) {
  output::set_guide_mode(true);
  EXPECT_EQ(tw_in("has gone").first, "持つ");
  output::set_guide_mode(false);
  EXPECT_EQ(tw_in("has gone").first, "(完了)");
}

// Rules that read the next word otherwise (the passive, the gerund, a verb's sense) and rules
// that test the word before theirs, over a small chain with the endings and change rules that
// make finished Japanese forms.
constexpr char kReadingDictionary[] =
    "write\tv\t書く\t描く\n"
    "written\t=v\twrite\t#いた\t#かれた\n"
    "close\tv\t閉じる\t閉める\n"
    "closed\ta\t閉じた\t閉鎖された\n"
    "help\tnv\t助け\t助ける\n"
    "make\tv\t作る\t作らせる\n"
    "explain\tv\t説明する\t_\n"
    "be\txv\tである\tいる\n"
    "is\t=x\tbe\t_\t_\n"
    "can\tx\tできる\t_\n"
    "not\td\tない\t_\n"
    "only\tad\tただ～だけ\t唯一の\n"
    "it\tr\tそれ\t_\n"
    "we\tr\t私たち\t_\n"
    "the\tt\tその\t_\n"
    "to\tp\tへ\tまで\n"
    "after\tp\tの後で\t_\n"
    "on\tp\tの上に\tについて\n"
    "rights\tn\t権利\t_\n"
    "door\tn\tドア\t_\n"
    "that\ttrc\tその\tあの\n"
    "March\tno\t3月\t三月\n"
    "Lee\tno\tリー\t_\n";

constexpr char kReadingRules[] =
    "VER=500\nMULTI=2\n"
    "s\tv\ts\t_\t_\t_\tv\n"
    "s\tv\ted\t_\t$$^た\t$$^れた\tv\n"
    "s\tv\td\t_\t$$^た\t$$^れた\tv\n"
    "s\tv\ting\te\t$$^ている\t$$^こと\tv\n"
    "1\tnvx\tく^た\tいた\n"
    "1\tnvx\tる^た\tた\n"
    "1\tnvx\t^た\tした\n"
    "2\tnvx\tく^れた\tかれた\n"
    "2\tnvx\tる^れた\tられた\n"
    "2\tnvx\tる^こと\tること\n"
    "C\tis\tx\tad\tv\tた\t(受身)\t_\t_\t2#る\n"
    "C\tto\t_\td\tv\t=\t(不定詞)\tために\t_\tV\n"
    "C\tcan\t_\td\tv\t=\t_\t_\t_\tV\n"
    "C\tafter\t_\t_\tv\tている\t_\t_\t_\t2\n"
    "C\tthat\tr\t_\trt\t_\tところの\t_\tn\n"
    "C\tthat\tc\t_\tcdrt\t_\tということ\t_\t!v\n"
    "C\ton\t_\t_\to\t~月\tに\tに\n";

class ContextReadingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    open_chain(kReadingDictionary, kReadingRules);
  }

  // The first translations of the words of `text`, each translated with the text after it as the
  // text position, as the layout walks a unit.
  std::vector<std::string> read(const char* text) {
    std::vector<std::string> firsts;
    const char* cursor = text;
    while (*cursor != '\0') {
      while (*cursor != '\0' && base::charclass(cursor) < base::kClassLetter) ++cursor;
      if (*cursor == '\0') break;
      base::Text257 word;
      base::getword(word, cursor);
      engine::set_text_position(cursor);
      firsts.push_back(tw(word.c_str()).first);
    }
    engine::set_text_position(nullptr);
    return firsts;
  }
};

TEST_F(ContextReadingTest, TheNextWordReadsAsTheRuleAsks) {
  struct Case {
    const char* text;
    std::size_t word;  // which word of the text
    const char* first;
  };
  const Case cases[] = {
      {"it is written", 1, "(受身)"},
      {"it is written", 2, "書かれる"},            // a reference: its target's first sense, in the passive
      {"it is closed", 2, "閉じられる"},           // an adjective entry, read as close + -ed for the rule
      {"it is not only closed", 4, "閉じられる"},  // adverbs passed over
      {"it is helped", 2, "助けられる"},           // help nv: the passive of the verb's sense, the second
      {"to help", 0, "(不定詞)"},
      {"to help", 1, "助ける"},  // the verb's sense of a noun-first entry
      {"can help", 1, "助ける"},
      {"after making it", 1, "作ること"},        // the gerund
      {"the rights that we", 2, "ところの"},     // after a noun: the relative pronoun
      {"it explains that we", 2, "ということ"},  // after a verb only: the conjunction
      {"on March", 0, "に"},                     // a month: its translation ends in 月
  };
  for (const Case& c : cases) {
    const std::vector<std::string> firsts = read(c.text);
    ASSERT_LT(c.word, firsts.size()) << c.text;
    EXPECT_EQ(firsts[c.word], c.first) << c.text << " (word " << c.word << ")";
  }
}

TEST_F(ContextReadingTest, OtherwiseTheWordsKeepTheirOwnReadings) {
  struct Case {
    const char* text;
    std::size_t word;
    const char* first;
  };
  const Case cases[] = {
      {"it is, written", 2, "書いた"},  // only blanks may stand between
      {"to the door", 0, "へ"},         // no verb after to
      {"to helped", 0, "へ"},           // a verb's form is no base form (=)
      {"help", 0, "助け"},              // the verb's sense only when a rule asks
      {"after the door", 0, "の後で"},
      {"that we", 0, "その"},   // no word before: neither that rule applies
      {"on Lee", 0, "の上に"},  // a name, not a month
      {"written", 0, "書いた"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> firsts = read(c.text);
    ASSERT_LT(c.word, firsts.size()) << c.text;
    EXPECT_EQ(firsts[c.word], c.first) << c.text << " (word " << c.word << ")";
  }
}

TEST_F(ContextReadingTest, GuideModeAsksForNoReading) {
  output::set_guide_mode(true);
  EXPECT_EQ(read("it is written")[2], "書いた");
  output::set_guide_mode(false);
  EXPECT_EQ(read("it is written")[2], "書かれる");
}

}  // namespace
}  // namespace translatetest
