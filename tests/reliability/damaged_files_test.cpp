// Damaged and hostile files: indexes that lie about themselves, slots that lead nowhere, texts with
// NUL bytes, broken double-byte characters, foreign line ends and huge lines, oversized rule sets,
// reference cycles and chains, and an idiom key longer than any buffer. Each gives its message or a
// sound result, and the run goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/options.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/inx_format.h"
#include "dictionary/setting_lookup.h"
#include "engine/lookup.h"
#include "grammar/rules.h"
#include "settings/dictionaries.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/files.h"

namespace {

using dictest::index_image;
using dictest::le32;
using dictest::le32_bytes;
using dictest::put_slot;
using reltest::ReliabilityTest;

constexpr char kText[] = "apple n りんご\nrun v 走る\n";
constexpr char kRebuilt[] = "を作りなおします";

class DamagedFiles : public ReliabilityTest {};

// ---- the index ----

struct IndexCase {
  const char* what;
  std::string image;
};

TEST_F(DamagedFiles, IndexThatLiesAboutItselfIsRebuilt) {
  std::string absurd = index_image(1, 2);
  absurd.replace(8, 4, le32_bytes(0xFFFFFFFFu));
  std::string large = index_image(3989, 2);
  large.replace(8, 4, le32_bytes(100000000u));
  const IndexCase cases[] = {
      {"shorter than its header says", index_image(3989, 2).substr(0, 1000)},
      {"one byte short", index_image(3989, 2).substr(0, 31927)},
      {"longer than its header says", index_image(3989, 2) + "xxxxxxxx"},
      {"N of 0", index_image(0, 0)},
      {"N of 0xFFFFFFFF", absurd},
      {"N far beyond the file", large},
      {"provisional header", index_image(3989, 2, "..... ")},
      {"empty file", ""},
      {"the magic alone", "LXM51 "},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.what);
    write_dictionary("user", kText);
    testsupport::write_file(path("user.inx"), c.image);
    make_index_current("user");
    open_user("user");
    EXPECT_NE(messages().find(kRebuilt), std::string::npos);
    EXPECT_EQ(translate("apple").first, "りんご");
    EXPECT_EQ(translate("run").first, "走る");
    settings::closedics();
    const std::string rebuilt = testsupport::read_file(path("user.inx"));
    EXPECT_EQ(rebuilt.size(), dictionary::inx_stored_size(3989));
    EXPECT_EQ(le32(rebuilt, 12), 2u);
  }
}

// A slot holds the word's hash but points past the end of the text, into the middle of another
// record, onto a trail byte, or at a record of another word: each is passed over, and the word's
// own slot further along the probe sequence is still found.
TEST_F(DamagedFiles, SlotsThatLeadNowhereArePassedOver) {
  const std::string text = "pineapple n パイナップル\napple n りんご\n";
  write_dictionary("user", text);
  open_user("user");
  settings::closedics();
  messages();  // the first build's
  std::string image = testsupport::read_file(path("user.inx"));
  const std::uint32_t n = 3989, hash = dictionary::hashword("apple");
  const std::uint32_t step = ((hash & 0x3D) + 5) * 8;
  std::uint32_t pos[6];
  pos[0] = (hash % n) * 8;
  for (int i = 1; i < 6; ++i) {
    pos[i] = pos[i - 1] + step;
    if (pos[i] > 16 + 8 * n) pos[i] -= 8 * n;
  }
  ASSERT_GE(pos[0], 16u);
  ASSERT_EQ(le32(image, pos[0]), hash);  // apple's own slot, where its sequence starts
  const std::uint32_t apple_offset = le32(image, pos[0] + 4);
  ASSERT_EQ(text.substr(apple_offset, 5), "apple");
  for (int i = 1; i < 6; ++i) ASSERT_EQ(le32(image, pos[i]), 0u);

  put_slot(image, pos[0], hash, 1000000);                                  // past the end of the text
  put_slot(image, pos[1], hash, 2);                                        // "neapple ...", inside pineapple
  put_slot(image, pos[2], hash, 13);                                       // the second byte of a double-byte character
  put_slot(image, pos[3], hash, 0);                                        // the record of another word
  put_slot(image, pos[4], hash, static_cast<std::uint32_t>(text.size()));  // the very end
  put_slot(image, pos[5], hash, apple_offset);
  testsupport::write_file(path("user.inx"), image);
  make_index_current("user");
  open_user("user");
  EXPECT_EQ(messages().find(kRebuilt), std::string::npos);  // the header is sound: taken as it is
  EXPECT_EQ(translate("apple").first, "りんご");
  EXPECT_EQ(translate("pineapple").first, "パイナップル");
}

