// Inflection analysis: the suffix and prefix matchers, applysyn's filters, duplicate test and
// cursor, and whole words through a real dictionary chain (walked, carries, happiness, unhappy),
// with the trace lines, the depth limit and part-of-speech agreement.
#include <string>

#include "engine/translate.h"
#include "tests/grammar/grammar_fixture.h"

namespace grammartest {
namespace {

struct Word {
  int result = 0;
  std::string part, first, second;
};

class InflectionTest : public GrammarTest {
 protected:
  // Opens a user dictionary (VER 500) with these entries and settings lines (rules).
  void open_user(const std::string& dic, const std::string& syn) { open_chain({dic, "VER=500\n" + syn}); }

  static Word translate_word(const char* word) {
    base::Text256 part, first, second;
    Word w;
    w.result = engine::transword(word, part, first, second);
    w.part = part.c_str();
    w.first = first.c_str();
    w.second = second.c_str();
    return w;
  }

  // The candidate that rule `number` (1-based) makes of `word`, or "-" when it makes none.
  static std::string apply_rule(int number, const char* word) {
    engine::set_rule_cursor(number - 1);
    base::Text256 candidate;
    const grammar::SynRule& r = grammar::syn_rules()[number - 1];
    const bool suffix = r.kind == 'S' || r.kind == 's';
    const int made = suffix ? engine::synsuffix(word, candidate) : engine::synprefix(word, candidate);
    return made ? std::string(candidate.c_str()) : "-";
  }
};

TEST_F(InflectionTest, SuffixAndPrefixMatching) {
  open_user("x\tn\tx\n",
            "S v ied y\n"    // 1
            "S v ??ing ?\n"  // 2
            "S n s _\n"      // 3
            "S v ed _\n"     // 4
            "S v ED _\n"     // 5
            "S v ing e?x\n"  // 6: no '?' in the pattern: a '?' ends the candidate
            "P a un _\n"     // 7
            "P v re ?x\n"    // 8: a prefix keeps its '?'
            "P v ?? _\n"     // 9
            "S n 語 _\n"     // 10
            "S n ?? _\n"     // 11
            "S n ?e? ?\n");  // 12
  struct Case {
    int rule;
    const char* word;
    const char* candidate;
  };
  const Case cases[] = {
      {1, "carried", "carry"},
      {2, "running", "run"},
      {2, "stopping", "stop"},
      {2, "playing", "-"},  // the two characters before "ing" differ
      {3, "cats", "cat"},
      {3, "s", "-"},  // the word must be longer than the pattern
      {4, "walked", "walk"},
      {4, "Walked", "Walk"},
      {4, "WALKED", "WALK"},  // a small letter of the pattern takes the word's capital
      {5, "walked", "-"},     // a capital of the pattern matches only itself
      {5, "WALKED", "WALK"},
      {6, "making", "make"},
      {7, "unhappy", "happy"},
      {7, "Unhappy", "happy"},
      {7, "un", "-"},
      {8, "redo", "?xdo"},
      {9, "aab", "b"},
      {9, "abc", "-"},
      {10, "英語", "英"},
      {10, "語", "-"},
      {4,
       "x\x83"
       "ed",
       "-"},                   // "ed" would begin on the second byte of テ
      {11, "a\x81\x81", "-"},  // '?' does not take half of a double-byte character
      {12, "xaea", "xa"},
      {12, "xaeb", "-"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(apply_rule(c.rule, c.word), c.candidate) << "rule " << c.rule << " on " << c.word;
}

TEST_F(InflectionTest, ApplysynPassesOverRulesByKindFilterAndDuplicate) {
  open_user("x\tn\tx\n",
            "s v ed _\n"      // 1 conjugation
            "S a ed _ _ n\n"  // 2 derivation, inflected part of speech n
            "S v ed e\n"      // 3
            "S v ed _\n");    // 4 same candidate as rule 1
  base::Text256 candidate;
  engine::set_analysis_depth(1);
  engine::set_level_word(0, "walked");

  engine::set_rule_cursor(0);
  ASSERT_EQ(engine::applysyn("walked", candidate, 0, 1, ""), 1);
  EXPECT_EQ(std::string(candidate.c_str()), "walk");
  EXPECT_EQ(engine::rule_cursor(), 0);  // left on the rule that made the candidate
  engine::set_rule_cursor(1);
  ASSERT_EQ(engine::applysyn("walked", candidate, 0, 1, ""), 1);
  EXPECT_EQ(engine::rule_cursor(), 1);

  // Conjugation rules are passed over when not allowed; the filter tests the inflected part.
  engine::set_rule_cursor(0);
  ASSERT_EQ(engine::applysyn("walked", candidate, 0, 0, ""), 1);
  EXPECT_EQ(engine::rule_cursor(), 1);
  engine::set_rule_cursor(0);
  ASSERT_EQ(engine::applysyn("walked", candidate, 0, 1, "xv"), 1);
  EXPECT_EQ(engine::rule_cursor(), 0);
  engine::set_rule_cursor(1);
  ASSERT_EQ(engine::applysyn("walked", candidate, 0, 1, "v"), 1);
  EXPECT_EQ(engine::rule_cursor(), 2);
  EXPECT_EQ(std::string(candidate.c_str()), "walke");

  // A form already on the path (slots from the first level up to the depth less one) is passed over.
  engine::set_analysis_depth(2);
  engine::set_level_word(1, "walk");
  engine::set_rule_cursor(0);
  ASSERT_EQ(engine::applysyn("walked", candidate, 0, 1, ""), 1);
  EXPECT_EQ(engine::rule_cursor(), 2);
  EXPECT_EQ(std::string(candidate.c_str()), "walke");
  engine::set_rule_cursor(0);
  ASSERT_EQ(engine::applysyn("walked", candidate, 2, 1, ""), 1);  // no slot tested
  EXPECT_EQ(engine::rule_cursor(), 0);

  // No further rule, an empty word, a cursor past the end: no candidate.
  engine::set_rule_cursor(3);
  EXPECT_EQ(engine::applysyn("walked", candidate, 0, 1, "n"), 0);
  EXPECT_EQ(engine::rule_cursor(), 4);
  engine::set_rule_cursor(0);
  EXPECT_EQ(engine::applysyn("", candidate, 0, 1, ""), 0);
  EXPECT_TRUE(candidate.empty());
  engine::set_rule_cursor(99);
  EXPECT_EQ(engine::applysyn("walked", candidate, 0, 1, ""), 0);
}

TEST_F(InflectionTest, WalkedAgreesAsVerbAndDisagreesAsNoun) {
  base::set_option(&base::OptionSet::trace_level, 2);
  open_user("walk\tv\t歩く\n", "S\tv\ted\t_\t#いた\n");
  Word w = translate_word("walked");
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.part, "v");
  EXPECT_EQ(w.first, "歩いた");
  std::string m = messages();
  const std::size_t syn = m.find(": 1:SYN :   1: walked[v] -> walk[v]\n");
  const std::size_t syn2 = m.find(": 1:SYN2:   1: walked = 歩いた,[v] 変化形の確定\n");
  ASSERT_NE(syn, std::string::npos) << m;
  ASSERT_NE(syn2, std::string::npos) << m;
  EXPECT_LT(syn, syn2);

  open_user("walk\tn\t歩み\n", "S\tv\ted\t_\t#いた\n");
  messages();
  w = translate_word("walked");
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.part, "?");
  m = messages();
  EXPECT_NE(m.find(": 1:SYN :   1: walked[v] -> walk[v]\n"), std::string::npos) << m;
  EXPECT_NE(m.find(": 1:SYN3:   1: walked[v] 活用前品詞の不一致 walk[v]!=歩み[n]\n"), std::string::npos) << m;
  EXPECT_EQ(m.find("SYN2"), std::string::npos) << m;
}

TEST_F(InflectionTest, TraceLevelOneShowsTheProgressLineOnly) {
  base::set_option(&base::OptionSet::trace_level, 1);
  open_user("walk\tv\t歩く\n", "S v ed _ #いた\n");
  messages();
  EXPECT_EQ(translate_word("walked").first, "歩いた");
  const std::string m = messages();
  EXPECT_NE(m.find("\r:SYN :walk                : \r\x1b[30C  1:\x1b[K\r"), std::string::npos) << m;
  EXPECT_EQ(m.find(":SYN2"), std::string::npos) << m;

  base::set_option(&base::OptionSet::trace_level, 0);
  EXPECT_EQ(translate_word("walked").first, "歩いた");
  EXPECT_EQ(messages(), "");
}

TEST_F(InflectionTest, HappinessNeedsTheRuleThatRestoresTheY) {
  const std::string dic = "happy\ta\t幸せな\n";
  open_user(dic, "S a ness _ #さ n\n");
  Word w = translate_word("happiness");
  EXPECT_EQ(w.result, 0);  // "happi" is not in the dictionary
  EXPECT_EQ(w.first, "happiness");

  open_user(dic, "S a ness _ #さ n\nS a iness y #さ n\n");
  w = translate_word("happiness");
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.part, "n");
  EXPECT_EQ(w.first, "幸せさ");
}

TEST_F(InflectionTest, CandidatesTakeDerivationRulesOnly) {
  const std::string dic = "carry\tv\t運ぶ\n";
  const std::string rules = "s v ies y #んでいる\nS v ly _ ように r\n";
  for (int x : {0, 1}) {
    SCOPED_TRACE("X " + std::to_string(x));
    open_user(dic, rules);
    base::set_option(&base::OptionSet::analysis_level, static_cast<std::int16_t>(x));
    const Word w = translate_word("carries");
    EXPECT_EQ(w.result, 1);
    EXPECT_EQ(w.part, "v");
    EXPECT_EQ(w.first, "運んでいる");
    EXPECT_EQ(base::options().analysis_level, x);
  }
  // "carriesly" would need the conjugation rule on the candidate "carries": never found.
  base::set_option(&base::OptionSet::analysis_level, 1);
  EXPECT_EQ(translate_word("carriesly").result, 0);
  // With the same reduction as a derivation rule whose inflected part fits, it is.
  open_user(dic, "S v ies y #んでいる v\nS v ly _ ように r\n");
  const Word w = translate_word("carriesly");
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.first, "運んでいる_ように");
  EXPECT_EQ(w.part, "r");
}

