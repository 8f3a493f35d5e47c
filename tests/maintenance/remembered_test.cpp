// What translation remembers through a run (the look-ups of each dictionary, whether a word heads
// an idiom, the naturalised translations) never outlives a change: the real program translates a
// word, the dictionaries are changed by the commands of the same document, and the word is
// translated again in the same run.
#include <gtest/gtest.h>

#include <string>

#include "tests/maintenance/maintenance_fixture.h"
#include "tests/support/files.h"

namespace {

using mainttest::MaintenanceTest;

class Remembered : public MaintenanceTest {
 protected:
  // The part of the result file from the first `mark` on (up to the next `until`, when given).
  std::string after(const std::string& result, const std::string& mark, const std::string& until = "") {
    const std::size_t at = result.find(mark);
    EXPECT_NE(at, std::string::npos) << mark << " is not in\n" << result;
    if (at == std::string::npos) return "";
    const std::size_t end = until.empty() ? std::string::npos : result.find(until, at + mark.size());
    return result.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  std::string before(const std::string& result, const std::string& mark) {
    const std::size_t at = result.find(mark);
    EXPECT_NE(at, std::string::npos) << mark << " is not in\n" << result;
    return result.substr(0, at);
  }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Remembered, AWordMissedFoundOrDeletedReadsAsTheDictionaryHoldsItNow) {
  write_dictionary("user", "apple n りんご\ntake v 取る\n");
  const auto run = run_document(
      "zebra apple\n"
      ".insert zebra n シマウマ\n"
      "zebra apple\n"
      ".delete zebra\n"
      "zebra apple\n");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string result = result_file();
  EXPECT_FALSE(contains(before(result, "登録終了しました"), "シマウマ")) << result;
  // (up to the message of the deletion, which names the record)
  EXPECT_TRUE(contains(after(result, "登録終了しました", "『zebra"), "シマウマ")) << result;
  const std::string deleted = after(result, "削除しました");
  // The message names the record deleted; the translation after it no longer has it.
  EXPECT_FALSE(contains(deleted.substr(deleted.find('\n')), "シマウマ")) << result;
  EXPECT_TRUE(contains(deleted, "りんご")) << result;
}

TEST_F(Remembered, AnEntryReplacedOrMergedIsReadAnew) {
  write_dictionary("user", "apple n りんご\npear n 梨\n");
  testsupport::write_file(path("src.dic"), "pear n 洋梨\n");
  const auto run = run_document(
      "apple pear\n"
      ".insert apple n 林檎\n"
      "apple pear\n"
      ".merge ./src.dic\n"
      "apple pear\n");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string result = result_file();
  const std::string first = before(result, "すでに同じ登録");
  EXPECT_TRUE(contains(first, "りんご")) << result;
  EXPECT_FALSE(contains(first, "林檎")) << result;
  EXPECT_TRUE(contains(after(result, "登録終了しました"), "林檎")) << result;
  // The merge joins the translations of pear; the last line reads the merged entry.
  const std::size_t last_pear = result.rfind("pear");
  ASSERT_NE(last_pear, std::string::npos);
  EXPECT_TRUE(contains(result.substr(last_pear), "洋梨")) << result;
}

TEST_F(Remembered, AWordThatHeadedNoIdiomFindsOneInsertedSince) {
  write_dictionary("user", "take v 取る\noff ad 離れて\n");
  const auto run = run_document(
      "take off\n"
      ".insert take+off 離陸する\n"
      "take off\n");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string result = result_file();
  EXPECT_FALSE(contains(before(result, "登録終了しました"), "離陸する")) << result;
  EXPECT_TRUE(contains(after(result, "登録終了しました"), "離陸する")) << result;
}

// A word read where its idioms do not follow is remembered with its idiom searches, which are made
// again wherever it comes back: the idiom is found where it follows.
TEST_F(Remembered, AWordRememberedWithoutItsIdiomFindsItWhereItFollows) {
  write_dictionary("user",
                   "take v 取る\noff ad 離れて\ntake+off 離陸する\nplane n 飛行機\nalpha n アルファ\nomega n オメガ\n");
  const auto run =
      run_document("take plane\n\ntake plane\n\nalpha\n\ntake off\n\ntake off\n\nomega\n\ntake plane\n\ntake plane\n");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string result = result_file();
  auto count = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  };
  EXPECT_EQ(count(before(result, "アルファ"), "離陸する"), 0) << result;
  EXPECT_EQ(count(after(result, "アルファ", "オメガ"), "取る++>離陸する"), 2) << result;
  EXPECT_EQ(count(after(result, "オメガ"), "離陸する"), 0) << result;
}

TEST_F(Remembered, AnotherChainAnswersFromItsOwnDictionaries) {
  // Both comments are records at the same offset of their user dictionary.
  write_dictionary("user", "apple n りんご ;赤い実\n");
  write_dictionary("other", "apple n 別のりんご ;青い実\nzebra n シマウマ\n");
  const auto run = run_document(
      "apple zebra\n"
      ".dic ./other\n"
      "apple zebra\n"
      ".dic ./user\n"
      "apple zebra\n",
      "-c1");  // each use of a record shows its comment
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string result = result_file();
  // The announcements of the chains opened mark the switches.
  const std::size_t first_switch = result.find("./other (");
  ASSERT_NE(first_switch, std::string::npos) << result;
  const std::string before_switch = result.substr(0, first_switch);
  EXPECT_FALSE(contains(before_switch, "別のりんご")) << result;
  EXPECT_FALSE(contains(before_switch, "シマウマ")) << result;
  const std::size_t back = result.find("./user (", first_switch);
  ASSERT_NE(back, std::string::npos) << result;
  const std::string on_other = result.substr(first_switch, back - first_switch);
  EXPECT_TRUE(contains(on_other, "別のりんご")) << result;
  EXPECT_TRUE(contains(on_other, "シマウマ")) << result;
  EXPECT_TRUE(contains(on_other, "青い実")) << result;
  EXPECT_FALSE(contains(on_other, "赤い実")) << result;
  const std::string again = result.substr(back);
  EXPECT_FALSE(contains(again, "別のりんご")) << result;
  EXPECT_FALSE(contains(again, "シマウマ")) << result;
  EXPECT_TRUE(contains(again, "りんご")) << result;
  EXPECT_TRUE(contains(again, "赤い実")) << result;
  EXPECT_FALSE(contains(again, "青い実")) << result;
}

}  // namespace
