// The importer's output read by the program itself: a large dictionary made from a few EDICT
// lines and exception lines stands at the end of the chain user -> basic -> large.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dictionary/chain.h"
#include "engine/translate.h"
#include "grammar/rules.h"
#include "settings/dictionaries.h"
#include "tests/import/import_fixture.h"
#include "tests/lookup/lookup_fixture.h"
#include "tools/edict_import/output.h"
#include "tools/edict_import/references.h"
#include "tools/edict_import/shadow.h"
#include "tools/edict_import/wordnet.h"

namespace {

using lookuptest::Found;

constexpr char kBasic[] = "go\tv\t行く\t進む\n";
constexpr char kBasicSyn[] = "VER=500\nMULTI=2\n";

class ImportChainTest : public lookuptest::LookupTest {
 protected:
  // Writes basic, the large dictionary made from `edict` and `exc` (verb exceptions) with basic
  // as the shadow, and the chain's user dictionary (keeping the words already registered there),
  // and opens the chain largeuser -> basic -> large.
  void open_large(const std::vector<std::u8string_view>& edict, const std::vector<const char*>& exc) {
    write_file("basic.dic", kBasic);
    write_file("basic.syn", kBasicSyn);
    write_file("largeuser.dic", "mine\tr\t私のもの\t_\n");
    ASSERT_TRUE(edict_import::write_chain_user(dir_ + "/largeuser", "basic", "large"));
    edict_import::VerbClasses classes;
    std::vector<edict_import::WordRecord> words = importtest::build(edict, edict_import::Lexicon(), &classes);
    edict_import::ShadowDictionary shadow;
    ASSERT_TRUE(shadow.load(dir_ + "/basic.dic"));
    std::vector<edict_import::Exception> exceptions;
    edict_import::Exception e;
    for (const char* line : exc)
      if (edict_import::parse_exception_line(line, 'v', e)) exceptions.push_back(e);
    auto refs = edict_import::make_references(words, exceptions, &shadow, classes, edict_import::EndingOptions{});
    edict_import::OutputStats stats;
    ASSERT_TRUE(edict_import::write_dictionary(dir_ + "/large", words, refs, stats));
    reopen();
  }

  // The first translation of a word of the text, through the grammar rules if need be.
  std::string word(const char* w) {
    base::Text256 part, first, second;
    engine::transword(w, part, first, second);
    return first.c_str();
  }