TEST_F(InflectionTest, AnalysisLevelZeroLooksCandidatesUpDirectly) {
  open_user("happy\ta\t幸せな\n", "S a iness y #さ n\nP a un _ 不 a\n");
  base::set_option(&base::OptionSet::analysis_level, 0);
  EXPECT_EQ(translate_word("unhappiness").result, 0);
  EXPECT_EQ(translate_word("unhappy").first, "不_幸せな");
  base::set_option(&base::OptionSet::analysis_level, 1);
  const Word w = translate_word("unhappiness");
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.first, "不_幸せさ");
  EXPECT_EQ(w.part, "n");
}

TEST_F(InflectionTest, EndingsOfBothColumnsForSuffixAndPrefixRules) {
  const std::string dic = "happy\ta\t幸せな\t幸福な\n";
  struct Case {
    const char* rule;
    const char* word;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"S a ily y #に #に r", "happily", "幸せに", "幸福に"},
      {"S a ily y #に _ r", "happily", "幸せに", "幸福な"},
      {"S a ily y _ _ r", "happily", "幸せな", "幸福な"},
      {"S a ily y に く r", "happily", "幸せな_に", "幸福な_く"},
      {"P a un _ 非 不 a", "unhappy", "非_幸せな", "不_幸福な"},
      {"P a un _ 不 _ a", "unhappy", "不_幸せな", "_幸福な"},  // both prefixed once one is not empty
      {"P a un _ _ _ a", "unhappy", "幸せな", "幸福な"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    open_user(dic, std::string("MULTI=2\n") + c.rule + "\n");
    const Word w = translate_word(c.word);
    EXPECT_EQ(w.result, 1);
    EXPECT_EQ(w.first, c.first);
    EXPECT_EQ(w.second, c.second);
  }
}

