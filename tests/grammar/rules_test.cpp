// The grammar rule file: kinds of rule line, fields under both separator conventions, load order
// across the chain, table capacities and their messages, reloading with other column numbers.
#include <string>
#include <vector>

#include "base/sjis.h"
#include "grammar_fixture.h"
#include "settings/dictionaries.h"

namespace grammartest {
namespace {

constexpr char kSynFull[] = "## 文法活用ファイルの規則変化登録数が限度を超えました。\n";
constexpr char kFirstFull[] = "## 文法活用ファイルの第一訳語変化登録数が限度を超えました。\n";
constexpr char kSecondFull[] = "## 文法活用ファイルの第二訳語変化登録数が限度を超えました。\n";

// A one-entry dictionary text: the chain needs a text file to open a dictionary.
const std::string kDic = "word\tn\t語\n";

struct Rule {
  char kind;
  std::string base, pattern, replacement, first, second, inflected;
};

Rule rule(int i) {
  const grammar::SynRule& r = grammar::syn_rules()[i];
  return {r.kind, r.base_part, r.pattern, r.replacement, r.first_ending, r.second_ending, r.inflected_part};
}

void expect_rule(const Rule& want, int i) {
  SCOPED_TRACE("rule " + std::to_string(i + 1));
  ASSERT_LT(i, grammar::syn_rule_count());
  const Rule got = rule(i);
  EXPECT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.base, want.base);
  EXPECT_EQ(got.pattern, want.pattern);
  EXPECT_EQ(got.replacement, want.replacement);
  EXPECT_EQ(got.first, want.first);
  EXPECT_EQ(got.second, want.second);
  EXPECT_EQ(got.inflected, want.inflected);
}

void expect_change(const grammar::ChangeRule* table, int count, int i, const std::string& part,
                   const std::string& search, const std::string& replacement) {
  SCOPED_TRACE("change rule " + std::to_string(i));
  ASSERT_LT(i, count);
  EXPECT_EQ(std::string(table[i].part_set), part);
  EXPECT_EQ(std::string(table[i].search), search);
  EXPECT_EQ(std::string(table[i].replacement), replacement);
}

using RuleFileTest = GrammarTest;

TEST_F(RuleFileTest, ReadsEveryKindOfLineWithTabSeparatedFields) {
  open_chain({kDic,
              "VER=500\nMULTI=2\n"
              "\n"
              "S\tv\ted\t_\t#った\t#った\n"
              "s\tv\tied\ty\t#った\t_\tvt ; the rest of the line is a comment\n"
              "P  a   un _ 非 不\n"
              "1\tv\tするする\tする\n"
              "2\tn\tもの\tこと\n"
              "; S v x y #a #b\n"
              "FORMAT=(訳語)\n"});
  ASSERT_EQ(grammar::syn_rule_count(), 3);
  expect_rule({'S', "v", "ed", "", "#った", "#った", "v"}, 0);
  expect_rule({'s', "v", "ied", "y", "#った", "", "vt"}, 1);
  expect_rule({'P', "a", "un", "", "非", "不", "a"}, 2);
  // An absent inflected part of speech is the base part of speech's own text.
  EXPECT_EQ(grammar::syn_rules()[0].inflected_part, grammar::syn_rules()[0].base_part);
  ASSERT_EQ(grammar::first_change_count(), 1);
  expect_change(grammar::first_change_rules(), grammar::first_change_count(), 0, "v", "するする", "する");
  ASSERT_EQ(grammar::second_change_count(), 1);
  expect_change(grammar::second_change_rules(), grammar::second_change_count(), 0, "n", "もの", "こと");
  EXPECT_EQ(messages().find("##"), std::string::npos);
}

TEST_F(RuleFileTest, FirstFieldDecidesTheKind) {
  struct Case {
    const char* settings;  // VER and MULTI
    const char* line;
    int syn, first, second;
  };
  const Case cases[] = {
      {"VER=500\nMULTI=2\n", "1 v a b", 0, 1, 0}, {"VER=500\nMULTI=2\n", "2 v a b", 0, 0, 1},
      {"VER=500\nMULTI=1\n", "1 v a b", 0, 1, 0}, {"VER=500\nMULTI=1\n", "2 v a b", 0, 0, 0},  // no second column
      {"VER=500\nMULTI=1\n", "0 v a b", 0, 0, 1},                                              // the second column is 0
      {"VER=500\nMULTI=2\n", "3 v a b", 0, 0, 0}, {"VER=500\nMULTI=2\n", "12 v a b", 0, 0, 0},
      {"VER=500\n", "S v ed", 1, 0, 0},           {"VER=500\n", "s v ed", 1, 0, 0},
      {"VER=500\n", "P a un", 1, 0, 0},           {"VER=500\n", "p a un", 1, 0, 0},
      {"VER=500\n", "SS v ed", 0, 0, 0},          {"VER=500\n", "S1 v ed", 0, 0, 0},
      {"VER=500\n", "x v ed", 0, 0, 0},           {"VER=500\n", "_ v ed", 0, 0, 0},
      {"VER=500\n", " \t S v ed", 1, 0, 0},                                 // leading blanks are skipped from VER 500
      {"VER=400\n", " S v ed", 0, 0, 0},                                    // below 500 the first field is empty
      {"VER=400\n", "S v ed", 1, 0, 0},           {"", "S v ed", 1, 0, 0},  // no VER: 400
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + "line: " + c.line);
    open_chain({kDic, std::string(c.settings) + c.line + "\n"});
    EXPECT_EQ(grammar::syn_rule_count(), c.syn);
    EXPECT_EQ(grammar::first_change_count(), c.first);
    EXPECT_EQ(grammar::second_change_count(), c.second);
  }
}

