// Word translation: the dictionary entry first, then the grammar rules, then splitting into known
// words by the X switch; the per-word entry with full-width folding, the retry without a final
// period, naturalisation and the recovery from the stack guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sjis.h"
#include "engine/inflection.h"
#include "output/trace.h"
#include "tests/translate/translate_fixture.h"

namespace translatetest {
namespace {

// VER 500, one translation field; a conjugation rule for -ing forms.
const char kCompounds[] =
    "black\ta\t黒い\n"
    "board\tn\t板\n"
    "eraser\tn\t消し\n"
    "run\tv\t走る\n"
    "shoes\tn\t靴\n"
    "黒\tn\tくろ\n"
    "板\tn\tいた\n"
    "ab\tn\tエービー\n"
    "c\tn\tシー\n"
    "a\tn\tエー\n"
    "b\tn\tビー\n"
    "walk\tv\t歩く\n"
    "walked\tv\t歩いた辞書形\n"
    "talk\tv\t話す\n";
const char kCompoundRules[] =
    "VER=500\n"
    "s\tv\t??ing\t?\t#っている\n"
    "S\tv\ted\t_\t#いた\n";

class TranslateTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    open_chain(kCompounds, kCompoundRules);
  }
};

struct SplitCase {
  const char* word;
  int level;
  int result;
  const char* part;
  const char* first;
};

TEST_F(TranslateTest, SplitsByAnalysisLevel) {
  const SplitCase cases[] = {
      {"blackboard", 1, 0, "", "blackboard"},
      {"blackboard", 2, 1, "n", "黒い-板"},
      {"blackboarderaser", 2, 0, "", "blackboarderaser"},
      {"blackboarderaser", 3, 1, "n", "黒い-板-消し"},
      // a left part known only through a rule
      {"runningshoes", 2, 1, "n", "走っている-靴"},
      // never cut inside a double-byte character
      {"黒板", 2, 1, "n", "くろ-いた"},
      // the second byte of ア is "A": cutting before it would give 黒 and a
      {"黒ア", 2, 0, "", "黒ア"},
      // two bytes are never split; three bytes only as two plus one
      {"ab", 2, 1, "n", "エービー"},
      {"abc", 2, 1, "n", "エービー-シー"},
      {"ba", 2, 0, "", "ba"},
  };
  for (const SplitCase& c : cases) {
    base::set_option(&base::OptionSet::analysis_level, static_cast<std::int16_t>(c.level));
    Word w = tr(c.word);
    EXPECT_EQ(w.result, c.result) << c.word << " X" << c.level;
    EXPECT_EQ(w.first, c.first) << c.word << " X" << c.level;
    if (c.result) {
      EXPECT_EQ(w.part, c.part) << c.word << " X" << c.level;
    }
    EXPECT_EQ(base::options().analysis_level, c.level) << "X restored after " << c.word;
  }
}

TEST_F(TranslateTest, EntryAsWrittenWinsOverRules) {
  EXPECT_EQ(tr("walked").first, "歩いた辞書形");
  EXPECT_EQ(tr("talked").first, "話いた");
}

TEST_F(TranslateTest, UndefinedWordKeepsSourceByUSwitch) {
  Word kept = tr("xyzzy");
  EXPECT_EQ(kept.result, 0);
  EXPECT_EQ(kept.first, "xyzzy");
  EXPECT_EQ(kept.second, "xyzzy");

  base::set_option(&base::OptionSet::undefined_keeps_source, 0);
  Word blank = tr("xyzzy");
  EXPECT_EQ(blank.result, 0);
  EXPECT_EQ(blank.first, "");
  EXPECT_EQ(blank.second, "");

  Word entry = tw("xyzzy");
  EXPECT_EQ(entry.result, 0);
  EXPECT_EQ(entry.part, "?");
}

TEST_F(TranslateTest, EmptyWordIsTranslatedAsNothing) {
  Word w = tr("");
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.first, "");
  EXPECT_EQ(w.part, "");
}

// --- transword ---

class TranswordTest : public EngineTest {};