TEST_F(InflectionTest, PartOfSpeechAgreementAndQuestionMarkCopying) {
  struct Case {
    const char* dic_part;
    const char* base;
    const char* inflected;
    const char* part;  // nullptr: the forms do not agree
  };
  const Case cases[] = {
      {"vt3", "v", "v??", "vt3"},   {"vt3", "v", "n??", "n??"},  // the agreeing letter is not in the new part of speech
      {"vt3", "v", "av?x", "avtx"}, {"vt", "v", "v???", "vt??"},  // the dictionary's part of speech ends first
      {"nv2", "v", "v?", "v2"},     {"nv2", "vn", "v?", "v?"},    // the first agreeing letter of "nv2" is n
      {"n", "v", "v", nullptr},     {"xyz", "az", "b?", "b?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dic_part) + " " + c.base + " " + c.inflected);
    open_user(std::string("walk\t") + c.dic_part + "\t歩く\n",
              std::string("S ") + c.base + " ed _ _ " + c.inflected + "\n");
    const Word w = translate_word("walked");
    if (c.part == nullptr) {
      EXPECT_EQ(w.result, 0);
    } else {
      EXPECT_EQ(w.result, 1);
      EXPECT_EQ(w.part, c.part);
      EXPECT_EQ(w.first, "歩く");
    }
  }
}

TEST_F(InflectionTest, ACandidateEqualToTheWordIsPassedOver) {
  base::set_option(&base::OptionSet::trace_level, 2);
  open_user("walk\tv\t歩く\n", "S v ed ed\nS v ed _ #いた\n");
  messages();
  const Word w = translate_word("walked");
  EXPECT_EQ(w.first, "歩いた");
  const std::string m = messages();
  EXPECT_NE(m.find(": 1:SYN1:   1: walked[v] -> walked[v] == レベル  0 と同一語形\n"), std::string::npos) << m;
  EXPECT_NE(m.find(": 1:SYN2:   2: walked = 歩いた,[v] 変化形の確定\n"), std::string::npos) << m;
}

TEST_F(InflectionTest, TwoRulesWithTheSameCandidateAreBothAnalysed) {
  base::set_option(&base::OptionSet::trace_level, 2);
  open_user("walk\tn\t歩み\n", "S v ed _ #いた\nS n ed _ 的 n\n");
  messages();
  const Word w = translate_word("walked");
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.part, "n");
  EXPECT_EQ(w.first, "歩み_的");
  const std::string m = messages();
  const std::size_t syn3 = m.find(":SYN3:   1:");
  const std::size_t syn2 = m.find(":SYN2:   2:");
  ASSERT_NE(syn3, std::string::npos) << m;
  ASSERT_NE(syn2, std::string::npos) << m;
  EXPECT_LT(syn3, syn2);
}

