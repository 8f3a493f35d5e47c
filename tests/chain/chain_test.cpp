#include "dictionary/chain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/index.h"
#include "dictionary/setting_lookup.h"
#include "output/message.h"
#include "output/trace.h"
#include "settings/dictionaries.h"
#include "tests/index/dictionary_fixture.h"
#include "tests/support/files.h"

namespace {

using dictest::le32;

class ChainTest : public dictest::DictionaryTest {
 protected:
  // Writes the three dictionaries of a full chain; the user dictionary names the others.
  void write_chain(const std::string& user_syn = "PARENT=tech\nGRANDPARENT=basic\nANNOUNCE=user-note\n") {
    write_dictionary("user", "apple n りんご\nrun v 走る\n", user_syn);
    write_dictionary("tech", "kernel n 核\n", "ANNOUNCE=tech-note\n");
    write_dictionary("basic", "a art 一つの\nthe art その\nof prep の\n");
  }
  // Opens the chain once quietly so that every index exists and is current, then clears messages.
  void build_indexes(const std::string& name = "user") {
    ASSERT_EQ(settings::opendics(name.c_str(), 0), 0);
    settings::closedics();
    messages();
  }
  static const dictionary::DictionaryState& state(int dic) { return dictionary::dictionary_state(dic); }
};

TEST_F(ChainTest, ThreeDictionariesOpenAndAnnounce) {
  write_chain();
  build_indexes();
  ASSERT_EQ(settings::opendics("user", 1), 0);
  EXPECT_EQ(messages(), "ユーザー辞書： " + path("user") + " (登録単語数：2／索引容量：3989)\n" + "user-note\n" +
                            "専門用語辞書： " + path("tech") + " (登録単語数：1／索引容量：3989)\n" + "tech-note\n" +
                            "基本辞書辞書： " + path("basic") + " (登録単語数：3／索引容量：3989)\n");
  EXPECT_EQ(dictionary::last_open_dictionary(), dictionary::kBasicDictionary);
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kBasicDictionary);
  for (int dic = 0; dic < dictionary::kDictionaryCount; ++dic) EXPECT_TRUE(dictionary::dictionary_open(dic));
  EXPECT_NE(dictionary::settings_stream(dictionary::kUserDictionary), nullptr);
  EXPECT_EQ(dictionary::settings_stream(dictionary::kBasicDictionary), nullptr);  // it has none

  // Each dictionary answers from its own index.
  const std::pair<int, const char*> words[] = {{0, "run"}, {1, "kernel"}, {2, "the"}};
  for (const auto& [dic, word] : words) {
    dictionary::set_current_dictionary(dic);
    ASSERT_EQ(dictionary::setinx(word), 1);
    EXPECT_EQ(dictionary::nextinx(word), ' ') << word;
  }
  dictionary::set_current_dictionary(0);
  ASSERT_EQ(dictionary::setinx("kernel"), 1);
  EXPECT_EQ(dictionary::nextinx("kernel"), 0);
}

TEST_F(ChainTest, QuietOpeningSaysNothing) {
  write_chain("PARENT=tech\nGRANDPARENT=basic\nANNOUNCE=user-note\nOPTION=c5\n");
  build_indexes();
  ASSERT_EQ(settings::opendics("user", 0), 0);
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(base::options().comment_interval, 10);  // OPTION only when announcing
  EXPECT_EQ(dictionary::last_open_dictionary(), 2);
}

TEST_F(ChainTest, UserOptionIsShownAndApplied) {
  write_dictionary("user", "apple n x\n", "OPTION=c5\n");
  build_indexes();
  ASSERT_EQ(settings::opendics("user", 1), 0);
  EXPECT_EQ(messages().rfind("ユーザー辞書からのオプション　　： c5\n", 0), 0u);
  EXPECT_EQ(base::options().comment_interval, 5);
}

TEST_F(ChainTest, GrandparentFallsBackToTheTechnicalParent) {
  write_dictionary("user", "apple n x\n", "PARENT=tech\n");
  write_dictionary("tech", "kernel n x\n", "PARENT=basic\n");
  write_dictionary("basic", "the art x\n");
  ASSERT_EQ(settings::opendics("user", 0), 0);
  EXPECT_EQ(dictionary::last_open_dictionary(), 2);
  EXPECT_EQ(state(2).base_path.view(), path("basic"));
}

