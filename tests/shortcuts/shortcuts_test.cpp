// The shortcuts of the translation give what the long way gives: the run-wide word memory of the
// idiom search and the change-rule index (both left aside at trace level 2, which shows every step),
// and the outer-byte test of the regular change rules. Small real documents are translated word by
// word both ways on the bundled chain and on the large one (skipped when "make large-dict" has not
// made it); the rule tests go through every rule of the bundled grammar. The memory must also forget
// what it knows when a dictionary changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "engine/translate.h"
#include "grammar/rules.h"
#include "platform/terminal.h"
#include "settings/dictionaries.h"
#include "tests/support/engine_state.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDict = fs::path(LEXIMO_SOURCE_DIR) / "dict";
const fs::path kSamples = fs::path(LEXIMO_SOURCE_DIR) / "samples";

constexpr const char* kBundledFiles[] = {"user.dic", "user.syn", "tech.dic", "tech.syn", "basic.dic", "basic.syn"};
constexpr const char* kLargeFiles[] = {"largeuser.dic", "largeuser.syn", "largebase.dic",
                                       "largebase.syn", "large.dic",     "large.syn"};

// The file's bytes, cut after the last whole line within `limit` bytes.
std::string read_lines_within(const fs::path& p, std::size_t limit) {
  std::string s = testsupport::read_file(p);
  if (s.size() > limit) s.resize(s.rfind('\n', limit) + 1);
  return s;
}

// What one word of a document came out as.
struct Outcome {
  std::string word;
  int result = 0;
  std::string part, first, second;
  bool operator==(const Outcome&) const = default;
};

// The small documents: the samples and the start of a licence text of the machine.
std::vector<fs::path> documents() {
  std::vector<fs::path> docs = {kSamples / "fable.txt", kSamples / "prose.txt", kSamples / "technical.txt"};
  if (fs::exists("/usr/share/common-licenses/GPL-3")) docs.emplace_back("/usr/share/common-licenses/GPL-3");
  return docs;
}

class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_test_dir("lxm_shortcuts_");
    testsupport::reset_engine_state(dir_);
    platform::terminal_capture(&out_);
  }
  void TearDown() override {
    settings::closedics();
    grammar::freesyn();
    engine::set_text_position(nullptr);
    engine::reset_comments();
    platform::terminal_capture(nullptr);
    base::reset_options();
    fs::remove_all(dir_);
  }

  // Copies the chain's files (false when one is missing) and opens it from `user`.
  template <std::size_t N>
  bool open_chain(const char* const (&files)[N], const char* user) {
    for (const char* name : files) {
      if (!fs::exists(kDict / name)) return false;
      fs::copy_file(kDict / name, fs::path(dir_) / name, fs::copy_options::overwrite_existing);
    }
    return settings::opendics(user, 0) == 0;
  }

  // Translates every word of `text` as the layout does (the text position just after the word) at
  // trace level `trace`; the comment slots registered are appended as one more outcome.
  std::vector<Outcome> translate_all(const std::string& text, int trace) {
    engine::reset_comments();
    base::set_option(&base::OptionSet::trace_level, static_cast<std::int16_t>(trace));
    std::vector<Outcome> all;
    const char* cursor = text.c_str();
    base::Text257 word;
    base::Text256 part, first, second;
    for (;;) {
      while (*cursor != '\0' && base::charclass(cursor) < base::kClassLetter) cursor += base::sjis_length(cursor);
      if (*cursor == '\0') break;
      base::getword(word, cursor);
      engine::set_text_position(cursor);
      Outcome o;
      o.word = word.c_str();
      o.result = engine::transword(word.c_str(), part, first, second);
      o.part = part.c_str();
      o.first = first.c_str();
      o.second = second.c_str();
      all.push_back(o);
      out_.clear();  // the trace lines of the long way are not compared
    }
    base::set_option(&base::OptionSet::trace_level, 0);
    Outcome slots;
    slots.word = "(comment slots)";
    for (int i = 0; i < engine::kCommentSlotCount; ++i) {
      const engine::CommentSlot& s = engine::comment_slot(i);
      slots.first +=
          std::to_string(s.dictionary) + ":" + std::to_string(s.record_offset) + ":" + std::to_string(s.counter) + " ";
    }
    all.push_back(slots);
    engine::set_text_position(nullptr);
    return all;
  }

  void expect_same_both_ways() {
    base::set_option(&base::OptionSet::comment_interval, 3);  // comments on, so that registrations are compared
    for (const fs::path& doc : documents()) {
      SCOPED_TRACE(doc.string());
      const std::string text = read_lines_within(doc, 12000);
      const std::vector<Outcome> quick = translate_all(text, 0);
      const std::vector<Outcome> again = translate_all(text, 0);  // now from what the memory kept
      const std::vector<Outcome> long_way = translate_all(text, 2);
      ASSERT_GT(quick.size(), 150u);
      ASSERT_EQ(quick.size(), long_way.size());
      int idioms = 0;
      for (std::size_t i = 0; i < quick.size(); ++i) {
        EXPECT_EQ(quick[i], long_way[i]) << "word " << i << ": " << long_way[i].word;
        EXPECT_EQ(again[i], long_way[i]) << "word " << i << ": " << long_way[i].word;
        if (quick[i].first.find("++>") != std::string::npos) ++idioms;
      }
      EXPECT_GT(idioms, 0) << "the documents attach idioms, so the idiom search is compared";
    }
  }

  std::string dir_;
  std::string out_;
};

