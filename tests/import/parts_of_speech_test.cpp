// Words that English uses as two content parts of speech, and inflected forms that WordNet does
// not know as words of their own: what the importer makes of them so that the grammar rules and
// the references of the chain reach the base.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/import/import_fixture.h"
#include "tools/edict_import/output.h"
#include "tools/edict_import/references.h"
#include "tools/edict_import/shadow.h"
#include "tools/edict_import/wordnet.h"

namespace {

using namespace edict_import;
using importtest::build;
using importtest::records;
using Strings = std::vector<std::string>;

Lexicon lexicon_of(const std::vector<std::pair<char, const char*>>& lemmas) {
  Lexicon lex;
  for (const auto& [letter, word] : lemmas) lex.add(letter, word);
  return lex;
}

std::vector<Exception> verb_exceptions(const std::vector<const char*>& lines) {
  std::vector<Exception> list;
  Exception e;
  for (const char* line : lines)
    if (parse_exception_line(line, 'v', e)) list.push_back(e);
  return list;
}

Strings reference_lines(const std::vector<ReferenceRecord>& refs) {
  Strings lines;
  for (const auto& r : refs) lines.push_back(format_reference(r));
  return lines;
}

TEST(PartsOfSpeechTest, ASecondContentPartOfSpeechThatWordNetGivesTakesTheSecondTranslation) {
  const std::vector<std::u8string_view> edict = {u8"予算 [よさん] /(n,vs) budget/(P)/",
                                                 u8"お買い得 [おかいどく] /(n) budget/bargain/(P)/",
                                                 u8"狭い [せまい] /(adj-i) narrow/(P)/",
                                                 u8"狭まる [せばまる] /(v5r,vi) to narrow/(P)/",
                                                 u8"騒がせる [さわがせる] /(v1,vt) (arch) to alarm/",
                                                 u8"警報 [けいほう] /(n) alarm/(P)/"};
  struct Case {
    Lexicon lexicon;
    Strings expected;
  };
  const Case cases[] = {
      // WordNet knows budget and narrow in both parts: the best translation of the second part
      // becomes the second one. The archaic verb of "alarm" scores too low to be taken, so the
      // verb that WordNet gives it is made from the noun with する.
      {lexicon_of({{'n', "budget"}, {'v', "budget"}, {'a', "narrow"}, {'v', "narrow"}, {'n', "alarm"}, {'v', "alarm"}}),
       {"alarm\tnv\t警報\t警報する", "bargain\tn\tお買い得\t_", "budget\tnv\t予算\t予算する",
        "narrow\tav\t狭い\t狭まる"}},
      // Without WordNet's word for it a part of EDICT's alone is not added.
      {lexicon_of({{'n', "budget"}, {'a', "narrow"}}),
       {"alarm\tn\t警報\t_", "bargain\tn\tお買い得\t_", "budget\tn\t予算\tお買い得", "narrow\ta\t狭い\t_"}},
  };
  for (const Case& c : cases) {
    Strings got;
    for (const auto& line : records(edict, c.lexicon))
      if (line.find('+') == std::string::npos) got.push_back(line.substr(0, line.find("\t;")));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(PartsOfSpeechTest, AVerbOfTheSecondPartGivesItsFormToBothTranslations) {
  // The base in the large dictionary itself (予算 n, 予算する v) and in the shadow dictionary
  // (間違い n, 間違える v): the reference replaces the noun by the verb's form.
  VerbClasses classes;
  Lexicon lex = lexicon_of({{'n', "budget"}, {'v', "budget"}});
  std::vector<WordRecord> words =
      build({u8"予算 [よさん] /(n,vs) budget/(P)/", u8"間違える [まちがえる] /(v1,vt) to mistake/(P)/",
             u8"間違い [まちがい] /(n) mistake/(P)/"},
            lex, &classes);
  ShadowDictionary shadow;
  shadow.add_line("mistake\tnv\t間違い\t間違える");
  auto refs = make_references(words, verb_exceptions({"budgetted budget", "mistook mistake"}), &shadow, classes,
                              EndingOptions{}, &lex);
  EXPECT_EQ(reference_lines(refs),
            (Strings{"budgetted\t=v\tbudget\t##予算した\t$する$した", "mistook\t=v\tmistake\t###間違えた\t#た"}));
}

TEST(PartsOfSpeechTest, AnInflectedFormKeepsItsOwnEntryOnlyAsAWordOfWordNet) {
  // "setting" is a noun of WordNet, "getting" only a form of get: its common noun entry gives way
  // to the reference.
  VerbClasses classes;
  Lexicon lex = lexicon_of({{'v', "get"}, {'v', "set"}, {'n', "setting"}, {'n', "book"}});
  std::vector<WordRecord> words = build({u8"得る [える] /(v1,vt) to get/(P)/", u8"置く [おく] /(v5k,vt) to set/(P)/",
                                         u8"頂戴 [ちょうだい] /(n) getting/(P)/", u8"場面 [ばめん] /(n) setting/(P)/"},
                                        lex, &classes);
  auto refs =
      make_references(words, verb_exceptions({"getting get", "setting set"}), nullptr, classes, EndingOptions{}, &lex);
  EXPECT_EQ(reference_lines(refs), Strings{"getting\t=v\tget\t#ている\t_"});
  auto has = [&](const char* key) {
    return std::any_of(words.begin(), words.end(), [&](const WordRecord& w) { return w.key == key; });
  };
  EXPECT_TRUE(has("setting"));
  EXPECT_FALSE(has("getting"));

  // A common plural that WordNet does not list is left to the grammar rules; without the
  // lexicon the score alone decides, and it stays.
  const std::vector<std::u8string_view> plural = {u8"本 [ほん] /(n) book/(P)/", u8"書籍 [しょせき] /(n) books/(P)/"};
  std::vector<WordRecord> with = build(plural, lex), without = build(plural, lex);
  EXPECT_EQ(drop_regular_forms(with, nullptr, &lex), 1u);
  EXPECT_EQ(drop_regular_forms(without, nullptr), 0u);
}

}  // namespace