TEST_F(TranswordTest, FullWidthWordIsPreparedToAscii) {
  open_chain("the\tart\tその\n");
  Word w = tw("ｔｈｅ");
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.part, "art");
  EXPECT_EQ(w.first, "その");
  // a full-width character that is not ASCII stays as it is
  Word kanji = tw("ｔｈｅ語");
  EXPECT_EQ(kanji.result, 0);
  EXPECT_EQ(kanji.first, "the語");
}

TEST_F(TranswordTest, FinalPeriodIsTriedWithAndWithout) {
  open_chain("U.S.\tn\t米国\netc\tadv\tなど\nus\tpron\t私たち\n");
  EXPECT_EQ(tw("U.S.").first, "米国");
  Word etc = tw("etc.");
  EXPECT_EQ(etc.result, 1);
  EXPECT_EQ(etc.first, "など");
  Word undefined = tw("xyz.");
  EXPECT_EQ(undefined.result, 0);
  EXPECT_EQ(undefined.part, "?");
  EXPECT_EQ(undefined.first, "xyz");
}

TEST_F(TranswordTest, NaturalizesBothTranslationsByNSwitch) {
  open_chain("study\tv\t勉強するする\t学ぶ学ぶ\nbook\tn\t本するする\t本\n",
             "VER=500\nMULTI=2\n1\tv\tするする\tする\n2\tv\t学ぶ学ぶ\t学ぶ\n");
  Word on = tw("study");
  EXPECT_EQ(on.first, "勉強する");
  EXPECT_EQ(on.second, "学ぶ");
  // a part of speech that shares no letter with the rules' sets
  EXPECT_EQ(tw("book").first, "本するする");

  base::set_option(&base::OptionSet::natural, 0);
  Word off = tw("study");
  EXPECT_EQ(off.first, "勉強するする");
  EXPECT_EQ(off.second, "学ぶ学ぶ");
}

TEST_F(TranswordTest, ReferenceCycleGivesStackErrorOnceAndTheNextWordTranslates) {
  open_chain("aaa\t=\tbbb\nbbb\t=\taaa\npen\tn\tペン\n");
  base::set_option(&base::OptionSet::analysis_level, 3);
  // "penaaa" reaches the cycle in its right part, which is analysed with X lowered to 2
  Word broken = tw("penaaa");
  EXPECT_EQ(broken.result, 0);
  EXPECT_EQ(broken.part, "?");
  EXPECT_EQ(broken.first, "ｽﾀｯｸｴﾗｰ");
  EXPECT_EQ(broken.second, "");
  EXPECT_EQ(count_of(screen_, "STACKが不足気味です"), 1) << screen_;
  EXPECT_EQ(base::options().analysis_level, 3);
  EXPECT_EQ(engine::analysis_depth(), 0);

  const std::uint16_t position = output::stack_position();
  Word next = tw("pen");
  EXPECT_EQ(next.result, 1);
  EXPECT_EQ(next.first, "ペン");
  EXPECT_EQ(output::stack_position(), position) << "every frame of the abandoned word was given back";
  EXPECT_EQ(tw("aaa").first, "ｽﾀｯｸｴﾗｰ");
}

// The values that a translation changes on its way down are put back by the unwinding itself,
// not by the word's entry: a stack error deep in a rule pass within a split leaves the X switch,
// the analysis depth and the rule cursor as they were.
TEST_F(TranswordTest, StackErrorUnwindsEveryChangedValue) {
  open_chain("aaa\t=\tbbb\nbbb\t=\taaa\npen\tn\tペン\n", kCompoundRules);
  base::set_option(&base::OptionSet::analysis_level, 3);
  engine::set_analysis_depth(1);
  engine::set_rule_cursor(4);
  base::Text256 part, first, second;
  // the right part "aaaing" is analysed with X lowered, and its rule leads into the cycle
  EXPECT_THROW(engine::translate("penaaaing", part, first, second, 1, ""), output::StackOverflow);
  EXPECT_EQ(base::options().analysis_level, 3);
  EXPECT_EQ(engine::analysis_depth(), 1);
  EXPECT_EQ(engine::rule_cursor(), 4);
  engine::set_analysis_depth(0);
  engine::set_rule_cursor(0);
}

