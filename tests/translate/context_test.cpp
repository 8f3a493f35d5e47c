// Readings by the next word: a function word such as "have" or "that" reads by a context rule
// when the word after it reads with the rule's part of speech and ending; the words passed over,
// what stops the look ahead, and what a rule leaves alone (attached idioms, guide mode).
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace translatetest
