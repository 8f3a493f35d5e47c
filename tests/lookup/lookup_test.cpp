#include "engine/lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "base/options.h"
#include "dictionary/chain.h"
#include "engine/idiom.h"
#include "output/session.h"
#include "output/trace.h"
#include "tests/lookup/lookup_fixture.h"

namespace {

using lookuptest::Found;
using lookuptest::LookupTest;

// ---- addending ----

struct EndingCase {
  const char* text;
  const char* spec;
  const char* result;
};

TEST(AddendingTest, EditsTheEndOfATranslation) {
  const EndingCase cases[] = {
      {"行く", "った", "行く_った"},           // a plain ending is joined by "_"
      {"行く", "#った", "行った"},             // "#" deletes one double-byte character
      {"勉強する", "$する$した", "勉強した"},  // "$x$" removes a suffix that is there...
      {"勉強", "$する$した", "勉強した"},      // ...and nothing when it is not
      {"美しい", "##", "美"},
      {"run", "#ning", "runing"},  // single-byte characters one byte each
      {"い", "###た", "た"},       // more "#" than characters stop at the start
      {"", "#た", "た"},
      {"", "た", "_た"},
      {"行く", "", "行く"},                  // an empty spec changes nothing
      {"行く", "$く", "行く$く"},            // an unclosed "$" is appended literally
      {"行く", "#$っ$た", "行た"},           // "$" after "#" works on the shortened text
      {"勉強する", "$る$$す$た", "勉強た"},  // several suffixes in a row
      // a suffix whose bytes end the text but not on a character boundary is not removed:
      // ア is 0x83 0x41, so "A" is its trail byte
      {"ア", "$A$x", "アx"},
  };
  for (const EndingCase& c : cases) {
    base::Text256 text(c.text);
    engine::addending(text, c.spec);
    EXPECT_EQ(std::string(text.c_str()), c.result) << c.text << " + " << c.spec;
  }
  base::Text256 text("行く");
  engine::addending(text, nullptr);
  EXPECT_EQ(std::string(text.c_str()), "行く");
}

TEST(AddendingTest, StaysWithinTheBufferWithoutSplittingACharacter) {
  base::Text<8> text("あい");       // 4 bytes of 7
  engine::addending(text, "うえ");  // "_" and 4 more bytes: only "_" and う fit
  EXPECT_EQ(std::string(text.c_str()), "あい_う");
}

// ---- finddic and lookup in the chain ----

TEST_F(LookupTest, TranslationColumnsSetSinceAreReadAtOnce) {
  open_chain("apple\tn\t一\t二\n", "", "", "VER=500\nMULTI=2\n");
  Found f = look("apple");
  EXPECT_EQ(f.first, "一");
  EXPECT_EQ(f.second, "二");
  dictionary::set_translation_columns(dictionary::kUserDictionary, 2, 1);
  f = look("apple");
  EXPECT_EQ(f.first, "二");
  EXPECT_EQ(f.second, "一");
}

TEST_F(LookupTest, SearchesUserTechnicalAndBasicInOrder) {
  open_chain("apple\tn\tユーザーのりんご\n", "apple\tn\t専門のりんご\nbanana\tn\tバナナ\n",
             "apple\tn\tりんご\nbanana\tn\t基本のバナナ\ncherry\tn\tさくらんぼ\n");
  struct Case {
    const char* word;
    int dictionary;
    const char* first;
  } cases[] = {
      {"apple", dictionary::kUserDictionary, "ユーザーのりんご"},
      {"Apple", dictionary::kUserDictionary, "ユーザーのりんご"},  // the headword folds the text's case
      {"banana", dictionary::kTechnicalDictionary, "バナナ"},
      {"cherry", dictionary::kBasicDictionary, "さくらんぼ"},
  };
  for (const Case& c : cases) {
    Found f = look(c.word);
    EXPECT_EQ(f.result, 1) << c.word;
    EXPECT_EQ(f.part, "n") << c.word;
    EXPECT_EQ(f.first, c.first) << c.word;
    EXPECT_EQ(dictionary::current_dictionary_number(), c.dictionary) << c.word;
  }
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  EXPECT_EQ(engine::finddic("durian"), 0);
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kBasicDictionary);
  Found none = look("durian");
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.part + none.first + none.second, "");
}

TEST_F(LookupTest, Finddic2TakesOnlyWordEntries) {
  // An idiom beginning with the word, a deleted record and a headword alone on its line come
  // before the word entry and are all passed over.
  open_chain("run+away\t逃げる\n_run\tv\t消された\nrun\nrun\tv\t走る\nwalk+on\t歩き続ける\n");
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  EXPECT_EQ(engine::finddic2("run"), 1);
  EXPECT_EQ(look("run").first, "走る");
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  EXPECT_EQ(engine::finddic2("walk"), 0);
  // A dictionary that is not open is passed over.
  dictionary::set_current_dictionary(dictionary::kBasicDictionary);
  EXPECT_EQ(engine::finddic2("run"), 0);
}

