// The word-set readers of the accuracy measurement on small texts of their formats: suffix rules
// and their conditions as Hunspell writes them, stems with flags, WordNet exception lines.
#include "tests/accuracy/word_sets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace accuracytest;

// The conditions within D and within S exclude each other, so a stem takes at most one form from
// each of these flags. The PFX line must be passed over, and "s/X" must lose its "/X" on reading.
constexpr char kAffixes[] =
    "SET UTF-8\n"
    "PFX U Y 1\n"
    "PFX U   0     un         .\n"
    "SFX D Y 4\n"
    "SFX D   0     d          e\n"
    "SFX D   y     ied        [^aeiou]y\n"
    "SFX D   0     ed         [^ey]\n"
    "SFX D   0     ed         [aeiou]y\n"
    "SFX S Y 2\n"
    "SFX S   0     es         [sxzh]\n"
    "SFX S   0     s/X        [^sxzhy]\n"
    "SFX M Y 1\n"
    "SFX M   0     's         .\n";

// `flags` belong to the stem and `wanted` selects the rules read, so a form needs its rule's flag
// in both. Forms come in the order of the rules in the text, not in the order of the flags.
std::vector<std::string> forms_of(const std::string& stem, const std::string& flags, const std::string& wanted) {
  std::istringstream aff(kAffixes);
  std::vector<std::string> out;
  for (const Derived& d : expand(stem, flags, read_suffix_rules(aff, wanted))) out.push_back(d.form);
  return out;
}

TEST(WordSets, SuffixRulesFollowTheirConditions) {
  struct Case {
    const char* stem;
    const char* flags;
    std::vector<std::string> forms;
  };
  // For "carry" the rule with "[^aeiou]y" strips the y and adds "ied": "carr" + "ied" = "carried".
  // In "play" the letter before y is a vowel, so the fourth D rule adds "ed" instead.
  const Case cases[] = {
      {"hope", "D", {"hoped"}},     // e: d only
      {"carry", "D", {"carried"}},  // consonant + y: y stripped
      {"play", "D", {"played"}},    // vowel + y
      {"walk", "DSM", {"walked", "walks", "walk's"}},
      {"box", "S", {"boxes"}},
      {"walk", "U", {}},  // prefixes are not read
      {"walk", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(forms_of(c.stem, c.flags, "DSM"), c.forms) << c.stem;
  EXPECT_EQ(forms_of("walk", "DSM", "S"), std::vector<std::string>{"walks"});  // only the flags asked for
}

TEST(WordSets, ConditionsOfSeveralElementsAndMalformedOnes) {
  struct Case {
    const char* stem;
    const char* condition;
    bool fits;
  };
  // "..at" has four elements against the three letters of "cat" and fails on length alone. "y"
  // fails likewise: "[^aeiou]" needs a letter to test, and a missing one does not count as a
  // non-vowel.
  constexpr Case cases[] = {
      {"carry", "[^aeiou]y", true},
      {"play", "[^aeiou]y", false},
      {"ship", "[sxzh]", false},
      {"wish", "[sxzh]", true},
      {"a", ".", true},
      {"cat", "..at", false},
      {"cat", "c.t", true},
      {"cat", "[abc", false},
      {"y", "[^aeiou]y", false},
  };
  for (const Case& c : cases) EXPECT_EQ(condition_fits(c.stem, c.condition), c.fits) << c.stem << " " << c.condition;
}

TEST(WordSets, StemsAndExceptionLines) {
  // The "4" is skipped as the count, and the tab cuts off "po:noun" before the flags are split
  // from the word.
  std::istringstream dic("4\nwalk/BMDRZGS\nhello\nAaron/M\nco-op/SM\tpo:noun\n");
  std::vector<Stem> stems = read_stems(dic);
  ASSERT_EQ(stems.size(), 4u);
  EXPECT_EQ(stems[0].word, "walk");
  EXPECT_EQ(stems[0].flags, "BMDRZGS");
  EXPECT_EQ(stems[1].flags, "");
  EXPECT_EQ(stems[3].word, "co-op");
  EXPECT_EQ(stems[3].flags, "SM");

  EXPECT_TRUE(plain_word("walk's"));
  for (const char* w : {"", "'tis", "walks'", "co-op", "Aaron", "a_b", "b52"}) EXPECT_FALSE(plain_word(w)) << w;

  const std::string path = ::testing::TempDir() + "lxm_words_exc.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("better good well\nchildren child\nattorneys_general attorney_general\nfeet foot\nfeet feet\n", f);
    std::fclose(f);
  }
  FormBases pairs;
  ASSERT_TRUE(read_exceptions(path, pairs));
  std::remove(path.c_str());
  // The size is taken before the lookups below, because operator[] would add a missing key. "feet
  // feet" adds no base.
  EXPECT_EQ(pairs.size(), 3u);  // collocations are left out
  EXPECT_EQ(pairs["better"], (std::set<std::string>{"good", "well"}));
  EXPECT_EQ(pairs["feet"], std::set<std::string>{"foot"});  // a form is never its own base
  // The file has been removed by now, so the open fails.
  EXPECT_FALSE(read_exceptions(path, pairs));
}

}  // namespace