TEST_F(TranswordTest, NaturalizeTraceLines) {
  open_chain("study\tv\t勉強するする\n", "VER=500\n1\tn\tX\tY\n1\tv\tするする\tする\n");
  open_result();
  base::set_option(&base::OptionSet::trace_level, 1);
  tw("study");
  // level 1: only the rule that applies
  std::string trace = result_text();
  EXPECT_EQ(count_of(trace, "\r:LXM["), 1) << trace;
  const std::string line = std::string("\r:LXM[  1] :勉強するする") + std::string(8, ' ') + "[    v]: [    v] " +
                           std::string(12, ' ') + "するする " + std::string(16, ' ') + "する\r";
  EXPECT_EQ(trace, line);

  base::set_option(&base::OptionSet::trace_level, 2);
  tw("study");
  // level 2: every rule examined: rules 0 and 1 until the replacement, then both once more
  trace = result_text().substr(trace.size());
  EXPECT_EQ(count_of(trace, "\r:LXM["), 4) << trace;
}

// A word's translation is kept through the run; where it is handed out again its idioms are looked
// for in the text there. Each case follows the ones before in the same run.
TEST_F(TranswordTest, AKeptTranslationFindsTheIdiomsOfTheTextWhereItStands) {
  open_chain("take v 取る\noff ad 離れて\ntake+off 離陸する\ncare n 世話\nhand n 手\n", "VER=500\nCHAR2=-\n");
  const struct {
    const char* text;
    const char* first;
  } cases[] = {
      {"take", "取る"},  // nothing after it: the end of a paragraph
      {"take off", "取る++>離陸する"},
      {"take care", "取る"},
      {"take off", "取る++>離陸する"},
      {"hand-take", "手-取る"},  // the parts of a compound read without the text after it
      {"hand-take off", "手-取る"},
      {"take off", "取る++>離陸する"},
  };
  for (const auto& c : cases) EXPECT_EQ(tw_in(c.text).first, c.first) << c.text;
}

// --- naturalize on its own ---

struct NaturalizeCase {
  const char* what;
  const char* part;
  std::vector<grammar::ChangeRule> rules;
  const char* in;
  const char* out;
};

TEST(Naturalize, RewritesByTheFirstApplicableRule) {
  const NaturalizeCase cases[] = {
      {"doubled ending of a verb", "v", {{"v", "するする", "する"}}, "勉強するする", "勉強する"},
      {"part of speech outside the set", "n", {{"v", "するする", "する"}}, "勉強するする", "勉強するする"},
      {"any shared letter", "nv", {{"xv", "A", "B"}}, "AA", "BB"},
      {"only the first occurrence per replacement", "n", {{"n", "AB", "C"}}, "ABxAB", "CxC"},
      {"after a replacement the table starts again", "n", {{"n", "X", "Y"}, {"n", "AB", "X"}}, "AB", "Y"},
      {"table order, not the longest text", "n", {{"n", "B", "1"}, {"n", "AB", "2"}}, "AB", "A1"},
      {"ten replacements at most", "n", {{"n", "a", "aa"}}, "a", "aaaaaaaaaaa"},
      {"never inside a double-byte character", "v", {{"v", "する", "した"}}, "モｷる", "モｷる"},
      {"empty search text never matches", "n", {{"n", "", "Z"}}, "AB", "AB"},
  };
  for (const NaturalizeCase& c : cases) {
    base::Text256 t(c.in);
    engine::naturalize(c.part, t, c.rules.data(), static_cast<int>(c.rules.size()));
    EXPECT_EQ(std::string(t.c_str()), c.out) << c.what;
  }
}

TEST(Naturalize, GrowthIsCutAtTheBufferWithoutSplittingACharacter) {
  const grammar::ChangeRule rules[] = {
      {"n", "x", "漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字x"}};
  base::Text256 t("x");
  engine::naturalize("n", t, rules, 1);
  EXPECT_LE(t.size(), 255u);
  EXPECT_GT(t.size(), 200u);
  // the text still consists of whole characters: no lead byte is left without its second byte
  for (std::size_t i = 0; i < t.size();) {
    if (base::is_lead(t[i])) {
      ASSERT_LT(i + 1, t.size()) << "cut inside a character";
      i += 2;
    } else {
      ++i;
    }
  }
}

}  // namespace
}  // namespace translatetest