// Every slot taken and none of them the word's: the sequence ends as not found instead of
// probing for ever.
TEST_F(DamagedFiles, IndexWithoutAnEmptySlotEndsTheSearch) {
  write_dictionary("user", kText);
  std::string image = index_image(7, 2);
  for (std::uint32_t p = 16; p < 16 + 8 * 7; p += 8) put_slot(image, p, 12345, 0);
  testsupport::write_file(path("user.inx"), image);
  make_index_current("user");
  open_user("user");
  const reltest::Word w = translate("apple");
  EXPECT_EQ(w.found, 0);
  EXPECT_EQ(w.part, "?");
  EXPECT_EQ(w.first, "apple");
}

// ---- the dictionary text ----

struct TextCase {
  const char* what;
  std::string text;
  const char* apple;  // apple's translation
  const char* run;    // run's translation ("run" itself when it is not found)
};

TEST_F(DamagedFiles, TextsWithBrokenBytesReadSoundly) {
  const std::string long_line(100000, 'x');
  const TextCase cases[] = {
      // NUL reads as a blank, like every other control byte.
      {"NUL bytes", std::string("apple") + '\0' + "n" + '\0' + "りんご\nrun v 走る" + '\0' + "\n", "りんご", "走る"},
      // A lead byte without its trail byte reads as "?"; nothing after it is lost.
      {"lone lead byte at a line end", "apple n りん\x82\nrun v 走る\n", "りん?", "走る"},
      {"lone lead byte at the end of the file", "apple n りんご\nrun v 走る\x82", "りんご", "走る?"},
      {"lead byte before a blank", "apple n \x82 りんご\nrun v 走る\n", "?", "走る"},
      // A CR is dropped wherever it stands: CR LF reads as LF, and a text with CR alone has no line
      // ends at all, so it is one record.
      {"CR LF line ends", "apple n りんご\r\nrun v 走る\r\n", "りんご", "走る"},
      {"CR-only line ends", "apple n りんご\rrun v 走る\r", "りんごrun", "run"},
      // A line of 100,000 bytes is read in pieces of 255; the records around it are intact.
      {"a 100,000-byte line", "apple n りんご\n" + long_line + "\nrun v 走る\n", "りんご", "走る"},
      {"a 100,000-byte record", "apple n " + long_line + "\nrun v 走る\n", "", "走る"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    write_dictionary("user", c.text);
    ::unlink(path("user.inx").c_str());
    open_user("user");
    const reltest::Word apple = translate("apple"), run = translate("run");
    // A field holds at most 253 bytes: the 100,000-byte translation is cut, not overrun.
    if (*c.apple == '\0')
      EXPECT_EQ(apple.first, long_line.substr(0, 253));
    else
      EXPECT_EQ(apple.first, c.apple);
    EXPECT_EQ(run.first, c.run);
    settings::closedics();
  }
}

// A page break reads as two line ends. The build that goes probe by probe (trace level 2) seeks
// back to the line after each record: a record line ending at a page break must not make it read
// the same page break for ever.
TEST_F(DamagedFiles, PageBreaksBetweenRecordsAtEveryTraceLevel) {
  for (std::int16_t trace : {0, 2}) {
    SCOPED_TRACE("trace level " + std::to_string(trace));
    write_dictionary("user", "apple n りんご\f\vrun v 走る\x0c\nwalk v 歩く\v");
    ::unlink(path("user.inx").c_str());
    base::set_option(&base::OptionSet::trace_level, trace);
    open_user("user");
    base::set_option(&base::OptionSet::trace_level, 0);
    EXPECT_EQ(dictionary::dictionary_state(dictionary::kUserDictionary).record_count, 3u);
    EXPECT_EQ(translate("apple").first, "りんご");
    EXPECT_EQ(translate("run").first, "走る");
    EXPECT_EQ(translate("walk").first, "歩く");
    settings::closedics();
  }
}

// A document whose one line is 100,000 bytes of words, then a word of 100,000 letters, through the
// real program: the units are cut at 4000 bytes (a word that straddles a cut comes out in two
// pieces), and every byte of the text comes out in the source lines.
TEST_F(DamagedFiles, HugeDocumentLinesComeOutWhole) {
  write_dictionary("user", "apple n りんご\n");
  std::string line;
  for (int i = 0; i < 16000; ++i) line += "apple ";
  const std::string document = line + std::string(100000, 'x') + " apple\n";
  testsupport::write_file(path("doc.txt"), document);
  const reltest::ProgramRun r = run_program({"-qf2", path("user"), path("doc.txt"), path("out.txt")});
  EXPECT_EQ(r.status, 0);
  auto letters = [](const std::string& text) {
    std::string kept;
    for (char c : text)
      if (c != ' ' && c != '\n') kept.push_back(c);
    return kept;
  };
  // The result file holds the banner box and the start-up lines, the text (from the first apple
  // to the last) and the farewell line.
  const std::string result = letters(testsupport::read_file(path("out.txt")));
  const std::size_t text = result.find("apple"), end = result.rfind("apple");
  ASSERT_NE(text, std::string::npos);
  const std::string expected = letters(document);
  EXPECT_EQ(end + 5 - text, expected.size());
  EXPECT_TRUE(result.compare(text, end + 5 - text, expected) == 0);
  // The translations: all but the few apples cut at a unit boundary (at most one per cut).
  const reltest::ProgramRun t = run_program({"-qf1", path("user"), path("doc.txt"), path("out1.txt")});
  EXPECT_EQ(t.status, 0);
  const std::string out = testsupport::read_file(path("out1.txt"));
  int apples = 0;
  for (std::size_t at = out.find("りんご"); at != std::string::npos; at = out.find("りんご", at + 1)) ++apples;
  EXPECT_GE(apples, 16001 - static_cast<int>(document.size() / 4000) - 1);
  EXPECT_LE(apples, 16001);
}

// ---- the settings file ----

TEST_F(DamagedFiles, HugeSettingsLinesDoNotHideTheSettingsAfterThem) {
  const std::string long_line(100000, 'x');
  write_dictionary("user", kText,
                   "VER=500\n" + long_line + "\nMULTI=2\n;" + long_line + "\nFORMAT=" + long_line + "\n");
  open_user("user");
  const dictionary::DictionaryState& d = dictionary::dictionary_state(dictionary::kUserDictionary);
  EXPECT_EQ(d.version, 500);
  EXPECT_EQ(d.multi, 2);
  EXPECT_EQ(d.format_label.view(), long_line.substr(0, 253));

  testsupport::write_file(path("leximo.cfg"), long_line + "\nLEVEL=basic\nOPTION=" + long_line + "\n");
  ASSERT_TRUE(dictionary::open_config_file(path("leximo.cfg").c_str()));
  const char* level = dictionary::get_config_value("LEVEL");
  ASSERT_NE(level, nullptr);
  EXPECT_STREQ(level, "basic");
  const char* option = dictionary::get_config_value("OPTION");
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(std::string(option), long_line.substr(0, 253));
}

// 2,000 suffix rules in the user dictionary: the first 1000 are kept, each rule over the capacity
// gets the message, and the basic dictionary's change rules still come in.
TEST_F(DamagedFiles, SettingsFileWithTwoThousandRules) {
  std::string rules = "VER=500\nPARENT=basic\n";
  for (int i = 0; i < 2000; ++i) rules += "S\tv\tz" + std::to_string(i) + "\t_\t_\n";
  write_dictionary("user", "walk v 歩く\n", rules);
  write_dictionary("basic", "run v 走る\n", "VER=500\n1\tv\t走る\t駆ける\n");
  open_user("user");
  EXPECT_EQ(grammar::syn_rule_count(), 1000);
  EXPECT_STREQ(grammar::syn_rules()[999].pattern, "z999");
  EXPECT_EQ(grammar::first_change_count(), 1);
  const std::string full = "## 文法活用ファイルの規則変化登録数が限度を超えました。\n";
  const std::string shown = messages();
  int times = 0;
  for (std::size_t at = shown.find(full); at != std::string::npos; at = shown.find(full, at + 1)) ++times;
  EXPECT_EQ(times, 1000);
  EXPECT_EQ(translate("walkz5").first, "歩く");          // a stored rule reduces the word
  EXPECT_EQ(translate("walkz1500").first, "walkz1500");  // a dropped one does not
  EXPECT_EQ(translate("run").first, "駆ける");           // the change rule of the basic dictionary
}

// MULTI of 65535 (the most its digits can give): the fields after the end of an entry read empty
// without being read one by one, so the entries read as with MULTI 2.
TEST_F(DamagedFiles, AbsurdMultiReadsTheFieldsThatAreThere) {
  write_dictionary("user", "apple\tn\tりんご\tリンゴ ;comment\nloop =n loop\nrun\tv\t走る\n", "VER=500\nMULTI=99999\n");
  open_user("user");
  EXPECT_EQ(dictionary::dictionary_state(dictionary::kUserDictionary).multi, 65535);
  const reltest::Word apple = translate("apple"), run = translate("run");
  EXPECT_EQ(apple.first, "りんご");
  EXPECT_EQ(apple.second, "リンゴ");
  EXPECT_EQ(run.first, "走る");
  EXPECT_EQ(run.second, "");
  // A reference cycle reads its entry's fields once per level up to the stack guard.
  EXPECT_EQ(translate("loop").first, "ｽﾀｯｸｴﾗｰ");
}

// ---- references and idioms ----

TEST_F(DamagedFiles, ReferenceToItselfStopsAtTheStackGuard) {
  write_dictionary("user", "self =n self\nloop1 =n loop2\nloop2 =n loop1\napple n りんご\n", "VER=500\n");
  open_user("user");
  for (const char* word : {"self", "loop1"}) {
    SCOPED_TRACE(word);
    const reltest::Word w = translate(word);
    EXPECT_EQ(w.found, 0);
    EXPECT_EQ(w.part, "?");
    EXPECT_EQ(w.first, "ｽﾀｯｸｴﾗｰ");
    EXPECT_NE(take_output().find("STACKが不足気味です"), std::string::npos);
    // The next word is translated as if nothing had happened.
    EXPECT_EQ(translate("apple").first, "りんご");
    EXPECT_EQ(output::stack_position(), output::kStackBase);
  }
}

TEST_F(DamagedFiles, ChainOfFiftyReferencesIsFollowedToItsEnd) {
  std::string text;
  for (int i = 1; i <= 50; ++i)
    text += "r" + std::to_string(i) + " =a " + (i == 50 ? std::string("base") : "r" + std::to_string(i + 1)) + "\n";
  text += "base n 基本\n";
  write_dictionary("user", text, "VER=500\n");
  open_user("user");
  const reltest::Word w = translate("r1");
  EXPECT_EQ(w.found, 1);
  EXPECT_EQ(w.first, "基本");
  EXPECT_EQ(w.part, "a");
  EXPECT_EQ(take_output().find("STACK"), std::string::npos);
}

TEST_F(DamagedFiles, IdiomKeyOfThreeHundredElements) {
  std::string key = "go";
  std::string following;
  for (int i = 0; i < 299; ++i) {
    key += "+on";
    following += " on";
  }
  write_dictionary("user", "go v 行く\n" + key + " ずっと続ける\n");
  open_user("user");
  // The key is cut at the field limit, in the middle of an element, so the idiom cannot match;
  // the word keeps its own translation and the following words are still translated.
  const reltest::Word w = translate("go", following.c_str());
  EXPECT_EQ(w.found, 1);
  EXPECT_EQ(w.first, "行く");
  EXPECT_EQ(translate("on", " on on").found, 0);
}

// ---- rules that never stop producing candidates ----

// Ten suffix rules that each add a different letter: every candidate is new, so each level of the
// depth limit multiplies the candidates by ten. The word's translation still ends, after at most
// the word's budget of translate calls and lookups, as undefined.
TEST_F(DamagedFiles, RuleSetThatMultipliesCandidatesEndsInBoundedWork) {
  std::string rules = "VER=500\n";
  for (char c = 'a'; c < 'a' + 10; ++c) rules += std::string("S\tv\t?\t?") + c + "\t_\n";
  write_dictionary("user", "walk v 歩く\n", rules);
  open_user("user");
  base::set_option(&base::OptionSet::trace_level, 3);  // every traced entry is shown: the calls can be counted
  const reltest::Word w = translate("zz");
  base::set_option(&base::OptionSet::trace_level, 0);
  EXPECT_EQ(w.found, 0);
  EXPECT_EQ(w.first, "zz");
  const std::string trace = messages();
  int calls = 0;
  for (const char* routine : {": translate(", ": lookup("})
    for (std::size_t at = trace.find(routine); at != std::string::npos; at = trace.find(routine, at + 1)) ++calls;
  // The budget (5000 calls) plus the calls refused on the way back out: far below the 10^8 that
  // the rules alone would make.
  EXPECT_GT(calls, 5000);
  EXPECT_LT(calls, 6000);
  EXPECT_EQ(translate("walk").first, "歩く");
}

// A hundred rules that each reduce the word to a form found only through 90 references, whose
// part of speech never agrees with the rule: every rule costs the whole chain. The budget counts
// each lookup of the chains, so the word still ends in bounded work.
TEST_F(DamagedFiles, LongReferenceChainsBehindEveryRuleEndInBoundedWork) {
  std::string text;
  for (int i = 1; i <= 90; ++i) text += "r" + std::to_string(i) + " =a r" + std::to_string(i + 1) + "\n";
  text += "r91 a 終わり\n";
  std::string rules = "VER=500\n";
  for (int i = 0; i < 100; ++i) rules += "S\tv\tzz\t_\t_\n";
  write_dictionary("user", text, rules);
  open_user("user");
  base::set_option(&base::OptionSet::trace_level, 3);
  const reltest::Word w = translate("r1zz");
  base::set_option(&base::OptionSet::trace_level, 0);
  EXPECT_EQ(w.found, 0);
  const std::string trace = messages();
  int calls = 0;
  for (const char* routine : {": translate(", ": lookup("})
    for (std::size_t at = trace.find(routine); at != std::string::npos; at = trace.find(routine, at + 1)) ++calls;
  EXPECT_GT(calls, 5000);  // the rules alone would take about 9300
  EXPECT_LT(calls, 6000);
  EXPECT_EQ(translate("r1").first, "終わり");
}

}  // namespace