  void reopen() {
    ASSERT_EQ(settings::opendics("largeuser", 0), 0) << screen_;
    grammar::loadsyn();
  }
};

TEST_F(ImportChainTest, WordsReferencesAndIdiomsAreFoundBehindTheBasicDictionary) {
  open_large({u8"走る [はしる] /(v5r,vi) (1) to run/(P)/", u8"駆ける [かける] /(v1,vi) to run/to dash/(P)/",
              u8"逃げる [にげる] /(v1,vi) to run away/(P)/", u8"歩く [あるく] /(v5k,vi) to walk/(P)/",
              u8"進む [すすむ] /(v5m,vi) to advance/(P)/", u8"行く [いく] /(v5k-s,vi) to go/(P)/"},
             {"ran run", "gone go"});
  ASSERT_TRUE(dictionary::dictionary_open(dictionary::kBasicDictionary));

  Found f = look("run");  // only in the large dictionary
  EXPECT_EQ(f.result, 1);
  EXPECT_EQ(f.part, "v");
  EXPECT_EQ(f.first, "走る");
  EXPECT_EQ(f.second, "駆ける");

  f = look("ran");  // a reference to it with the endings of both translations
  EXPECT_EQ(f.first, "走った");
  EXPECT_EQ(f.second, "駆けた");

  f = look("go");  // the basic dictionary's entry comes first
  EXPECT_EQ(f.first, "行く");
  EXPECT_EQ(f.second, "進む");
  f = look("gone");  // and the large dictionary's reference fits its translations
  EXPECT_EQ(f.part, "v");
  EXPECT_EQ(f.first, "行った");
  EXPECT_EQ(f.second, "進んだ");

  f = look_in("run away now");
  EXPECT_EQ(f.first, "走る++>逃げる");
  EXPECT_EQ(look("dash").first, "駆ける");
  EXPECT_EQ(look("mine").first, "私のもの");  // the user's own word stays
}

TEST_F(ImportChainTest, TheChainStillWorksWithoutTheLargeDictionary) {
  open_large({u8"走る [はしる] /(v5r,vi) to run/(P)/"}, {});
  EXPECT_EQ(look("run").first, "走る");
  settings::closedics();
  std::filesystem::remove(dir_ + "/large.dic");
  screen_.clear();
  ASSERT_EQ(settings::opendics("largeuser", 1), 0) << screen_;
  grammar::loadsyn();
  EXPECT_NE(screen_.find("large.dic"), std::string::npos) << screen_;  // the missing file is named
  EXPECT_EQ(look("go").first, "行く");
  EXPECT_EQ(look("run").result, 0);
}

TEST_F(ImportChainTest, TheTechnicalAndBasicDictionariesMadeIntoOneKeepTheirOrderBeforeTheLargeOne) {
  // The technical dictionary's word wins over the basic one's, as in the chain user -> tech ->
  // basic; the basic settings' rules and character classes come along; the large dictionary
  // answers only after both.
  write_file("tech.dic", "# tech\nprogram\tn\tプログラム\t_\nsource+code\tソースコード\t_\n");
  write_file("tech.syn", "VER=500\nMULTI=2\nPARENT=basic\nANNOUNCE=tech\n");
  write_file("basic.dic", "# basic\nprogram\tn\t計画\t番組\nsource\tn\t源\t_\nwalk\tv\t歩く\t_\nbag\tn\t袋\t_\n");
  write_file("basic.syn",
             "VER=500\nMULTI=2\nCHAR2='\nANNOUNCE=basic\ns\tv\t??ed\t?\t$$^た\t_\tv\n"
             "s\tv\ted\t_\t$$^た\t_\tv\ns\tn\ts\t_\t_\t_\tn\n");
  ASSERT_TRUE(edict_import::write_chain_base(dir_ + "/largebase", {dir_ + "/tech", dir_ + "/basic"}));
  ASSERT_TRUE(edict_import::write_chain_user(dir_ + "/largeuser", "largebase", "large"));
  std::vector<edict_import::WordRecord> words =
      importtest::build({u8"実行 [じっこう] /(n,vs) execution/(P)/", u8"計画 [けいかく] /(n,vs) program/(P)/",
                         u8"詰める [つめる] /(v1,vt) to bag/(P)/"},
                        edict_import::Lexicon());
  edict_import::OutputStats stats;
  ASSERT_TRUE(edict_import::write_dictionary(dir_ + "/large", words, {}, stats));
  reopen();
  EXPECT_EQ(look("program").first, "プログラム");
  EXPECT_EQ(word("programs"), "プログラム");  // basic's plural rule on the technical word
  EXPECT_EQ(look_in("source code of").first, "源++>ソースコード");
  EXPECT_EQ(word("walked"), "歩く^た");
  EXPECT_EQ(look("execution").first, "実行");
  // A rule's candidate whose first entry has another part of speech reaches a later one that
  // fits: bagged is the large dictionary's verb, not the basic dictionary's noun.
  EXPECT_EQ(word("bagged"), "詰める^た");
  EXPECT_EQ(word("bags"), "袋");
  // The settings hold the rules once, after one set of file settings.
  std::ifstream in(dir_ + "/largebase.syn", std::ios::binary);
  const std::string syn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(syn.find("ANNOUNCE=tech"), std::string::npos) << syn;
  EXPECT_NE(syn.find("CHAR2='"), std::string::npos) << syn;
  EXPECT_NE(syn.find("INXSIZE="), std::string::npos) << syn;
}

}  // namespace