TEST_F(RuleFileTest, FieldsFollowTheSeparatorConventionOfTheVersion) {
  struct Case {
    const char* settings;
    const char* line;
    Rule want;
  };
  const Case cases[] = {
      // Below 500 exactly one blank separates fields: two in a row give an empty field.
      {"VER=400\n", "S v  ed x", {'S', "v", "", "ed", "x", "", "v"}},
      {"VER=500\n", "S v  ed x", {'S', "v", "ed", "x", "", "", "v"}},
      // "_" is an empty field only from 500.
      {"VER=400\n", "S v _ ab _", {'S', "v", "_", "ab", "_", "", "v"}},
      {"VER=500\n", "S v _ ab _", {'S', "v", "", "ab", "", "", "v"}},
      // Missing fields read empty; the inflected part of speech then is the base.
      {"VER=500\n", "S v ing", {'S', "v", "ing", "", "", "", "v"}},
      {"VER=500\n", "S", {'S', "", "", "", "", "", ""}},
      // A ";" ends the fields: what follows it is a comment.
      {"VER=500\n", "S a ly;n comment", {'S', "a", "ly", "", "", "", "a"}},
      {"VER=500\nMULTI=3\n", "S a ly _ に x なに n", {'S', "a", "ly", "", "に", "x", "n"}},
      {"VER=500\nMULTI=3\n", "S a ly _ に ; n", {'S', "a", "ly", "", "に", "", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + "line: " + c.line);
    // A second line shows that the first one did not eat into it.
    open_chain({kDic, std::string(c.settings) + c.line + "\nP x re\n"});
    ASSERT_EQ(grammar::syn_rule_count(), 2);
    expect_rule(c.want, 0);
    expect_rule({'P', "x", "re", "", "", "", "x"}, 1);
  }
}

TEST_F(RuleFileTest, RulesKeepTheOrderUserTechnicalBasic) {
  open_chain({kDic, "VER=500\nS v u1\n1 v U U\nS v u2\n"}, {kDic, "VER=500\nS v t1\n1 v T T\n"},
             {kDic, "VER=500\nS v b1\n1 v B B\n"});
  ASSERT_EQ(grammar::syn_rule_count(), 4);
  const char* order[] = {"u1", "u2", "t1", "b1"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rule(i).pattern, order[i]) << i;
  ASSERT_EQ(grammar::first_change_count(), 3);
  EXPECT_EQ(std::string(grammar::first_change_rules()[0].search), "U");
  EXPECT_EQ(std::string(grammar::first_change_rules()[1].search), "T");
  EXPECT_EQ(std::string(grammar::first_change_rules()[2].search), "B");
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kBasicDictionary);
}

