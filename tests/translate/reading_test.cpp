// What a reader of ordinary text meets: a word that one rule reduces to an entry is read through
// that rule before any chain of rules; an idiom's last element may carry the sentence's period,
// and a text word entered as a word of its own is not taken for a form of an element;
// an attached idiom takes the ending of its word, from a rule or a reference; a rule's candidate
// reaches a later entry that fits its part of speech; a hyphenated compound unknown as a whole
// reads as its parts.
#include <gtest/gtest.h>

#include <string>

#include "base/charclass.h"
#include "settings/dictionaries.h"
#include "tests/translate/translate_fixture.h"

namespace translatetest {
namespace {

using ReadingTest = EngineTest;

// -d before -ed (so that hoped is hope), and the prefix re- on verbs.
constexpr char kRules[] =
    "VER=500\n"
    "s\tv\td\t_\t#た\tv\n"
    "s\tv\ted\t_\t#た\tv\n"
    "P\tv\tre\t_\t再び\tv\n";

TEST_F(ReadingTest, OneRuleToAnEntryWinsOverAChainOfRules) {
  struct Case {
    const char* dictionary;
    const char* word;
    const char* first;
  };
  const Case cases[] = {
      // reache (by -d) is re- + ache; reach (by -ed) is an entry: the single rule wins.
      {"ache\tv\t痛む\nreach\tv\t着く\nhope\tv\t望む\n", "reached", "着た"},
      {"ache\tv\t痛む\nreach\tv\t着く\nhope\tv\t望む\n", "hoped", "望た"},
      // Without an entry for the single rule's form the chain still reads it.
      {"ache\tv\t痛む\n", "reached", "再び_痛た"},
  };
  for (const Case& c : cases) {
    open_chain(c.dictionary, kRules);
    EXPECT_EQ(tw(c.word).first, c.first) << c.word << " with " << c.dictionary;
    settings::closedics();
  }
}

TEST_F(ReadingTest, TheLastElementOfAnIdiomMatchesBeforeTheSentencesPeriod) {
  open_chain("fall\tv\t落ちる\nfall+asleep\t眠り込む\nin\tp\tの中に\nin+order+to\tために\n", "VER=500\n");
  struct Case {
    const char* text;
    const char* first;
  };
  const Case cases[] = {
      {"fall asleep. Then", "落ちる++>眠り込む"},   // one blank: the period stays in the word
      {"fall asleep.  Then", "落ちる++>眠り込む"},  // two blanks: it ends the sentence
      {"fall asleeper. Then", "落ちる"},
      // An element before the last one never matches with a period: the idiom would run on
      // into the next sentence.
      {"in order. To win", "の中に"},
      {"in order to win.", "の中に++>ために"},
  };
  for (const Case& c : cases) EXPECT_EQ(tw_in(c.text).first, c.first) << c.text;
}

TEST_F(ReadingTest, ATextWordEnteredAsAWordOfItsOwnIsNoFormOfAnIdiomsElement) {
  // rights is a word of its own (権利), days only a plural that the rule makes of day.
  open_chain("all\tr\tすべて\nall+right\t大丈夫\nall+day\t一日中\nright\ta\t正しい\nrights\tn\t権利\nday\tn\t日\n",
             "VER=500\ns\tn\ts\t_\t_\t_\tn\n");
  EXPECT_EQ(tw_in("all rights reserved").first, "すべて");
  EXPECT_EQ(tw_in("all right then").first, "すべて++>大丈夫");
  EXPECT_EQ(tw_in("all days long").first, "すべて++>一日中");
}

TEST_F(ReadingTest, AnAttachedIdiomTakesTheEndingOfItsWord) {
  // The rule's ending goes on the word and on its idiom; a reference's, written for its
  // target's translation, reaches the idiom as the ending of the rule that makes the same text.
  open_chain(
      "look\tv\t見る\nlook+at\tを見る\ngive\tv\t与える\ngive+up\tあきらめる\ngave\t=v\tgive\t#た\n"
      "went\t=v\tgo\t#った\ngo\tv\t行く\ngo+on\t続ける\n"
      "seal\tnv\tアザラシ\t封をする\nseal+up\t密封する\nsealed\t=v\tseal\t####封をした\n",
      "VER=500\nMULTI=2\ns\tv\ted\t_\t$$^た\t_\tv\n1\tv\tする^た\tした\n1\tv\tる^た\tた\n");
  EXPECT_EQ(tw_in("looked at it").first, "見た++>を見た");
  EXPECT_EQ(tw_in("gave up the plan").first, "与えた++>あきらめた");
  // No rule turns 行く into 行った here: the idiom keeps its own form.
  EXPECT_EQ(tw_in("went on").first, "行った++>続ける");
  EXPECT_EQ(tw_in("looked away").first, "見た");
  // A reference that replaces the noun by the verb's form: the rule is found on the verb.
  EXPECT_EQ(tw_in("sealed up the box").first, "封をした++>密封した");
}

TEST_F(ReadingTest, ACandidateReachesALaterEntryOfTheChainThatFits) {
  // The user dictionary's noun does not fit the -ed rule; the basic dictionary's verb does.
  open_chain("walk\tn\t散歩\n", "VER=500\n", "walk\tv\t歩く\n", "VER=500\ns\tv\ted\t_\t#いた\tv\n");
  EXPECT_EQ(tw("walked").first, "歩いた");
  EXPECT_EQ(tw("walk").first, "散歩");
}

TEST_F(ReadingTest, AHyphenatedCompoundUnknownAsAWholeReadsAsItsParts) {
  open_chain("black\ta\t黒い\nboard\tn\t板\nwell-known\ta\t有名な\n", "VER=500\nCHAR2=-\n");
  struct Case {
    const char* word;
    int result;
    const char* part;
    const char* first;
  };
  const Case cases[] = {
      {"black-board", 1, "n", "黒い-板"},
      {"well-known", 1, "a", "有名な"},  // the entry as written
      {"black--board", 1, "n", "黒い--板"},
      {"black-xyzzy", 0, "?", "black-xyzzy"},  // one part unknown: the whole is undefined
      {"black-", 0, "?", "black-"},
  };
  for (const Case& c : cases) {
    Word w = tw(c.word);
    EXPECT_EQ(w.result, c.result) << c.word;
    EXPECT_EQ(w.part, c.part) << c.word;
    EXPECT_EQ(w.first, c.first) << c.word;
  }
}

}  // namespace
}  // namespace translatetest
