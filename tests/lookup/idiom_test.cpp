#include "engine/idiom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/options.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "engine/lookup.h"
#include "tests/lookup/lookup_fixture.h"

namespace {

using lookuptest::Found;
using lookuptest::LookupTest;

struct IdiomCase {
  const char* text;  // the word looked up is the first word; the idiom reads the rest
  int result;
  const char* first;
};

class IdiomTest : public LookupTest {
 protected:
  void expect_all(std::initializer_list<IdiomCase> cases) {
    for (const IdiomCase& c : cases) {
      Found f = look_in(c.text);
      EXPECT_EQ(f.result, c.result) << c.text;
      EXPECT_EQ(f.first, c.first) << c.text;
    }
  }
};

TEST_F(IdiomTest, KeyMatchedWordByWordAcrossSeparators) {
  open_chain("in\tprep\t中に\nin+order+to\tために\n");
  expect_all({
      {"in order to win", 1, "中に++>ために"},
      {"In Order To win", 1, "中に++>ために"},   // small letters in the key match capitals
      {"in order, to win", 1, "中に++>ために"},  // a comma is a separator
      {"in 2 order to", 1, "中に++>ために"},     // so are the numbers between the words
      {"in order.  To win", 1, "中に"},          // the sentence ends between them
      {"in order", 1, "中に"},                   // the text ends before the key does
      {"in orders to", 1, "中に"},
  });
}

TEST_F(IdiomTest, WildcardElements) {
  // No word entries: an idiom alone makes the word found, with an empty part of speech.
  open_chain("as+*+as\tと同じくらい\nlook+*\t見る\ngo+~+home\t帰る\nput+*off\t延期する\n");
  expect_all({
      {"as soon as", 1, "++>と同じくらい"},
      {"as quickly as possible", 1, "++>と同じくらい"},
      {"as as", 1, "++>と同じくらい"},  // no word skipped
      {"as soon", 0, ""},
      {"as soon.  As", 0, ""},
      {"look at it", 1, "++>見る"},  // matched as soon as a word follows the wildcard
      {"look.", 0, ""},
      {"look", 0, ""},
      {"go straight back home", 1, "++>帰る"},
      {"go home", 1, "++>帰る"},
      {"go away", 0, ""},
      {"put it off", 1, "++>延期する"},  // "*" directly followed by the word
  });
  EXPECT_EQ(look_in("as soon as").part, "");
}

TEST_F(IdiomTest, PhrasesStayShortAndWhole) {
  open_chain(
      "as+*+as\tと同じくらい\nin+order+to\tために\ngive\tv\t与える\ngive+up\tあきらめる\nit\tr\tそれ\n"
      "plan\tn\t計画\n");
  expect_all({
      {"as one two three as", 1, "++>と同じくらい"},  // three words passed over
      {"as one two three four as", 0, ""},            // not four
      {"as one. two as", 0, ""},                      // nor a word that ends a sentence
      {"in order: to win", 0, ""},                    // a colon breaks the phrase
      {"in (order) to win", 0, ""},                   // so do brackets
      {"give it up", 1, "与える++>あきらめる"},       // a pronoun between the verb and its particle
      {"give it up.", 1, "与える++>あきらめる"},
      {"give plan up", 1, "与える"},  // only a pronoun
      {"give it, up", 1, "与える"},   // with nothing but a blank after it
  });
}

TEST_F(IdiomTest, AWildcardLookAheadReadsTheTextThatStandsThereNow) {
  // The words of a text are remembered by their position: the same buffer holding another text
  // must be read anew.
  open_chain("as+*+as\tと同じくらい\n");
  char text[64];
  const struct {
    const char* text;
    int result;
  } cases[] = {{"as big so a house", 0}, {"as big as a house", 1}, {"as big so a house", 0}, {"as big as", 1}};
  for (const auto& c : cases) {
    std::strcpy(text, c.text);
    EXPECT_EQ(look_in(text).result, c.result) << c.text;
  }
}

TEST_F(IdiomTest, IdiomSwitch) {
  const std::string text = "a\tart\t一つの\nin+order+to\tために\n";
  open_chain(text);
  const char* sentence = "in order to";
  base::set_option(&base::OptionSet::idiom, 0);
  EXPECT_EQ(look_in(sentence).result, 0);
  EXPECT_EQ(used_slots(), 0);

  base::set_option(&base::OptionSet::idiom, 1);  // found, shown only through the comment display
  Found f = look_in(sentence);
  EXPECT_EQ(f.result, 1);
  EXPECT_EQ(f.part + f.first + f.second, "");
  ASSERT_EQ(used_slots(), 1);
  EXPECT_EQ(engine::comment_slot(0).record_offset, text.find("in+order"));

  base::set_option(&base::OptionSet::idiom, 2);
  EXPECT_EQ(look_in(sentence).first, "++>ために");
}

TEST_F(IdiomTest, ReferencesAndRulesInIdioms) {
  // "took" is entered as a reference to "take"; a rule reduces "taking" to "take".
  open_chain(
      "take\tv\t取る\ttake\n"
      "took\t=\ttake\t#った\t_\n"
      "take+care+of\t世話をする\tcare\n"
      "we+take+part\t参加する\t_\n",
      "", "", "VER=500\nMULTI=2\ns\tv\ting\te\t_\t_\n");
  struct Case {
    const char* text;
    const char* first;
    const char* second;
  } cases[] = {
      {"take care of it", "取る++>世話をする", "take++>care"},
      // The idiom is found while the reference is resolved; the reference's ending applies to
      // the verb, not to the end of the idiom.
      {"took care of it", "取った++>世話をする", "take++>care"},
      {"we took part", "++>参加する", ""},    // a later element through the reference
      {"we taking part", "++>参加する", ""},  // ... and through one rule
      {"we takes part", "", ""},              // no rule reduces "takes"
  };
  for (const auto& c : cases) {
    Found f = look_in(c.text);
    EXPECT_EQ(f.first, c.first) << c.text;
    EXPECT_EQ(f.second, c.second) << c.text;
  }
}

TEST_F(IdiomTest, FirstMatchingIdiomWinsInChainAndProbeOrder) {
  open_chain(
      "in+order+for\t利用者の\nwe+took+off\t離陸した\nwe+take+part\t参加する\n"
      "take\tv\t取る\n",
      "in+order+to\t専門の\nin+order\t順番に\n");
  expect_all({
      {"in order for", 1, "++>利用者の"},
      {"in order to", 1, "++>専門の"},  // the user's idiom fails, the technical's first one matches
      {"in order", 1, "++>順番に"},
      // The first idiom of "we" looks "take" up (is it a reference to "took"?) in the very
      // dictionary being searched; the search must go on with the second idiom afterwards.
      {"we take part", 1, "++>参加する"},
  });
}

TEST_F(IdiomTest, FindidiomLeavesTheCurrentDictionaryAsItFoundIt) {
  open_chain("in+order+to\tために\n", "banana\tn\tバナナ\n", "apple\tn\tりんご\n");
  dictionary::set_current_dictionary(dictionary::kBasicDictionary);
  dictionary::set_record_offset(1234);
  engine::set_text_position(" order to");
  base::Text256 first, second;
  EXPECT_EQ(engine::findidiom("in", first, second), 1);
  EXPECT_EQ(std::string(first.c_str()), "ために");
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kBasicDictionary);
  EXPECT_EQ(dictionary::record_offset(), 1234u);
  // Not found: empty outputs, same state.
  engine::set_text_position(" order");
  first.assign("x");
  EXPECT_EQ(engine::findidiom("in", first, second), 0);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kBasicDictionary);
  EXPECT_EQ(dictionary::record_offset(), 1234u);
}

