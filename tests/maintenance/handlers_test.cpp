// The maintenance handlers in this process: their guide lines in guide mode (which change
// nothing), the dictionary number token, a dictionary that may not be written, and a disk that
// refuses the write half-way.
#include <gtest/gtest.h>

#include <string>

#include "commands/dispatch.h"
#include "dictionary/chain.h"
#include "maintenance/entries.h"
#include "output/session.h"
#include "platform/stream.h"
#include "settings/dictionaries.h"
#include "tests/index/dictionary_fixture.h"
#include "tests/support/files.h"

namespace {

class Handlers : public dictest::DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    write_dictionary("user", "apple n りんご\n", "PARENT=" + path("tech") + "\nFORMAT=(訳語)(注)\n");
    write_dictionary("tech", "byte n バイト\n");
    ASSERT_EQ(settings::opendics(path("user").c_str(), 0), 0);
    messages();
  }
  void TearDown() override {
    output::set_guide_mode(false);
    output::clear_output_lost();
    DictionaryTest::TearDown();
  }
};

TEST_F(Handlers, GuideModeShowsTheUsageLinesAndChangesNothing) {
  struct Case {
    const char* line;
    const char* guide;
  };
  const Case cases[] = {
      {".insert pear n 梨",
       "\f.insert (単語) (品詞) (訳語)(注) [;注釈]\n.insert (単語)+(単語２)... (慣用句の意味) [;注釈] "
       "ユーザー辞書登録\n"},
      {".insert .2 pear",
       "\f.insert .2 (単語) (品詞) (訳語) [;注釈]\n.insert .2 (単語)+(単語２)... (慣用句の意味) [;注釈] "
       "専門用語辞書登録\n"},
      {".insert .3 pear",
       "\f.insert .3 (単語) (品詞) (訳語)(注) [;注釈]\n.insert .3 (単語)+(単語２)... (慣用句の意味) [;注釈] "
       "無効な辞書番号登録\n"},
      {".delete apple",
       "\f.delete （削除単語）　　　　　ユーザー辞書から、単語を削除します。\n"
       ".delete (単語)+(単語２)...　　　　　　 慣用句を削除します。\n"},
      {".modify .9 apple",
       "\f.modify (単語)             無効な辞書番号 を修正します。\n.modify (単語)+(単語２)...   "
       "慣用句を修正します。\n"},
      {".list apple",
       "\f.list (単語) 　　.list （単語）+（単語）...\n使用中のそれぞれの辞書での単語や熟語の登録状況を調べます。\n"},
      {".merge .2 more.dic",
       "\f.merge [.辞書番号] (filename)\n  専門用語辞書に more.dic の辞書データーを付け加えます。\n"},
      {".merge", "\f.merge [.辞書番号] (filename)\n  ユーザー辞書に (filename) の辞書データーを付け加えます。\n"},
      {".multiline", "\f.multiline [.辞書番号]\n  ユーザー辞書の継続行を本当の改行コードで始めます。\n"},
      {".singleline .2", "\f.singleline [.辞書番号]\n  専門用語辞書の継続行をまとめて１行にします。\n"},
  };
  const std::string user = testsupport::read_file(path("user.dic")), tech = testsupport::read_file(path("tech.dic"));
  output::set_guide_mode(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    commands::dispatch_command(c.line);
    EXPECT_EQ(messages(), c.guide);
  }
  output::set_guide_mode(false);
  EXPECT_EQ(testsupport::read_file(path("user.dic")), user);
  EXPECT_EQ(testsupport::read_file(path("tech.dic")), tech);
}

TEST_F(Handlers, DictionaryNumberToken) {
  struct Case {
    const char* argument;
    int dic;
    const char* suffix;
    const char* name;
    const char* rest;
  };
  // Number N selects chain index N-1, so ".2" gives 1. An invalid number falls back to 0, so only
  // the name tells ".3" from a real choice of the user dictionary.
  const Case cases[] = {
      {"apple", 0, "", "ユーザー辞書", "apple"},
      {".1 apple", 0, "", "ユーザー辞書", "apple"},
      {".2\t apple", 1, " .2", "専門用語辞書", "apple"},
      {".3 apple", 0, " .3", "無効な辞書番号", "apple"},  // no basic dictionary in this chain
      {".27 apple", 1, " .2", "専門用語辞書", "apple"},   // only the first digit counts
      {".0 apple", 0, "", "無効な辞書番号", "apple"},
      {".x apple", 0, "", "ユーザー辞書", ".x apple"},  // no digit: no token
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const char* cursor = c.argument;
    const maintenance::DictionaryNumber n = maintenance::dicnumber(cursor);
    EXPECT_EQ(n.dic, c.dic);
    EXPECT_STREQ(n.suffix, c.suffix);
    EXPECT_STREQ(n.name, c.name);
    // The cursor is passed by reference and moves past the token and the blanks after it; without
    // a digit it stays put.
    EXPECT_STREQ(cursor, c.rest);
  }
}

TEST_F(Handlers, ADictionaryThatMayNotBeWrittenIsLeftAlone) {
  ASSERT_TRUE(dictionary::open_text_file_for_tests(dictionary::kUserDictionary, path("user.dic").c_str(), "r"));
  const std::string index = testsupport::read_file(path("user.inx"));
  for (const char* line : {".insert pear n 梨", ".delete apple", ".singleline", ".merge " /* no file */}) {
    SCOPED_TRACE(line);
    commands::dispatch_command(line);
  }
  const std::string shown = messages();
  EXPECT_NE(shown.find("user）は書き込みできないため、変更しません。\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("登録終了"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "apple n りんご\n");
  EXPECT_EQ(testsupport::read_file(path("user.inx")), index);
}

TEST_F(Handlers, AWriteTheDiskRefusesLeavesTheTextAsItWasAndTheRunFailed) {
  // Nothing written; the provisional mark written and the record refused; part of the record
  // written before the disk filled.
  for (const std::int64_t budget : {0, 6, 10}) {
    SCOPED_TRACE(budget);
    ASSERT_EQ(settings::opendics(path("user").c_str(), 0), 0);
    messages();
    output::clear_output_lost();
    platform::set_write_fault_after(budget);
    maintenance::insert_command("pear n 梨");
    platform::set_write_fault_after(-1);
    const std::string shown = messages();
    EXPECT_NE(shown.find("に書き込めませんでした。"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("登録終了"), std::string::npos);
    EXPECT_TRUE(output::output_lost());
    settings::closedics();
    EXPECT_EQ(testsupport::read_file(path("user.dic")), "apple n りんご\n");
    // The next opening finds a usable index that holds the one record.
    ASSERT_EQ(settings::opendics(path("user").c_str(), 0), 0);
    messages();
    dictionary::set_current_dictionary(dictionary::kUserDictionary);
    EXPECT_EQ(maintenance::findentry("apple"), 1);
    EXPECT_EQ(dictionary::dictionary_state(dictionary::kUserDictionary).record_count, 1u);
    settings::closedics();
  }
}

}  // namespace