TEST_F(ChainTest, MissingDictionariesShortenTheChain) {
  struct Case {
    const char* syn;
    int last_open;
    const char* missing;  // the text file reported missing, if any
  };
  const Case cases[] = {
      {"", 0, nullptr},                                // no PARENT named: no message
      {"PARENT=nosuch\n", 0, "nosuch"},                // named but absent
      {"PARENT=tech\nGRANDPARENT=gone\n", 1, "gone"},  // the basic one absent
  };
  write_dictionary("tech", "kernel n x\n");
  for (const Case& c : cases) {
    write_dictionary("user", "apple n x\n", c.syn);
    if (!*c.syn) dictest::fs::remove(path("user.syn"));
    ASSERT_EQ(settings::opendics("user", 0), 0) << c.syn;
    const std::string expected = c.missing ? "  辞書本体（" + path(c.missing) + ".dic）がありません。\n" : "";
    const std::string said = messages();  // with the messages of the index builds
    if (c.missing)
      EXPECT_NE(said.find(expected), std::string::npos) << c.syn;
    else
      EXPECT_EQ(said.find("がありません"), std::string::npos) << c.syn;
    EXPECT_EQ(screen_, expected) << "errors alone are shown when quiet";
    screen_.clear();
    EXPECT_EQ(dictionary::last_open_dictionary(), c.last_open) << c.syn;
    // The dictionaries missing from the chain take the user dictionary's base path.
    for (int dic = c.last_open + 1; dic < dictionary::kDictionaryCount; ++dic) {
      EXPECT_FALSE(dictionary::dictionary_open(dic));
      EXPECT_EQ(state(dic).base_path.view(), path("user")) << c.syn << dic;
    }
    settings::closedics();
  }
}

TEST_F(ChainTest, MissingUserDictionaryFails) {
  EXPECT_EQ(settings::opendics("nosuch", 1), 1);
  EXPECT_EQ(messages(), "  辞書本体（" + path("nosuch") + ".dic）がありません。\n");
  EXPECT_EQ(dictionary::last_open_dictionary(), -1);
  EXPECT_FALSE(dictionary::dictionary_open(0));
  EXPECT_EQ(settings::opendics("", 1), 1);  // no name at all: no message
  EXPECT_EQ(messages(), "");
}

TEST_F(ChainTest, FormatSettingsOfTheDictionary) {
  struct Case {
    const char* syn;
    std::uint16_t version, multi, first, second;
    const char* label;
  };
  const Case cases[] = {
      {nullptr, 400, 1, 1, 0, "(訳語)"},  // no settings file
      {"VER=5.00\n", 500, 1, 1, 0, "(訳語)"},
      {"VER=v5\nMULTI=2\n", 5, 2, 1, 2, "(訳語)"},
      {"MULTI=3\nFORMAT=(英和)\n", 400, 3, 1, 2, "(英和)"},
      {"MULTI=x\n", 400, 0, 1, 0, "(訳語)"},  // a value without digits gives 0
  };
  for (const Case& c : cases) {
    write_dictionary("user", "apple n x\n", c.syn ? c.syn : "");
    if (!c.syn) dictest::fs::remove(path("user.syn"));
    ASSERT_EQ(settings::opendics("user", 0), 0);
    const auto& d = state(0);
    const char* what = c.syn ? c.syn : "none";
    EXPECT_EQ(d.version, c.version) << what;
    EXPECT_EQ(d.multi, c.multi) << what;
    EXPECT_EQ(d.translation_column, c.first) << what;
    EXPECT_EQ(d.second_translation_column, c.second) << what;
    EXPECT_EQ(d.format_label.view(), c.label) << what;
    settings::closedics();
  }
}

TEST_F(ChainTest, BasePathOfTheName) {
  dictest::fs::create_directories(path("sub.d"));
  write_dictionary("user", "apple n x\n");
  write_dictionary("sub.d/inner", "apple n x\n");
  const std::string parent_dir = dictest::fs::path(dir_).filename().string();
  struct Case {
    std::string name, base;
  };
  const Case cases[] = {
      {path("user.dic"), path("user")},                              // absolute with its extension: taken alone
      {path("user"), path("user")},         {"user", path("user")},  // relative: the dictionary directory in front
      {"user.txt", path("user")},                                    // any extension is cut
      {"sub.d/inner", path("sub.d/inner")},                          // the only "." in a directory part stays
  };
  for (const Case& c : cases) {
    ASSERT_EQ(settings::opendics(c.name.c_str(), 0), 0) << c.name;
    EXPECT_EQ(state(0).base_path.view(), c.base) << c.name;
    settings::closedics();
  }
  // A name that starts from the working directory is taken as given.
  const std::string old_dir = dictest::fs::current_path().string();
  dictest::fs::current_path(dir_);
  for (const std::string& name : {std::string("./user"), "../" + parent_dir + "/user"}) {
    EXPECT_EQ(settings::opendics(name.c_str(), 0), 0) << name;
    EXPECT_EQ(state(0).base_path.view(), name) << name;
    settings::closedics();
  }
  dictest::fs::current_path(old_dir);
}

