#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "engine/lookup.h"
#include "tests/import/import_fixture.h"
#include "tools/edict_import/convert.h"
#include "tools/edict_import/edict.h"
#include "tools/edict_import/endings.h"
#include "tools/edict_import/gloss.h"
#include "tools/edict_import/output.h"
#include "tools/edict_import/references.h"
#include "tools/edict_import/wordnet.h"

namespace {

using namespace edict_import;
using importtest::build;
using importtest::euc;
using importtest::records;

using Strings = std::vector<std::string>;

// ---- EDICT lines ----

TEST(EdictLineTest, HeadwordReadingSensesAndTags) {
  EdictEntry e;
  ASSERT_TRUE(parse_edict_line(euc(u8"走る [はしる] /(v5r,vi) (1) to run/(v5r,vi) (2) to drive/to travel/(P)/\n"), e));
  EXPECT_EQ(e.kanji, euc(u8"走る"));
  EXPECT_EQ(e.kana, euc(u8"はしる"));
  EXPECT_TRUE(e.common);
  ASSERT_EQ(e.senses.size(), 2u);
  EXPECT_EQ(e.senses[0].pos, (Strings{"v5r", "vi"}));
  EXPECT_EQ(e.senses[0].number, 1);
  ASSERT_EQ(e.senses[1].glosses.size(), 2u);
  EXPECT_EQ(e.senses[1].glosses[1].text, "to travel");

  // A kana-only entry; tags of the written form, of a sense, and of one gloss.
  ASSERT_TRUE(parse_edict_line(
      euc(u8"いさぎ良い [いさぎよい] /(iK) (adj-i) (1) manly/(adj-i) (2) (arch) pure/(col) clean/"), e));
  EXPECT_FALSE(e.common);
  EXPECT_EQ(e.tags, Strings{"iK"});
  ASSERT_EQ(e.senses.size(), 2u);
  EXPECT_EQ(e.senses[1].tags, Strings{"arch"});
  EXPECT_EQ(e.senses[1].glosses[1].tags, Strings{"col"});
  ASSERT_TRUE(parse_edict_line(euc(u8"いい /(adj-ix) good/(P)/"), e));
  EXPECT_TRUE(e.kanji.empty());
  EXPECT_EQ(e.kana, euc(u8"いい"));

  // An unnumbered sense keeps its codes for every gloss; an annotation with blanks is not a tag,
  // and a dialect tag ends with ":".
  ASSERT_TRUE(parse_edict_line(euc(u8"駆ける [かける] /(v1,vi) to run/(of a horse) to gallop/(ksb:) to dash/"), e));
  ASSERT_EQ(e.senses.size(), 1u);
  ASSERT_EQ(e.senses[0].glosses.size(), 3u);
  EXPECT_EQ(e.senses[0].glosses[1].text, "(of a horse) to gallop");
  EXPECT_EQ(e.senses[0].glosses[2].tags, Strings{"ksb:"});
}

TEST(EdictLineTest, LinesThatAreNoEntries) {
  EdictEntry e;
  for (const char* line : {"", "/", "word", "x [y /(n) z/", "x [] /(n) z/", " /(n) z/", "x /(P)/", "x /(n) (1)/"})
    EXPECT_FALSE(parse_edict_line(line, e)) << line;
}

// ---- Glosses to keys ----

TEST(GlossTest, KeysOfGlosses) {
  struct Case {
    const char* gloss;
    const char* key;  // nullptr: no key
    bool verb, annotated, inside, dropped;
  };
  const Case cases[] = {
      {"to run", "run", true, false, false, false},
      {"to run (of a vehicle)", "run", true, true, false, false},
      {"(of a vehicle) to drive", "drive", true, true, true, false},
      {"a dog", "dog", false, false, false, false},
      {"the Netherlands", "Netherlands", false, false, false, false},
      {"a", "a", false, false, false, false},
      {"to take care of (someone)", "take+care+of", true, true, false, false},
      {"to lose one's temper", "lose+*+temper", true, false, false, false},
      {"to enjoy oneself", "enjoy", true, false, false, true},
      {"well-known", "well-known", false, false, false, false},  // one word, as the chain reads it
      {"be quiet!", "be+quiet", false, false, false, false},
      {"\"as above\" mark", "as+above+mark", false, false, false, false},
      {"pure (heart, friendship, etc.)", "pure", false, true, false, false},
      {"eh?", "eh", false, false, false, false},
      {"don't", nullptr, false, false, false, false},
      {"T\xC5\x8Dkaid\xC5\x8D", nullptr, false, false, false, false},  // not ASCII
      {"1st", nullptr, false, false, false, false},
      {"e.g. this", nullptr, false, false, false, false},
      {"to run at full speed today", nullptr, false, false, false, false},  // five words: a phrase
      {"one's own", nullptr, false, false, false, false},                   // a key must begin with a word
      {"(unbalanced", nullptr, false, false, false, false},
      {"a)b", nullptr, false, false, false, false},
      {"self-", nullptr, false, false, false, false},
      {"", nullptr, false, false, false, false},
  };
  for (const Case& c : cases) {
    GlossKey k;
    bool ok = normalize_gloss(c.gloss, k);
    if (c.key == nullptr) {
      EXPECT_FALSE(ok) << c.gloss;
      continue;
    }
    ASSERT_TRUE(ok) << c.gloss;
    EXPECT_EQ(k.key(), c.key) << c.gloss;
    EXPECT_EQ(k.verb, c.verb) << c.gloss;
    EXPECT_EQ(k.annotated, c.annotated) << c.gloss;
    EXPECT_EQ(k.annotated_inside, c.inside) << c.gloss;
    EXPECT_EQ(k.placeholder_dropped, c.dropped) << c.gloss;
  }
}

TEST(GlossTest, PartOfSpeechAndJapaneseForm) {
  Lexicon lex;
  lex.add('a', "wooden");
  lex.add('n', "horse");
  lex.add('n', "today");
  lex.add('d', "today");
  struct Case {
    Strings pos;
    const char* gloss;
    char letter;
    const char* suffix;
    VerbClass verb;
    bool penalised;
  };
  const Case cases[] = {
      {{"v5r", "vi"}, "to run", 'v', "", VerbClass::kGodanR, false},
      {{"v5k-s", "vi"}, "to go", 'v', "", VerbClass::kIku, false},
      {{"n", "vs"}, "to study", 'v', "する", VerbClass::kSuru, false},
      {{"n", "vs"}, "study", 'n', "", VerbClass::kNone, false},
      {{"adj-na"}, "quiet", 'a', "な", VerbClass::kNone, false},
      {{"adj-i"}, "beautiful", 'a', "", VerbClass::kNone, false},
      {{"adj-t", "adv-to"}, "calm", 'a', "たる", VerbClass::kNone, false},
      {{"n", "adj-no"}, "wooden", 'a', "の", VerbClass::kNone, false},  // the word lists know an adjective
      {{"n", "adj-no"}, "timber", 'n', "", VerbClass::kNone, false},
      {{"adj-no"}, "unsaddled horse", 'n', "", VerbClass::kNone, false},  // the phrase's head is a noun
      {{"adv", "n"}, "today", 'n', "", VerbClass::kNone, false},
      {{"adv", "n"}, "quickly", 'd', "", VerbClass::kNone, false},
      {{"adv"}, "soon", 'd', "", VerbClass::kNone, false},
      {{"pn"}, "they", 'r', "", VerbClass::kNone, false},
      {{"conj"}, "but", 'c', "", VerbClass::kNone, false},
      {{"int"}, "hello", 'i', "", VerbClass::kNone, false},
      {{"num"}, "thirty", 'm', "", VerbClass::kNone, false},
      {{"prt"}, "from", 'p', "", VerbClass::kNone, true},
      {{"n-suf"}, "counter", 'n', "", VerbClass::kNone, true},
      {{"exp"}, "goodbye", 'i', "", VerbClass::kNone, true},
      {{"exp", "adj-i"}, "to be sleepy", 'v', "", VerbClass::kNone, true},
      {{"v5k"}, "writing", 0, "", VerbClass::kNone, false},   // a verb sense that does not say "to ..."
      {{"v4r"}, "to cease", 0, "", VerbClass::kNone, false},  // an archaic class conjugates no more
      {{"aux-v"}, "must", 0, "", VerbClass::kNone, false},
  };
  for (const Case& c : cases) {
    GlossKey k;
    ASSERT_TRUE(normalize_gloss(c.gloss, k)) << c.gloss;
    Sense s;
    s.pos = c.pos;
    Rendering r = render(s, k, lex);
    EXPECT_EQ(r.letter, c.letter) << c.gloss;
    if (c.letter == 0) continue;
    EXPECT_EQ(r.suffix, c.suffix) << c.gloss;
    EXPECT_EQ(r.verb, c.verb) << c.gloss;
    EXPECT_EQ(r.penalty > 0, c.penalised) << c.gloss;
  }
}

// ---- Fields ----

TEST(FieldTest, OnlyTextThatReadsBackAsOneField) {
  for (const char* ok : {"走る", "コンピュータ", "ＣＤ", "Ｔシャツ", "ｍ", "(株)", "御・家"})
    EXPECT_TRUE(field_safe(ok)) << ok;
  for (const char* bad :
       {"",   "走る 走る", "走る\t", "勉強;", "全角　空白", "あ、い", "終わり。", "「本」", "ＡＢ＿", "＋α",
        "－", "＃１",      "＄",     "￥",    "ｱｲ",         "a_b",    "a+b",      "\\n",    "x\x81",  "\x01"})
    EXPECT_FALSE(field_safe(bad)) << bad;
}

TEST(FieldTest, ConversionDropsWordsWithoutAShiftJisForm) {
  EucToSjis conv;
  ASSERT_TRUE(conv.ready());
  std::string out;
  EXPECT_TRUE(conv.convert(euc(u8"走る～"), out));
  EXPECT_EQ(out, "走る～");
  EXPECT_FALSE(conv.convert("\x8F\xB0\xA1", out));  // a JIS X 0212 kanji
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(conv.convert("\xA4", out));  // half a character
}

// ---- Verb endings, applied by the engine's own addending ----

TEST(EndingTest, PastAndProgressiveByVerbClass) {
  struct Case {
    VerbClass verb;
    const char* dictionary_form;
    VerbForm form;
    const char* result;  // nullptr: no ending can be told
  };
  const VerbForm P = VerbForm::kPast, G = VerbForm::kProgressive;
  const Case cases[] = {
      {VerbClass::kIchidan, "食べる", P, "食べた"},
      {VerbClass::kGodanK, "書く", P, "書いた"},
      {VerbClass::kIku, "行く", P, "行った"},
      {VerbClass::kGodanG, "泳ぐ", P, "泳いだ"},
      {VerbClass::kGodanS, "話す", P, "話した"},
      {VerbClass::kGodanT, "待つ", P, "待った"},
      {VerbClass::kGodanR, "走る", P, "走った"},
      {VerbClass::kGodanU, "買う", P, "買った"},
      {VerbClass::kGodanUS, "問う", P, "問うた"},
      {VerbClass::kGodanN, "死ぬ", P, "死んだ"},
      {VerbClass::kGodanB, "遊ぶ", P, "遊んだ"},
      {VerbClass::kGodanM, "読む", P, "読んだ"},
      {VerbClass::kKuru, "来る", P, "来た"},
      {VerbClass::kKuru, "くる", P, "きた"},
      {VerbClass::kKuru, "やって来る", P, "やって来た"},
      {VerbClass::kSuru, "勉強する", P, "勉強した"},
      {VerbClass::kSuru, "勉強", P, "勉強した"},
      {VerbClass::kZuru, "信ずる", P, "信じた"},
      {VerbClass::kGodanR, "走る", G, "走っている"},
      {VerbClass::kIchidan, "食べる", G, "食べている"},
      {VerbClass::kGodanK, "書く", G, "書いている"},
      {VerbClass::kGodanG, "泳ぐ", G, "泳いでいる"},
      {VerbClass::kGodanN, "死ぬ", G, "死んでいる"},
      {VerbClass::kKuru, "くる", G, "きている"},
      {VerbClass::kSuru, "勉強する", G, "勉強している"},
      {VerbClass::kGodanK, "走る", P, nullptr},  // the class does not fit the word
      {VerbClass::kZuru, "信じる", P, nullptr},
      {VerbClass::kKuru, "行く", P, nullptr},
      {VerbClass::kNone, "走る", P, nullptr},
      {VerbClass::kGodanR, "\x82\x82\xE9", P, nullptr},  // the bytes of る, but not as a character
  };
  for (const Case& c : cases) {
    auto spec = verb_ending(c.verb, c.form, c.dictionary_form);
    if (c.result == nullptr) {
      EXPECT_FALSE(spec.has_value()) << c.dictionary_form;
      continue;
    }
    ASSERT_TRUE(spec.has_value()) << c.dictionary_form;
    base::Text256 t(c.dictionary_form);
    engine::addending(t, spec->c_str());
    EXPECT_EQ(std::string(t.c_str()), c.result) << c.dictionary_form << " " << *spec;
  }
  EXPECT_EQ(verb_ending(VerbClass::kGodanR, VerbForm::kPresent, "走る"), std::string());
}

// ---- WordNet exception lists ----

TEST(ExceptionTest, LinesAndWhatTheFormIs) {
  Exception e;
  ASSERT_TRUE(parse_exception_line("better good well", 'a', e));
  EXPECT_EQ(e.inflected, "better");
  EXPECT_EQ(e.bases, (Strings{"good", "well"}));
  for (const char* bad : {"", "went", "aides-de-camp aide-de-camp", "a_b c", "Went go", "went went"})
    EXPECT_FALSE(parse_exception_line(bad, 'v', e)) << bad;

  struct Case {
    const char* line;
    char letter;
    Inflection is;
  };
  const Case cases[] = {
      {"went go", 'v', Inflection::kPast},
      {"gone go", 'v', Inflection::kPast},
      {"was be", 'v', Inflection::kPast},
      {"lying lie", 'v', Inflection::kProgressive},
      {"has have", 'v', Inflection::kPresent},
      {"goes go", 'v', Inflection::kPresent},
      {"caddies caddie", 'v', Inflection::kPresent},
      {"children child", 'n', Inflection::kPlural},
      {"better good", 'a', Inflection::kComparative},
      {"best good", 'a', Inflection::kSuperlative},
      {"worst bad", 'a', Inflection::kSuperlative},
      {"farther far", 'd', Inflection::kComparative},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(parse_exception_line(c.line, c.letter, e)) << c.line;
    EXPECT_EQ(classify(e, e.bases[0]), c.is) << c.line;
  }
}

// ---- Records from EDICT lines ----

TEST(RecordTest, BestTwoTranslationsOfOnePartOfSpeech) {
  Lexicon lex;
  lex.add('n', "study");
  lex.add('v', "study");
  // The phrases below are WordNet's lemmas too, so their idiom records are kept.
  for (const char* phrase : {"run_away", "be_of_benefit", "quoted_book"}) lex.add('v', phrase);
  struct Case {
    std::vector<std::u8string_view> edict;
    Strings expected;
  };
  const Case cases[] = {
      // Common entries, the first sense and gloss first; a phrase becomes an idiom.
      {{u8"走る [はしる] /(v5r,vi) (1) to run/(v5r,vi) (2) to drive/(P)/",
        u8"駆ける [かける] /(v1,vi) (1) to run/to dash/(P)/", u8"逃げる [にげる] /(v1,vi) to run away/to flee/"},
       {"dash\tv\t駆ける\t_", "drive\tv\t走る\t_", "flee\tv\t逃げる\t_", "run\tv\t走る\t駆ける",
        "run+away\t逃げる\t_"}},
      // Adjectival nouns take な; "usually kana" gives the reading; an expression glossed as a
      // verb phrase is an idiom.
      {{u8"静か [しずか] /(adj-na) (1) quiet/silent/(P)/", u8"為になる [ためになる] /(exp,v5r) (uk) to be of benefit/"},
       {"be+of+benefit\tためになる\t_", "quiet\ta\t静かな\t_", "silent\ta\t静かな\t_"}},
      // A noun that takes する, glossed by a word that is also an English verb: the verb form is
      // the second part of speech with its own translation.
      {{u8"勉強 [べんきょう] /(n,vs) study/(P)/"}, {"study\tnv\t勉強\t勉強する"}},
      // Two spellings of one word are one translation; the one with more kanji wins.
      {{u8"子ども [こども] /(n) child/(P)/", u8"子供 [こども] /(n) child/(P)/", u8"児童 [じどう] /(n) child/"},
       {"child\tn\t子供\t児童"}},
      // An uncommon word with a rare kanji, a kanji without a Shift-JIS form, and a spelling
      // that the readers would break, are written in kana.
      {{u8"蹲る [うずくまる] /(v5r,vi) to crouch/"}, {"crouch\tv\tうずくまる\t_"}},
      {{u8"「本」 [ほん] /(n) quoted book/"}, {"quoted+book\tほん\t_"}},
      // Only archaic senses, or an idiom of function words only: nothing worth a record.
      {{u8"古語 [こご] /(n) (arch) oldword/", u8"中 [なか] /(n) of the/in the/"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(records(c.edict, lex), c.expected) << c.expected.size();

  // A phrase that WordNet does not list as one is a gloss fragment: no idiom record; without
  // WordNet's lists at all every phrase is kept.
  Lexicon words_only;
  words_only.add('v', "run");
  const std::vector<std::u8string_view> fragments = {u8"仕向ける [しむける] /(v1,vt) to forward to/",
                                                     u8"逃げる [にげる] /(v1,vi) to run away/"};
  EXPECT_EQ(records(fragments, words_only), Strings{});
  words_only.add('v', "run_away");
  EXPECT_EQ(records(fragments, words_only), Strings{"run+away\t逃げる\t_"});
  EXPECT_EQ(records(fragments, Lexicon()), (Strings{"forward+to\t仕向ける\t_", "run+away\t逃げる\t_"}));

  // A kanji with no code-page 932 form falls back to the reading.
  EucToSjis conv;
  Builder b(lex, conv);
  ASSERT_TRUE(b.add_line("\x8F\xB0\xA1" + euc(u8"る [はしる] /(v5r) to zoom/")));
  EXPECT_EQ(order_records(b.finish(), {}), Strings{"zoom\tv\tはしる\t_"});
}

TEST(RecordTest, LongCommentsAreShortenedAndLinesStayShort) {
  WordRecord w;
  w.key = "word";
  w.letter = 'n';
  w.first = {"一番目の訳語", "いちばんめのやくご", VerbClass::kNone};
  for (int i = 0; i < 4; ++i)
    w.extras.push_back(
        {"とても長い長い長い長い訳語の候補です", "とてもながいながいながいながいやくごのこうほです", VerbClass::kNone});
  std::string line = format_word(w);
  EXPECT_LE(line.size(), kMaxLineBytes);
  EXPECT_NE(line.find(";読み: いちばんめのやくご 他: "), std::string::npos) << line;
  EXPECT_EQ(line.back(), ')');  // the last named translation is whole

  w.key = std::string(300, 'a');
  EXPECT_EQ(format_word(w), "");

  EXPECT_EQ(index_size_for(0), 3989u);
  std::uint32_t n = index_size_for(100000);
  EXPECT_GE(n, 200001u);
  for (std::uint32_t d = 2; d * d <= n; ++d) ASSERT_NE(n % d, 0u) << n;
}

// ---- References ----

std::vector<Exception> exceptions(const std::vector<std::pair<char, const char*>>& lines) {
  std::vector<Exception> list;
  Exception e;
  for (const auto& [letter, line] : lines)
    if (parse_exception_line(line, letter, e)) list.push_back(e);
  return list;
}

Strings reference_lines(const std::vector<ReferenceRecord>& refs) {
  Strings lines;
  for (const auto& r : refs) lines.push_back(format_reference(r));
  return lines;
}

TEST(ReferenceTest, IrregularFormsOfWordsInTheOutput) {
  VerbClasses classes;
  std::vector<WordRecord> words =
      build({u8"行く [いく] /(v5k-s,vi) to go/(P)/", u8"進む [すすむ] /(v5m,vi) to go/to advance/(P)/",
             u8"子供 [こども] /(n) child/(P)/", u8"良い [よい] /(adj-i) good/(P)/", u8"いらした /(exp) went/",
             u8"左 [ひだり] /(n) left/(P)/", u8"横たわる [よこたわる] /(v5r,vi) to lie/(P)/",
             u8"据える [すえる] /(v1,vt) to lay/", u8"駆ける [かける] /(v1,vi) to race/(P)/",
             u8"駆ける [かける] /(v5r,vi) to race/"},
            Lexicon(), &classes);
  auto refs = make_references(words,
                              exceptions({{'v', "went go"},
                                          {'v', "gone go"},
                                          {'v', "left leave"},
                                          {'v', "lay lie"},
                                          {'v', "laid lay"},
                                          {'v', "raced race"},
                                          {'n', "children child"},
                                          {'a', "better good well"},
                                          {'a', "best good"},
                                          {'d', "best well"},
                                          {'v', "went wend"}}),
                              nullptr, classes, EndingOptions{});
  EXPECT_EQ(reference_lines(refs),
            (Strings{"went\t=v\tgo\t#った\t#んだ",  // the weak expression entry gives way
                     "gone\t=v\tgo\t#った\t#んだ",
                     "lay\t=v\tlie\t#った\t_",   // the weak "lay" gives way as well...
                     "raced\t=v\trace\t#た\t_",  // ...so "laid" cannot point at it
                     "children\t=n\tchild\t_\t_", "better\t=a\tgood\t$$ほう\t$$ほう",
                     "best\t=a\tgood\t$$(最上級)\t$$(最上級)"}));
  // 駆ける for "race" came from its v1 entry; "left" keeps its own common entry and "went" is not
  // made a second time from "wend"; the replaced entries are gone.
  for (const auto& w : words) {
    EXPECT_NE(w.key, "went");
    EXPECT_NE(w.key, "lay");
  }
  EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](const WordRecord& w) { return w.key == "left"; }));
}

TEST(ReferenceTest, TheShadowDictionaryDecidesWhereTheBaseIsFound) {
  VerbClasses classes;
  std::vector<WordRecord> words =
      build({u8"行く [いく] /(v5k-s,vi) to go/(P)/", u8"歩く [あるく] /(v5k,vi) to walk/(P)/",
             u8"駆ける [かける] /(v1,vi) to run/(P)/", u8"駆ける [かける] /(v5r,vi) to run/"},
            Lexicon(), &classes);
  ShadowDictionary shadow;
  shadow.add_line("go\tv\t行く\t歩く\t;comment");
  shadow.add_line("went\t=v\tgo\t#った\t#いた");
  shadow.add_line("run  vn  駆ける  _");
  shadow.add_line("go+on\t続ける");
  auto refs = make_references(words, exceptions({{'v', "went go"}, {'v', "gone go"}, {'v', "ran run"}}), &shadow,
                              classes, EndingOptions{});
  // "went" is the shadow's own; "gone" fits the shadow's translations 行く and 歩く; 駆ける is
  // both v1 and v5r, so no past form of it can be told.
  EXPECT_EQ(reference_lines(refs), Strings{"gone\t=v\tgo\t#った\t#いた"});
  ASSERT_NE(shadow.find("run"), nullptr);
  EXPECT_EQ(shadow.find("run")->second, "");
  EXPECT_EQ(shadow.find("go+on"), nullptr);
}

TEST(ReferenceTest, WeakRegularFormsAreLeftToTheGrammarRules) {
  std::vector<WordRecord> words =
      build({u8"死ぬ [しぬ] /(v5n,vi) to die/(P)/", u8"寂 [じゃく] /(n) (Buddh) died/",
             u8"興味 [きょうみ] /(n) interest/(P)/", u8"面白い [おもしろい] /(adj-i) interesting/(P)/"},
            Lexicon());
  EXPECT_EQ(drop_regular_forms(words, nullptr), 1u);
  EXPECT_EQ(order_records(words, {}),
            (Strings{"die\tv\t死ぬ\t_", "interest\tn\t興味\t_", "interesting\ta\t面白い\t_"}));

  // A form that the dictionaries before the large one read by their own rules keeps that
  // reading, common or not: reserved is the shadow's verb reserve (予約した), while bedding,
  // whose base is a noun there, and interesting, with no base there, stay.
  std::vector<WordRecord> common =
      build({u8"控えめ [ひかえめ] /(adj-na) reserved/(P)/", u8"寝具 [しんぐ] /(n) bedding/(P)/",
             u8"面白い [おもしろい] /(adj-i) interesting/(P)/"},
            Lexicon());
  ShadowDictionary shadow;
  shadow.add_line("reserve\tv\t予約する\t取っておく");
  shadow.add_line("bed\tn\tベッド\t_");
  EXPECT_EQ(drop_regular_forms(common, &shadow), 1u);
  EXPECT_EQ(order_records(common, {}), (Strings{"bedding\tn\t寝具\t_", "interesting\ta\t面白い\t_"}));

  struct Case {
    const char* word;
    const char* base;
  };
  for (const Case& c : {Case{"tried", "try"}, Case{"stopping", "stop"}, Case{"making", "make"}, Case{"bigger", "big"},
                        Case{"glasses", "glass"}, Case{"happiest", "happy"}, Case{"used", "use"}}) {
    auto bases = regular_bases(c.word);
    EXPECT_NE(std::find(bases.begin(), bases.end(), c.base), bases.end()) << c.word;
  }
  EXPECT_TRUE(regular_bases("glass").empty());
}

}  // namespace
