// Words that EDICT's glosses alone would not give the large dictionary: computing senses (kept
// although they name a field), verbs restored from the noun of their action, and WordNet's
// names of people and places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/import/import_fixture.h"
#include "tools/edict_import/builder.h"
#include "tools/edict_import/output.h"
#include "tools/edict_import/shadow.h"
#include "tools/edict_import/wordnet.h"

namespace {

using namespace edict_import;
using importtest::build;
using importtest::records;

using Strings = std::vector<std::string>;

TEST(RestoredWordsTest, AComputingSenseIsKeptWhereAnotherFieldIsDropped) {
  // Both would fall below the lowest score as an uncommon katakana loanword of a field; the
  // computing sense is the one software text means.
  EXPECT_EQ(records({u8"フォールバック /(n) (comp) fallback/", u8"アントシアン /(n) (chem) anthocyan/"}),
            Strings{"fallback\tn\tフォールバック\t_"});
}

TEST(RestoredWordsTest, AVerbWithoutAGlossReadsAsTheNounOfItsActionWithSuru) {
  Lexicon lex;
  for (const char* v : {"modify", "specify", "configure", "lie", "wander", "install"}) lex.add('v', v);
  VerbClasses classes;
  std::vector<WordRecord> words =
      build({u8"変更 [へんこう] /(n,vs) modification/alteration/(P)/", u8"指定 [してい] /(n,vs) specification/(P)/",
             u8"設定 [せってい] /(n,vs) configuration/(P)/", u8"獅子 [しし] /(n) lion/",
             u8"放浪記 [ほうろうき] /(n) wanderment/", u8"据え付ける [すえつける] /(v1,vt) to install/",
             u8"設置 [せっち] /(n,vs) installation/(P)/"},
            lex, &classes);
  EXPECT_EQ(add_derived_verbs(words, lex, classes), 3u);
  const Strings got = order_records(words, {});
  for (const char* want : {"modify\tv\t変更する\t_", "specify\tv\t指定する\t_", "configure\tv\t設定する\t_"})
    EXPECT_NE(std::find(got.begin(), got.end(), want), got.end()) << want;
  // A short verb, a noun EDICT does not use with する, and a verb with a gloss of its own.
  for (const char* unwanted : {"lie\t", "wander\t", "install\tv\t設置する"})
    for (const std::string& line : got) EXPECT_NE(line.rfind(unwanted, 0), 0u) << line;
}

TEST(RestoredWordsTest, NamesOfPeopleAndPlacesFromWordNet) {
  // A data.noun line of noun.person (18) and one of noun.artifact (06).
  std::vector<std::string> names;
  collect_names("11118373 18 n 03 Lee 0 Robert_E._Lee 0 Robert_Edward_Lee 0 | United States general", names);
  collect_names("02958343 06 n 02 Car 0 auto 0 | a motor vehicle", names);
  collect_names("10000000 18 n 02 USA 0 Brown 1 | an acronym and a name", names);
  EXPECT_EQ(names, (Strings{"Lee", "Brown"}));

  // A name the shadow dictionary writes with its capital, and one mostly an adjective in
  // WordNet's tagged texts, stay words.
  Lexicon lex;
  lex.add_count('a', "brown", 40);
  lex.add_count('n', "lee", 1);
  ShadowDictionary shadow;
  shadow.add_line("May\tno\t5月\t五月");
  std::vector<WordRecord> words = build({u8"風下 [かざしも] /(n) lee/"}, lex);
  EXPECT_EQ(add_names(words, {"Lee", "Brown", "May"}, lex, &shadow), 1u);
  EXPECT_EQ(order_records(words, {}), (Strings{"Lee\ton\tLee\tLee", "lee\tn\t風下\t_"}));
}

}  // namespace