TEST_F(Shortcuts, SmallDocumentsComeOutAsTheLongWayGivesOnTheBundledChain) {
  ASSERT_TRUE(open_chain(kBundledFiles, "user"));
  expect_same_both_ways();
}

TEST_F(Shortcuts, SmallDocumentsComeOutAsTheLongWayGivesOnTheLargeChain) {
  if (!open_chain(kLargeFiles, "largeuser")) GTEST_SKIP() << "no large dictionary in " << kDict << " (make large-dict)";
  expect_same_both_ways();
}

// The outer-byte test of a rule never passes over a word that the rule would reduce.
TEST_F(Shortcuts, TheOuterByteTestRejectsOnlyWordsThatNoRuleReduces) {
  ASSERT_TRUE(open_chain(kBundledFiles, "user"));
  std::vector<std::string> words;
  for (const char* w :
       {"walked", "WALKED", "Walking",   "unhappy",    "UNHAPPY",  "Unkind",  "cities", "babies", "stopped",
        "leaves", "wolves", "happiness", "government", "re-enter", "x",       "ing",    "ed",     "漢字ed",
        "edの",   "ｱｲed",   "歩いた",    "走る",       "tried",    "ringing", "ｲing"})
    words.emplace_back(w);
  int reduced = 0, passed_over = 0;
  for (int i = 0; i < grammar::syn_rule_count(); ++i) {
    const grammar::SynRule& r = grammar::syn_rules()[i];
    // Also the rule's own pattern with a letter or a double-byte character on its open side.
    const std::string own[] = {std::string("ab") + r.pattern, std::string(r.pattern) + "ab",
                               std::string("漢") + r.pattern, std::string(r.pattern) + "漢"};
    std::vector<std::string> all = words;
    all.insert(all.end(), std::begin(own), std::end(own));
    for (const std::string& w : all) {
      engine::set_rule_cursor(i);
      base::Text256 candidate;
      const bool suffix = r.kind == 'S' || r.kind == 's';
      const int made = suffix ? engine::synsuffix(w.c_str(), candidate) : engine::synprefix(w.c_str(), candidate);
      const auto edge = static_cast<unsigned char>(suffix ? w.back() : w.front());
      if (!r.edge_bytes.has(edge)) {
        ++passed_over;
        EXPECT_EQ(made, 0) << "rule " << i + 1 << " (" << r.pattern << ") on " << w;
      } else if (made) {
        ++reduced;
      }
    }
  }
  EXPECT_GT(reduced, 100);
  EXPECT_GT(passed_over, 1000);
}

// The index of the loaded change rules offers every rule that the whole table would apply.
TEST_F(Shortcuts, TheChangeRuleIndexGivesWhatTheWholeTableGives) {
  ASSERT_TRUE(open_chain(kBundledFiles, "user"));
  // Texts made of each rule's search text in surroundings that test character boundaries: a
  // double-byte character whose second byte is "^" (タ is 83 5E), one whose second byte is the
  // search's first byte, kana and a plain ending mark.
  const std::string around[][2] = {{"", ""}, {"勉強", ""}, {"", "る"}, {"タ", "タ"}, {"ア", "_x"}, {"\x83", ""}};
  const char* parts[] = {"n", "v", "a", "d", "nv", "x", "?", ""};
  int changed = 0, texts = 0;
  for (const grammar::ChangeTable table : {grammar::ChangeTable::kFirst, grammar::ChangeTable::kSecond}) {
    const bool first = table == grammar::ChangeTable::kFirst;
    const grammar::ChangeRule* rules = first ? grammar::first_change_rules() : grammar::second_change_rules();
    const int count = first ? grammar::first_change_count() : grammar::second_change_count();
    ASSERT_GT(count, 100);
    for (int i = 0; i < count; ++i) {
      for (const auto& a : around) {
        const std::string text = a[0] + rules[i].search + a[1];
        for (const char* part : parts) {
          base::Text256 quick(text), whole(text);
          engine::naturalize(part, quick, table);
          engine::naturalize(part, whole, rules, count);
          ++texts;
          if (whole.view() != text) ++changed;
          ASSERT_EQ(std::string(quick.c_str()), std::string(whole.c_str()))
              << "table " << (first ? 1 : 2) << ", rule " << i << ", part " << part << ", text " << text;
        }
      }
    }
  }
  EXPECT_GT(changed, texts / 4);
}