TEST_F(InflectionTest, ChainsStopAtTheDepthLimit) {
  std::string rules;
  for (int k = 1; k <= 9; ++k) rules += "S n " + std::to_string(k) + " _ " + std::to_string(k) + "\n";
  open_user("base\tn\t基\n", rules);
  // Eight derivation rules in a row reach the dictionary form at depth 9.
  Word w = translate_word("base12345678");
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.first, "基_1_2_3_4_5_6_7_8");
  EXPECT_EQ(engine::analysis_depth(), 0);
  // A ninth is not tried.
  w = translate_word("base123456789");
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(engine::analysis_depth(), 0);
  // The analysis always ends with the cursor where it found it.
  engine::set_rule_cursor(5);
  translate_word("base12345678");
  EXPECT_EQ(engine::rule_cursor(), 5);
}

TEST_F(InflectionTest, RulesThatUndoEachOtherEnd) {
  base::set_option(&base::OptionSet::trace_level, 2);
  open_user("cat\tn\t猫\n", "S n s _\nS n g gs\n");
  messages();
  const Word w = translate_word("dogs");
  EXPECT_EQ(w.result, 0);
  EXPECT_NE(messages().find(": 2:SYN1:   2: dog[n] -> dogs[n] == レベル  0 と同一語形\n"), std::string::npos);
  EXPECT_EQ(translate_word("cats").first, "猫");
}

TEST_F(InflectionTest, LongAndBrokenWordsAreSafe) {
  open_user("walk\tv\t歩く\n", "S v ed _ #いた\nS v ?? ?\nP v \x82 _\n");
  const std::string long_word = std::string(250, 'a') + "ed";
  for (int level : {1, 2, 3}) {
    base::set_option(&base::OptionSet::trace_level, static_cast<std::int16_t>(level));
    messages();
    EXPECT_EQ(translate_word(long_word.c_str()).result, 0);
    EXPECT_EQ(translate_word("\x82"
                             "ed")
                  .result,
              0);
    const std::string m = messages();
    if (level == 2) {
      // A trace line longer than the message buffer still comes out whole.
      EXPECT_NE(m.find(": 1:SYN :   1: " + long_word + "[v] -> " + std::string(250, 'a') + "[v]\n"), std::string::npos)
          << m.substr(0, 2000);
    }
  }
}

TEST_F(InflectionTest, NoRulesNoAnalysis) {
  open_user("walk\tv\t歩く\n", "");
  EXPECT_EQ(grammar::syn_rule_count(), 0);
  base::Text256 part, first, second;
  EXPECT_EQ(engine::syntrans("walked", part, first, second, 1, ""), 0);
  EXPECT_EQ(translate_word("walk").first, "歩く");
}

}  // namespace
}  // namespace grammartest