TEST_F(IdiomTest, TraceShowsEachIdiomTried) {
  open_chain("in+order+to\tために\n");
  base::set_option(&base::OptionSet::trace_level, 2);
  look_in("in order to");
  EXPECT_NE(screen_.find("Idiomline:(0) in+order+to"), std::string::npos) << screen_;
}

// ---- the comment slot table ----

class CommentTest : public LookupTest {};

TEST_F(CommentTest, DueAtFirstUseThenEveryIntervalUses) {
  base::set_option(&base::OptionSet::comment_interval, 10);
  engine::setcomment(dictionary::kTechnicalDictionary, 500);
  const engine::CommentSlot& slot = engine::comment_slot(0);
  EXPECT_EQ(slot.dictionary, dictionary::kTechnicalDictionary);
  EXPECT_EQ(slot.record_offset, 500u);
  // Simulates the layout after each use: show what is due.
  std::string shown;
  for (int use = 1; use <= 23; ++use) {
    if (use > 1) engine::setcomment(dictionary::kTechnicalDictionary, 500);
    for (int i = engine::next_due_comment(0); i >= 0; i = engine::next_due_comment(i + 1)) {
      engine::mark_comment_shown(i);
      shown += std::to_string(use) + " ";
    }
  }
  EXPECT_EQ(shown, "1 11 21 ");
  EXPECT_EQ(used_slots(), 1);
}

TEST_F(CommentTest, IntervalZeroShowsNothing) {
  base::set_option(&base::OptionSet::comment_interval, 0);
  engine::setcomment(dictionary::kUserDictionary, 0);
  EXPECT_EQ(used_slots(), 0);
  // A record registered before comments were switched off is not due either.
  base::set_option(&base::OptionSet::comment_interval, 10);
  engine::setcomment(dictionary::kUserDictionary, 0);
  engine::mark_comment_shown(0);
  base::set_option(&base::OptionSet::comment_interval, 0);
  EXPECT_EQ(engine::next_due_comment(0), -1);
}

TEST_F(CommentTest, HundredSlotsThenNoMore) {
  for (std::uint32_t offset = 0; offset < 100; ++offset) engine::setcomment(dictionary::kUserDictionary, offset * 10);
  EXPECT_EQ(used_slots(), 100);
  engine::setcomment(dictionary::kUserDictionary, 5000);  // the 101st record
  engine::setcomment(dictionary::kBasicDictionary, 0);    // same offset, other dictionary
  for (int i = 0; i < engine::kCommentSlotCount; ++i) {
    EXPECT_NE(engine::comment_slot(i).record_offset, 5000u);
    EXPECT_EQ(engine::comment_slot(i).dictionary, dictionary::kUserDictionary);
  }
  // Known records still count their uses.
  engine::setcomment(dictionary::kUserDictionary, 990);
  EXPECT_EQ(engine::comment_slot(99).counter, 12);
}

TEST_F(CommentTest, ReadsTheRecordOfASlot) {
  const std::string text = "one\tn\t一\ntwo\tn\t二 ;数\n\tの二番目\nthree\tn\t三\n";
  open_chain(text);
  ASSERT_EQ(look("two").result, 1);
  ASSERT_EQ(engine::next_due_comment(0), 0);
  dictionary::set_current_dictionary(dictionary::kBasicDictionary);
  base::Text4256 record;
  EXPECT_EQ(engine::read_comment_record(0, record), 1);
  EXPECT_EQ(std::string(record.c_str()), "two\tn\t二 ;数\n\tの二番目\n");
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kUserDictionary);
  EXPECT_EQ(engine::read_comment_record(1, record), 0);  // a free slot
  EXPECT_TRUE(record.empty());
}

}  // namespace