TEST_F(LookupTest, TranslationColumnsAndKeepingTheSourceWord) {
  open_chain("book\tn\t本\t書物\tブック\n", "", "", "VER=500\nMULTI=3\n");
  Found f = look("book");
  EXPECT_EQ(f.first, "本");
  EXPECT_EQ(f.second, "書物");
  // With no first-translation column the word itself stands as the first translation...
  dictionary::set_translation_columns(dictionary::kUserDictionary, 0, 3);
  f = look("book");
  EXPECT_EQ(f.first, "book");
  EXPECT_EQ(f.second, "ブック");
  // ...unless the U switch says an undefined word keeps nothing.
  base::set_option(&base::OptionSet::undefined_keeps_source, 0);
  EXPECT_EQ(look("book").first, "");
}

// ---- references ----

struct ReferenceCase {
  const char* word;
  const char* part;
  const char* first;
  const char* second;
};

TEST_F(LookupTest, ReferencesBelowVersion500) {
  // One blank or tab between fields; "d" marks a reference, its rest overrides the part of speech.
  open_chain(
      "went d go #った #った\n"
      "goes dn go\n"
      "go v 行く 行きます\n"
      "gone d missing #た\n"
      "equal =a 等しい\n",
      "", "", "VER=400\nMULTI=2\n");
  const ReferenceCase cases[] = {
      {"went", "v", "行った", "行きまった"},
      {"goes", "n", "行く", "行きます"},    // no endings: the target's translations unchanged
      {"gone", "", "missinた", "missing"},  // target not found: the target word, endings applied
      {"equal", "=a", "等しい", ""},        // "=" marks nothing below VER 500
  };
  for (const ReferenceCase& c : cases) {
    Found f = look(c.word);
    EXPECT_EQ(f.result, 1) << c.word;
    EXPECT_EQ(f.part, c.part) << c.word;
    EXPECT_EQ(f.first, c.first) << c.word;
    EXPECT_EQ(f.second, c.second) << c.word;
  }
}

TEST_F(LookupTest, ReferencesFromVersion500) {
  open_chain(
      "went\t=\tgo\t#った\n"
      "studied\t=v\tstudy\t$する$した\n"
      "studies\t=\tstudy\t_\n"
      "dog\tdn\t犬\n",
      "go\tv\t行く\nstudy\tv\t勉強する\n");
  const ReferenceCase cases[] = {
      {"went", "v", "行った", ""},  // the target is found in the technical dictionary
      {"studied", "v", "勉強した", ""},
      {"studies", "v", "勉強する", ""},  // "_" is an empty field: no ending
      {"dog", "dn", "犬", ""},           // "d" marks nothing from VER 500
  };
  for (const ReferenceCase& c : cases) {
    Found f = look(c.word);
    EXPECT_EQ(f.result, 1) << c.word;
    EXPECT_EQ(f.part, c.part) << c.word;
    EXPECT_EQ(f.first, c.first) << c.word;
    EXPECT_EQ(f.second, c.second) << c.word;
  }
  // The current dictionary is the one of the last entry read: the target's.
  look("went");
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kTechnicalDictionary);
}

TEST_F(LookupTest, ReferenceCycleEndsInTheStackGuard) {
  open_chain("ping\t=\tpong\npong\t=\tping\nplain\tn\t普通\n");
  const std::uint16_t before = output::stack_position();
  base::Text256 part, first, second;
  EXPECT_THROW(engine::lookup("ping", part, first, second), output::StackOverflow);
  EXPECT_NE(screen_.find("STACKが不足気味です:"), std::string::npos);
  // Every traced frame was closed on the way out.
  EXPECT_EQ(output::stack_position(), before);
  // Lookups go on normally afterwards.
  EXPECT_EQ(look("plain").first, "普通");
}

// ---- comments ----

TEST_F(LookupTest, RegistersTheCommentOfTheRecordRead) {
  const std::string text =
      "one\tn\t一 ;数\n"                           // comment on the first line
      "two\tn\t二\n\tmore\n\t;数 (second line)\n"  // comment on a continuation line
      "three\tn\t三\nfour\tn\t四 ;not three's\n"   // a ";" after a line beginning with a letter
      "five\tn\t五\n\n\t;after an empty line\n"    // a ";" after the record has ended
      "six\tn\t六\n_old\tn\t古 ;deleted\n"         // a ";" in a deleted record
      "seven\tn\t七\n";
  open_chain(text);
  struct Case {
    const char* word;
    bool registered;
  } cases[] = {{"one", true}, {"two", true}, {"three", false}, {"five", false}, {"six", false}, {"seven", false}};
  for (const Case& c : cases) {
    engine::reset_comments();
    ASSERT_EQ(look(c.word).result, 1) << c.word;
    EXPECT_EQ(used_slots(), c.registered ? 1 : 0) << c.word;
    if (c.registered) {
      const engine::CommentSlot& slot = engine::comment_slot(0);
      EXPECT_EQ(slot.dictionary, dictionary::kUserDictionary);
      EXPECT_EQ(slot.record_offset, text.find(std::string(c.word) + "\t")) << c.word;
    }
  }
}

TEST_F(LookupTest, GuideModeSkipsCommentsAndIdioms) {
  open_chain("take\tv\t取る ;よく使う\ntake+care+of\t世話をする\n");
  engine::set_text_position(" care of it");
  output::set_guide_mode(true);
  Found f = look("take");
  EXPECT_EQ(f.first, "取る");
  EXPECT_EQ(used_slots(), 0);
  output::set_guide_mode(false);
  f = look("take");
  EXPECT_EQ(f.first, "取る++>世話をする");
  EXPECT_EQ(used_slots(), 2);  // the word's record and the idiom's
}

}  // namespace