TEST_F(ChainTest, CharacterSetsAndLevel) {
  write_dictionary("user", "apple n x\n", "PARENT=tech\nGRANDPARENT=basic\nLEVEL=user\n");
  write_dictionary("tech", "kernel n x\n", "CHAR3=_\n");
  write_dictionary("basic", "the art x\n", "CHAR3=#\nCHAR0=!\n");
  testsupport::write_file(path("leximo.cfg"), "LEVEL=adv\n");
  ASSERT_TRUE(dictionary::open_config_file(path("leximo.cfg").c_str()));
  ASSERT_EQ(settings::opendics("user", 0), 0);
  EXPECT_EQ(base::charclass("_x"), base::kClassLetter);     // CHAR3 of the technical one
  EXPECT_EQ(base::charclass("#x"), base::kClassSeparator);  // the basic one's CHAR3 is not read
  EXPECT_EQ(base::charclass("!x"), base::kClassEnd);        // CHAR0 from the basic one
  EXPECT_EQ(dictionary::level_string().view(), "adv");      // LEVEL only from the configuration
  dictionary::set_level_string("basic");
  EXPECT_EQ(dictionary::level_string().view(), "basic");
}

TEST_F(ChainTest, UserColourSetting) {
  write_dictionary("user", "apple n x\n", "COLOR=,,10017\n");
  const std::int16_t system = output::colour_code(0);
  ASSERT_EQ(settings::opendics("user", 0), 0);
  EXPECT_EQ(output::colour_code(2), 10017);
  EXPECT_EQ(output::colour_code(0), system);
}

TEST_F(ChainTest, CountsAreWrittenBackAtClose) {
  write_chain();
  build_indexes();
  ASSERT_EQ(settings::opendics("user", 0), 0);
  dictionary::set_current_dictionary(0);
  auto& d = dictionary::current_dictionary();
  // Two records appended and indexed, one deleted (as the maintenance commands do).
  for (const char* line : {"pear n 梨\n", "plum n 李\n"}) {
    dictionary::text_stream().seek(0, SEEK_END);
    auto offset = static_cast<std::uint32_t>(dictionary::text_stream().tell());
    dictionary::text_stream().puts(line);
    std::string word(line, std::string(line).find(' '));
    ASSERT_NE(dictionary::addinx(word.c_str(), offset), 0u);
  }
  ASSERT_EQ(dictionary::setinx("apple"), 1);
  ASSERT_EQ(dictionary::nextinx("apple"), ' ');
  dictionary::index_stream().seek(dictionary::probe_state().position, SEEK_SET);
  dictionary::index_stream().write("\xFF\xFF\xFF\xFF", 4);
  dictionary::count_removed_record();
  EXPECT_EQ(d.record_count, 3u);
  // The text was written here directly: its fingerprint goes into the index as a change's end
  // puts it, so that the index holds for the text.
  ASSERT_TRUE(dictionary::write_text_fingerprint(dictionary::index_stream(), d.slot_count));
  // Before the close the header still holds the old count.
  dictionary::index_stream().flush();
  EXPECT_EQ(le32(testsupport::read_file(path("user.inx")), 12), 2u);

  settings::closedics();
  EXPECT_EQ(le32(testsupport::read_file(path("user.inx")), 12), 3u);
  EXPECT_EQ(le32(testsupport::read_file(path("tech.inx")), 12), 1u);
  EXPECT_FALSE(dictionary::dictionary_open(0));
  EXPECT_EQ(dictionary::last_open_dictionary(), -1);

  // Reopened as it is: the count comes from the header, the new words are found, apple is gone.
  ASSERT_EQ(settings::opendics("user", 0), 0);
  EXPECT_EQ(messages(), "");
  dictionary::set_current_dictionary(0);
  EXPECT_EQ(dictionary::current_dictionary().record_count, 3u);
  for (const char* word : {"pear", "plum", "run"}) {
    ASSERT_EQ(dictionary::setinx(word), 1);
    EXPECT_EQ(dictionary::nextinx(word), ' ') << word;
  }
  ASSERT_EQ(dictionary::setinx("apple"), 1);
  EXPECT_EQ(dictionary::nextinx("apple"), 1);
  EXPECT_EQ(dictionary::nextinx("apple"), 0);
}