TEST_F(RuleFileTest, FullTablesAreReportedOncePerExtraLineAndLoadingGoesOn) {
  std::string user = "VER=500\nMULTI=2\n", tech = "VER=500\nMULTI=2\n", basic = "VER=500\nMULTI=2\n";
  for (int i = 0; i < 600; ++i) user += "S v u" + std::to_string(i) + "\n";
  for (int i = 0; i < 401; ++i) tech += "s v t" + std::to_string(i) + "\n";  // one too many
  for (int i = 0; i < 1001; ++i) basic += "1 v b" + std::to_string(i) + " x\n2 v c" + std::to_string(i) + " y\n";
  basic += "P a last\n";  // a second extra rule line: a second message
  open_chain({kDic, user}, {kDic, tech}, {kDic, basic});

  EXPECT_EQ(grammar::syn_rule_count(), grammar::kRuleCapacity);
  EXPECT_EQ(rule(599).pattern, "u599");
  EXPECT_EQ(rule(999).pattern, "t399");
  EXPECT_EQ(grammar::first_change_count(), grammar::kRuleCapacity);
  EXPECT_EQ(std::string(grammar::first_change_rules()[999].search), "b999");
  EXPECT_EQ(grammar::second_change_count(), grammar::kRuleCapacity);
  EXPECT_EQ(std::string(grammar::second_change_rules()[999].search), "c999");
  const std::string m = messages();
  EXPECT_EQ(count_of(m, kSynFull), 2);
  EXPECT_EQ(count_of(m, kFirstFull), 1);
  EXPECT_EQ(count_of(m, kSecondFull), 1);
}

TEST_F(RuleFileTest, ReloadingWithOtherColumnsReadsTheDigitsAnew) {
  open_chain({kDic, "VER=500\nMULTI=2\n1 v A B\n2 v C D\nS v ed _ x y\n"});
  ASSERT_EQ(grammar::first_change_count(), 1);
  EXPECT_EQ(std::string(grammar::first_change_rules()[0].search), "A");
  expect_rule({'S', "v", "ed", "", "x", "y", "v"}, 0);

  // What the B option does: free the rules, change the columns, load again.
  grammar::freesyn();
  EXPECT_EQ(grammar::syn_rule_count() + grammar::first_change_count() + grammar::second_change_count(), 0);
  dictionary::set_translation_columns(dictionary::kUserDictionary, 2, 1);
  grammar::loadsyn();
  ASSERT_EQ(grammar::first_change_count(), 1);
  EXPECT_EQ(std::string(grammar::first_change_rules()[0].search), "C");
  ASSERT_EQ(grammar::second_change_count(), 1);
  EXPECT_EQ(std::string(grammar::second_change_rules()[0].search), "A");
  expect_rule({'S', "v", "ed", "", "y", "x", "v"}, 0);

  // Both columns the same digit: the line is a first-translation change rule.
  grammar::freesyn();
  dictionary::set_translation_columns(dictionary::kUserDictionary, 1, 1);
  grammar::loadsyn();
  ASSERT_EQ(grammar::first_change_count(), 1);
  EXPECT_EQ(std::string(grammar::first_change_rules()[0].search), "A");
  EXPECT_EQ(grammar::second_change_count(), 0);

  // Loading again without freeing does not pile up rules.
  grammar::loadsyn();
  EXPECT_EQ(grammar::syn_rule_count(), 1);
  EXPECT_EQ(grammar::first_change_count(), 1);
}

TEST_F(RuleFileTest, DamagedFilesAreReadWithoutHarm) {
  const std::string long_field(300, 'a');
  open_chain({kDic, std::string("VER=500\r\n") +
                        "S\tv\ted\t_\t#った\r\n"  // CR LF line ends
                        "\x81\n"                  // a lead byte without its trail byte
                        "\xff\x1a\x01 S v garbage\n"
                        "S v " +
                        long_field +
                        " x\n"
                        "S v \x82"  // a broken character inside a rule
                        "\n"
                        "s\tv\ties\ty"});  // no line feed at the end
  ASSERT_EQ(grammar::syn_rule_count(), 5);
  expect_rule({'S', "v", "ed", "", "#った", "", "v"}, 0);
  EXPECT_EQ(rule(1).pattern, "garbage");  // control bytes read as blanks, skipped from VER 500
  EXPECT_LE(rule(2).pattern.size(), 253u);
  EXPECT_EQ(rule(3).kind, 'S');
  expect_rule({'s', "v", "ies", "y", "", "", "v"}, 4);
}