// Rules whose search texts hold a "^" that a translation may hold only as the second byte of a
// character, and rules whose every byte a text holds without holding the rule's text.
TEST_F(Shortcuts, TheChangeRuleIndexKeepsToCharacterBoundaries) {
  std::ofstream(fs::path(dir_) / "user.dic", std::ios::binary) << "walk\tv\t歩く\n";
  std::ofstream(fs::path(dir_) / "user.syn", std::ios::binary) << "VER=500\n"
                                                                  "1\tn\t^る\tY\n"
                                                                  "1\tv\tる^\tZ\n"
                                                                  "1\tn\t漢字\tW\n";
  ASSERT_EQ(settings::opendics("user", 0), 0);
  ASSERT_EQ(grammar::first_change_count(), 3);
  const struct {
    const char* part;
    const char* in;
    const char* out;
  } cases[] = {
      {"n", "タる", "タる"},    // the "^" of タ is no "^"
      {"n", "x^る", "xY"},      // a real one
      {"n", "る^", "る^"},      // a rule of another part of speech
      {"v", "来る^", "来Z"},    // ... which applies to its own
      {"nv", "漢字る^", "WZ"},  // two rules in table order
      {"n", "字漢", "字漢"},    // every byte of 漢字, not the text
  };
  for (const auto& c : cases) {
    base::Text256 quick(c.in), whole(c.in);
    engine::naturalize(c.part, quick, grammar::ChangeTable::kFirst);
    engine::naturalize(c.part, whole, grammar::first_change_rules(), grammar::first_change_count());
    EXPECT_EQ(std::string(whole.c_str()), c.out) << c.in;
    EXPECT_EQ(std::string(quick.c_str()), c.out) << c.in;
  }
}

// What the memory knows about a headword's idioms is forgotten when the chain is opened again or
// a dictionary is written.
TEST_F(Shortcuts, TheWordMemoryForgetsWhenADictionaryChanges) {
  const fs::path user = fs::path(dir_) / "user.dic";
  std::ofstream(user, std::ios::binary) << "in+order+to\tために\n";
  std::ofstream(fs::path(dir_) / "user.syn", std::ios::binary) << "VER=500\n";
  ASSERT_EQ(settings::opendics("user", 0), 0);
  base::Text256 first, second;
  auto idiom_of = [&](const char* word, const char* text) {
    engine::set_text_position(text);
    engine::findidiom(word, first, second);
    return std::string(first.c_str());
  };
  EXPECT_EQ(idiom_of("in", " order to go"), "ために");
  EXPECT_EQ(idiom_of("in", " case of fire"), "");

  // A record written to the open dictionary, as a registration writes it.
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  platform::Stream& text = dictionary::text_stream();
  ASSERT_EQ(text.seek(0, SEEK_END), 0);
  const auto offset = static_cast<std::uint32_t>(text.tell());
  ASSERT_TRUE(text.puts("in+case+of\t場合には\n"));
  ASSERT_NE(dictionary::addinx("in", offset), 0u);
  EXPECT_EQ(idiom_of("in", " case of fire"), "場合には");

  // The file rewritten while the chain is closed.
  settings::closedics();
  std::ofstream(user, std::ios::binary | std::ios::trunc) << "in+order+to\tするために\n";
  std::filesystem::remove(fs::path(dir_) / "user.inx");
  ASSERT_EQ(settings::opendics("user", 0), 0);
  EXPECT_EQ(idiom_of("in", " order to go"), "するために");
  EXPECT_EQ(idiom_of("in", " case of fire"), "");
}

// The idiom search through the memory and the long way agree on keys whose elements meet text
// words through rules, references and a final period, also when the key filter cannot tell.
TEST_F(Shortcuts, KeptIdiomsMatchAsTheLongWayMatches) {
  std::ofstream(fs::path(dir_) / "user.dic", std::ios::binary) << "in+case\t場合\nin+order+to\tために\n"
                                                                  "in+*+way\t方法で\nin+Tokyo\t東京で\n"
                                                                  "went\t=\tgo\ngo\tv\t行く\nin+go\t行きに\n";
  std::ofstream(fs::path(dir_) / "user.syn", std::ios::binary) << "VER=500\nS\tn\ts\t_\t_\t_\tn\n";
  ASSERT_EQ(settings::opendics("user", 0), 0);
  const char* texts[] = {" case of",           " cases. The",  " cases.  The", " Case",
                         " CASES. x",          " order to go", " orders to",   " a strange way.",
                         " a strange ways. x", " tokyo",       " Tokyo. x",    " went",
                         " went. x",           " ?",           " c?se",        ""};
  for (const char* text : texts) {
    std::string got[2];
    for (int trace : {0, 2}) {
      base::set_option(&base::OptionSet::trace_level, static_cast<std::int16_t>(trace));
      engine::set_text_position(text);
      base::Text256 first, second;
      engine::findidiom("in", first, second);
      got[trace / 2] = first.c_str();
      out_.clear();
    }
    base::set_option(&base::OptionSet::trace_level, 0);
    EXPECT_EQ(got[0], got[1]) << "[" << text << "]";
  }
  engine::set_text_position(" cases. The");
  base::Text256 first, second;
  EXPECT_EQ(engine::findidiom("in", first, second), 1);
  EXPECT_EQ(std::string(first.c_str()), "場合");
}

}  // namespace
