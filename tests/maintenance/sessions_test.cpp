// Typed sessions of maintenance on the pseudo-terminal: the replacement question answered "n",
// and an undefined word under M 1, registered from the prefilled line or passed over after another
// command has run.
#include <gtest/gtest.h>

#include <string>

#include "tests/maintenance/maintenance_fixture.h"
#include "tests/support/files.h"
#include "tests/support/screen_session.h"

namespace {

using mainttest::MaintenanceTest;
using screentest::Session;
using screentest::SessionOptions;
using screentest::utf8;

class MaintenanceSession : public MaintenanceTest {
 protected:
  // `leximo ./user doc.txt out.txt OPTIONS` on a terminal in the test directory.
  SessionOptions options(const std::string& doc, const std::string& switches = "") {
    testsupport::write_file(path("doc.txt"), doc);
    testsupport::write_file(path("leximo.cfg"), "LEXIMOOS=IBMDOS\nDOCUMENTCOMMANDS=ALL\n");
    SessionOptions o;
    o.dir = dir_;
    o.args = {"./user", "doc.txt", "out.txt"};
    if (!switches.empty()) o.args.push_back(switches);
    o.env = {{"LEXIMOCFG", path("leximo.cfg")}};
    return o;
  }
};

TEST_F(MaintenanceSession, InsertOfAnExistingWordAnsweredNoKeepsBothRecords) {
  write_dictionary("user", "apple n りんご\n");
  Session s(options(".insert apple n 林檎\napple\n"));
  ASSERT_TRUE(s.wait_for_text(utf8(u8"更新しますか（Y/n）")));
  // The question drops keys typed before it is asked; once the program waits for a key, "n" is
  // its answer.
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.waiting_for_key(); })) << s.screen_text();
  s.type("n");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"（Y/n）N"))) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(utf8(u8"登録終了しました")));
  // The end of the document ends the run. Nothing more is typed: a key that came before the
  // program took that end would open the editor on it.
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "apple n りんご\napple n 林檎\n");
  ASSERT_TRUE(open_without_rebuild());
  EXPECT_EQ(dictionary::dictionary_state(dictionary::kUserDictionary).record_count, 2u);
  EXPECT_NE(result_file().find("（Y/n）N\n"), std::string::npos);
}

TEST_F(MaintenanceSession, M1RegistersWhatIsTypedOnThePrefilledLineAndUsesItAtOnce) {
  write_dictionary("user", "the r その\n");
  Session s(options("the Paris\n", "-m1"));
  ASSERT_TRUE(s.wait_for_text(utf8(u8"未定義単語： Paris がありました。")));
  ASSERT_TRUE(s.wait_for_text(".insert Paris"));
  // In one write, so that no pause in the middle shows a guide.
  s.type("n " + utf8(u8"パリ") + "\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"その パリ")));
  // The end of the document ends the run. Nothing more is typed: a key that came before the
  // program took that end would open the editor on it.
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "the r その\nParis\tn パリ\n");
}

TEST_F(MaintenanceSession, M1RunsAnotherCommandTypedOverThePromptAndAsksAgain) {
  write_dictionary("user", "the r その\n");
  Session s(options("the Paris\n", "-m1"));
  ASSERT_TRUE(s.wait_for_text(".insert Paris"));
  // The prefilled ".insert Paris\t" rubbed out and the command typed over it, in one write.
  s.type(std::string(14, '\x7f') + ".list the\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"1)ユーザー辞書："))) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(".insert Paris"));
  s.type("\r");  // the line unchanged: the word stays undefined
  ASSERT_TRUE(s.wait_for_text(utf8(u8"その Paris")));
  // The end of the document ends the run. Nothing more is typed: a key that came before the
  // program took that end would open the editor on it.
  EXPECT_EQ(s.wait_exit(), 0) << s.screen_text();
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "the r その\n");
  EXPECT_NE(result_file().find("1)ユーザー辞書：\nthe r その\n\n"), std::string::npos) << result_file();
}

TEST_F(MaintenanceSession, ModifyTypedAtTheKeyboardWritesTheRecordBackWithItsContinuationLines) {
  const std::string record = "walk v 歩く ;散歩\n\tsecond line";
  write_dictionary("user", record + "\nrun v 走る\n");
  testsupport::write_file(path("leximo.cfg"), "LEXIMOOS=IBMDOS\nDOCUMENTCOMMANDS=ALL\n");
  SessionOptions o;
  o.dir = dir_;
  o.args = {"./user"};
  o.env = {{"LEXIMOCFG", path("leximo.cfg")}};
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(u8"制御命令は")));
  s.type(".modify walk\r");
  ASSERT_TRUE(s.wait_for_text("second line"));
  ASSERT_TRUE(s.wait_quiet(300));
  s.type("\r");  // the record as it was
  ASSERT_TRUE(s.wait_for_text(utf8(u8"を削除しました。")));
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
  // The old record's deletion is reported before the new record's registration, the order in
  // which they are done.
  const std::size_t deleted = s.output().find(utf8(u8"walk を削除しました。"));
  ASSERT_NE(deleted, std::string::npos) << s.output();
  EXPECT_LT(deleted, s.output().find(utf8(u8"walk を ユーザー辞書 に登録終了しました。"))) << s.output();
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "_" + record.substr(1) + "\nrun v 走る\n" + record + "\n");
  ASSERT_TRUE(open_without_rebuild());
  EXPECT_TRUE(has_entry("walk"));
}

}  // namespace