TEST_F(RuleFileTest, DictionaryWithoutSettingsFileAddsNothing) {
  write_file("user.dic", kDic);
  ASSERT_EQ(settings::opendics("user", 0), 0);
  EXPECT_EQ(grammar::syn_rule_count(), 0);
  settings::closedics();
  // Closing the chain releases the rules.
  open_chain({kDic, "S v ed\n1 v a b\n"});
  EXPECT_EQ(grammar::syn_rule_count(), 1);
  settings::closedics();
  EXPECT_EQ(grammar::syn_rule_count() + grammar::first_change_count(), 0);
}

TEST_F(RuleFileTest, ContextRulesAreReadWithTheirTranslationColumns) {
  open_chain({kDic,
              "VER=500\nMULTI=2\n"
              "C\thas\tx\tdr\tvx\tた\t(完了)\tしてしまった\n"
              "C that c _ rt _ ということ ; only a first translation\n"
              "C\n"            // a rule for no word is no rule
              "CC x a b\n"});  // nor is a longer first field
  ASSERT_EQ(grammar::context_rule_count(), 2);
  const grammar::ContextRule& has = grammar::context_rules()[0];
  EXPECT_EQ(std::string(has.word) + "|" + has.part + "|" + has.skip_parts + "|" + has.next_parts + "|" +
                has.next_ending + "|" + has.first + "|" + has.second,
            "has|x|dr|vx|た|(完了)|してしまった");
  const grammar::ContextRule& that = grammar::context_rules()[1];
  EXPECT_EQ(std::string(that.skip_parts) + "|" + that.next_ending + "|" + that.first + "|" + that.second,
            "||ということ|");
  EXPECT_EQ(grammar::syn_rule_count() + grammar::first_change_count() + grammar::second_change_count(), 0);
  EXPECT_EQ(std::string(has.before_parts) + "|" + has.next_reads, "|");

  // The two optional fields after the translations: the word before's parts, the next word's reading.
  open_chain({kDic,
              "VER=500\nMULTI=2\n"
              "C\tis\tx\tad\tv\tた\t(受身)\t_\t_\t2#る\n"
              "C\tthat\tr\t_\trt\t_\tところの\t_\tn ; a comment\n"});
  ASSERT_EQ(grammar::context_rule_count(), 2);
  const grammar::ContextRule& is = grammar::context_rules()[0];
  EXPECT_EQ(std::string(is.first) + "|" + is.second + "|" + is.before_parts + "|" + is.next_reads, "(受身)|||2#る");
  const grammar::ContextRule& relative = grammar::context_rules()[1];
  EXPECT_EQ(std::string(relative.before_parts) + "|" + relative.next_reads, "n|");

  std::string many = "VER=500\n";
  for (int i = 0; i <= grammar::kRuleCapacity; ++i) many += "C w" + std::to_string(i) + " x _ v _ a b\n";
  open_chain({kDic, many});
  EXPECT_EQ(grammar::context_rule_count(), grammar::kRuleCapacity);
  EXPECT_EQ(count_of(messages(), "## 文法活用ファイルの文脈規則登録数が限度を超えました。\n"), 1);
  settings::closedics();
  EXPECT_EQ(grammar::context_rule_count(), 0);
}

// What the rule indexes must hand out, worked out from the tables rule by rule.
std::vector<int> listed(grammar::RuleList list) { return std::vector<int>(list.rules, list.rules + list.count); }

std::vector<int> edge_rules_by_scan(unsigned char b, bool suffixes) {
  std::vector<int> out;
  for (int i = 0; i < grammar::syn_rule_count(); ++i) {
    const grammar::SynRule& r = grammar::syn_rules()[i];
    if ((r.kind == 'S' || r.kind == 's') == suffixes && r.edge_bytes.has(b)) out.push_back(i);
  }
  return out;
}

std::vector<int> context_rules_by_scan(unsigned char b) {
  std::vector<int> out;
  for (int i = 0; i < grammar::context_rule_count(); ++i) {
    const auto first = static_cast<unsigned char>(grammar::context_rules()[i].word[0]);
    if (first == '?' || first == '*' || first == '~' || first == b || (first >= 'a' && first <= 'z' && b == first - 32))
      out.push_back(i);
  }
  return out;
}

