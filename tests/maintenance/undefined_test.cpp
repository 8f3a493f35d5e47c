// Undefined and derived words registered by the M switch, and `.modify`, run by the real program
// on documents (no key ever comes, so the line editor ends as after Enter).
#include <gtest/gtest.h>

#include <string>

#include "tests/maintenance/maintenance_fixture.h"
#include "tests/support/files.h"

namespace {

using mainttest::MaintenanceTest;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Undefined : public MaintenanceTest {};

TEST_F(Undefined, M2EntersTheWordInSmallLettersWithAQuestionMark) {
  write_dictionary("user", "the r その\n");
  run_document("Paris and ＲＯＭＥ the Paris\n", "-m2");
  // The document reader has made the full-width capitals ASCII; the second Paris is known by then.
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "the r その\nparis ? \nand ? \nrome ? \n");
  EXPECT_TRUE(contains(result_file(), "　paris を ユーザー辞書 に登録終了しました。"));
  ASSERT_TRUE(open_without_rebuild());
  EXPECT_TRUE(has_entry("paris"));
}

TEST_F(Undefined, M0AndM1WithAnUnchangedPromptRegisterNothing) {
  write_dictionary("user", "the r その\n");
  run_document("the Paris\n", "-m0");
  run_document("the Paris\n", "-m1");
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "the r その\n");
  EXPECT_TRUE(contains(result_file(), "未定義単語： Paris がありました。品詞と訳語を書き加えてください。\n"));
}

TEST_F(Undefined, M3AlsoRegistersWordsFoundThroughDerivationAndSplitting) {
  write_dictionary("user", "walk\tv\t歩く\t_\nblack\ta\t黒い\t_\nboard\tn\t板\t_\n",
                   "VER=500\nMULTI=2\nS\tv\ter\t_\tする人\t_\tn\n");
  run_document("Walker blackboard\n", "-m3x2");
  EXPECT_EQ(testsupport::read_file(path("user.dic")),
            "walk\tv\t歩く\t_\nblack\ta\t黒い\t_\nboard\tn\t板\t_\n"
            "walker\tn\t歩く_する人\t\nblackboard\tn\t黒い-板\t-\n");
  ASSERT_TRUE(open_without_rebuild());
  EXPECT_TRUE(has_entry("walker"));
  EXPECT_TRUE(has_entry("blackboard"));
}

TEST_F(Undefined, DerivedLineStaysInItsBufferWithoutCuttingACharacter) {
  // A translation of 250 bytes of double-byte characters: the line is cut at 255 bytes, before a
  // character that would not fit whole.
  std::string long_translation;
  for (int i = 0; i < 125; ++i) long_translation += "長";
  write_dictionary("user", "walk v " + long_translation + "\n", "VER=500\nS\tv\ter\t_\t_\t_\tn\n");
  run_document("walker\n", "-m3");
  const std::string text = testsupport::read_file(path("user.dic"));
  const std::size_t at = text.find("walker\t");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string line = text.substr(at, text.find('\n', at) - at);
  EXPECT_LE(line.size(), 255u);
  EXPECT_GT(line.size(), 200u);
  const std::string translation = line.substr(line.rfind('\t') + 1);
  EXPECT_EQ(translation.size() % 2, 0u) << "a double-byte character was cut";
}

// Without a keyboard nobody can edit the line that .modify offers: nothing changes, neither for a
// registered word (whose record would be written again) nor for a missing one (which would get an
// entry with no translation in front of the basic one). The edit itself is typed at a terminal in
// MaintenanceSession.
TEST_F(Undefined, ModifyWithoutAKeyboardChangesNothing) {
  const std::string text = "run v 走る\nwalk v 歩く ;散歩する\n\tsecond line\n 3rd line\nsit v 座る\n";
  for (const char* key : {"walk", "swim"}) {
    SCOPED_TRACE(key);
    write_dictionary("user", text);
    const mainttest::ProgramRun r = run_document(std::string(".modify ") + key + "\n");
    EXPECT_EQ(testsupport::read_file(path("user.dic")), text);
    EXPECT_TRUE(contains(r.out, "  キーボードから入力できないため、修正しません。\n")) << r.out;
  }
}

}  // namespace