TEST_F(ChainTest, TextEditedElsewhereIsReindexed) {
  write_chain();
  build_indexes();
  {
    std::ofstream out(path("user.dic"), std::ios::app | std::ios::binary);
    out << "zebra n しまうま\n";
  }
  dictest::set_mtime(path("user.inx"), 1000000000, 0);
  dictest::set_mtime(path("user.dic"), 1000000000, 1);
  ASSERT_EQ(settings::opendics("user", 0), 0);
  EXPECT_NE(messages().find("== 辞書索引（" + path("user.inx") + "）を作りなおします"), std::string::npos);
  dictionary::set_current_dictionary(0);
  EXPECT_EQ(dictionary::current_dictionary().record_count, 3u);
  ASSERT_EQ(dictionary::setinx("zebra"), 1);
  EXPECT_EQ(dictionary::nextinx("zebra"), ' ');
}

TEST_F(ChainTest, OpeningAgainReplacesTheChain) {
  write_chain();
  write_dictionary("other", "kiwi n x\n");
  build_indexes();
  ASSERT_EQ(settings::opendics("user", 0), 0);
  ASSERT_EQ(settings::opendics("other", 0), 0);
  EXPECT_EQ(dictionary::last_open_dictionary(), 0);
  EXPECT_EQ(state(0).base_path.view(), path("other"));
  EXPECT_FALSE(dictionary::dictionary_open(1));
  EXPECT_FALSE(dictionary::dictionary_open(2));
}

// A scope that searches other dictionaries gives the current dictionary and the probe state it
// keeps back however it ends: normally, and when the stack guard unwinds it.
TEST_F(ChainTest, GuardsPutTheCurrentDictionaryAndTheProbeStateBack) {
  write_chain();
  build_indexes();
  ASSERT_EQ(settings::opendics("user", 0), 0);
  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  ASSERT_EQ(dictionary::setinx("run"), 1);
  ASSERT_EQ(dictionary::nextinx("run"), ' ');
  const dictionary::ProbeState before = dictionary::probe_state(dictionary::kUserDictionary);
  ASSERT_NE(before.record_offset, 0u);  // apple's, found inside the scope, is 0
  const dictionary::ProbeState tech_before = dictionary::probe_state(dictionary::kTechnicalDictionary);

  // Searches elsewhere and in the user dictionary itself, then unwinds.
  const auto search_and_unwind = [] {
    const auto tech = dictionary::switch_dictionary(dictionary::kTechnicalDictionary);
    EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kTechnicalDictionary);
    const auto probe = dictionary::keep_probe_state(dictionary::kUserDictionary);
    const auto offset = dictionary::keep_record_offset(dictionary::kTechnicalDictionary);
    {
      const auto basic = dictionary::switch_dictionary(dictionary::kBasicDictionary);
      EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kBasicDictionary);
    }
    EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kTechnicalDictionary);
    ASSERT_EQ(dictionary::setinx("kernel"), 1);
    ASSERT_EQ(dictionary::nextinx("kernel"), ' ');
    dictionary::set_current_dictionary(dictionary::kUserDictionary);
    ASSERT_EQ(dictionary::setinx("apple"), 1);
    ASSERT_EQ(dictionary::nextinx("apple"), ' ');
    throw output::StackOverflow();
  };
  EXPECT_THROW(search_and_unwind(), output::StackOverflow);
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kUserDictionary);
  EXPECT_EQ(dictionary::probe_state(dictionary::kUserDictionary), before);
  // Only the technical dictionary's record offset was kept: its probe stands where its search left it.
  const dictionary::ProbeState tech = dictionary::probe_state(dictionary::kTechnicalDictionary);
  EXPECT_EQ(tech.record_offset, tech_before.record_offset);
  EXPECT_NE(tech.word_hash, tech_before.word_hash);
  EXPECT_EQ(tech.word_hash, dictionary::hashword("kernel"));
}

}  // namespace