// The change rules that can change `text` for a word of part of speech `part`, by the definition.
std::vector<int> change_rules_by_scan(const grammar::ChangeRule* rules, int count, const char* text, const char* part) {
  const grammar::TextBytes t = grammar::TextBytes::of(text);
  const base::ByteSet parts = base::ByteSet::of(part);
  std::vector<int> out;
  for (int i = 0; i < count; ++i) {
    // A search text must have no byte the translation lacks; its single-byte characters (a lead
    // byte that ends it aside) must stand single in the translation too.
    grammar::TextBytes s;
    for (const char* p = rules[i].search; *p != '\0';) {
      const std::size_t n = base::sjis_length(p);
      s.bytes.add(static_cast<unsigned char>(p[0]));
      if (n == 2)
        s.bytes.add(static_cast<unsigned char>(p[1]));
      else if (!base::is_lead(p[0]))
        s.singles.add(static_cast<unsigned char>(p[0]));
      p += n;
    }
    if (!s.bytes.empty() && s.bytes.within(t.bytes) && s.singles.within(t.singles) &&
        base::ByteSet::of(rules[i].part_set).intersects(parts))
      out.push_back(i);
  }
  return out;
}

std::vector<int> candidates(grammar::ChangeTable table, const char* text, const char* part) {
  grammar::RuleSet set;
  grammar::candidate_change_rules(table, grammar::TextBytes::of(text), base::ByteSet::of(part), set);
  std::vector<int> out;
  for (int i = set.next(0); i < grammar::kRuleCapacity; i = set.next(i + 1)) out.push_back(i);
  return out;
}

void expect_indexes_match_the_tables() {
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    SCOPED_TRACE("byte " + std::to_string(b));
    EXPECT_EQ(listed(grammar::suffix_rules_ending_in(c)), edge_rules_by_scan(c, true));
    EXPECT_EQ(listed(grammar::prefix_rules_starting_with(c)), edge_rules_by_scan(c, false));
    EXPECT_EQ(listed(grammar::context_rules_starting_with(c)), context_rules_by_scan(c));
  }
  const char* texts[] = {"走る^た", "する_", "ない", "AB", "", "^", "書かれた", "x\x82"};
  for (const char* text : texts) {
    for (const char* part : {"v", "n", "vn", "a"}) {
      SCOPED_TRACE(std::string(text) + " / " + part);
      EXPECT_EQ(candidates(grammar::ChangeTable::kFirst, text, part),
                change_rules_by_scan(grammar::first_change_rules(), grammar::first_change_count(), text, part));
      EXPECT_EQ(candidates(grammar::ChangeTable::kSecond, text, part),
                change_rules_by_scan(grammar::second_change_rules(), grammar::second_change_count(), text, part));
    }
  }
}

TEST_F(RuleFileTest, IndexesHandOutWhatTheTablesHoldAndFollowEveryReload) {
  const std::string rules =
      "VER=500\nMULTI=2\n"
      "s v ed _ #った #った\ns n ?s _ _ _\nS a 語 _ x y\ns v ies y\np a un _ x y\nP n ?x _\nS v \x82\xa0 _\n"
      "s v x\\n\n"
      "1 v ^た た\n1 n する_ する\n1 v な ナ\n1 x B b\n1 v _ x\n1 v A a\n"
      "2 v ^た た\n2 nv AB ab\n2 v \x82 x\n"
      "C has x dr vx た (完了) してしまった\nC ?at x _ v a b\nC Is x _ v a b\nC *s x _ v a b\nC ~ x _ v a b\n";
  open_chain({kDic, rules}, {kDic, "VER=500\nMULTI=2\ns v ing _\nS n er _\n1 n た だ\nC the x _ n a b\n"});
  ASSERT_GT(grammar::syn_rule_count(), 8);
  ASSERT_GT(grammar::context_rule_count(), 4);
  expect_indexes_match_the_tables();

  // Another load, the indexes asked for in between: they follow the new tables.
  open_chain({kDic, "VER=500\nMULTI=2\nP v re _\n2 n の こと\nC a x _ n a b\n"});
  ASSERT_EQ(grammar::syn_rule_count(), 1);
  expect_indexes_match_the_tables();
  EXPECT_EQ(listed(grammar::prefix_rules_starting_with('r')), std::vector<int>{0});

  grammar::freesyn();
  expect_indexes_match_the_tables();
  EXPECT_EQ(grammar::suffix_rules_ending_in('s').count, 0);
}

}  // namespace
}  // namespace grammartest
