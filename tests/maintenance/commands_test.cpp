// The maintenance and file commands run by the real program from command lines in a document:
// what they write into the dictionary files, what they show, and what translation finds after
// them, in the same run and after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/dictionaries.h"
#include "tests/maintenance/maintenance_fixture.h"
#include "tests/support/files.h"

namespace {

using mainttest::MaintenanceTest;
using mainttest::read_index_file;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test writes small dictionary files, runs the real program on a document of commands, and
// then checks the files and the output it left. After the run, the test process can open the same
// dictionaries itself, which checks that the index on disk still fits the text. Tests that need
// the technical and basic dictionaries pass chain_syn() as the settings of the user dictionary;
// the others work with the user dictionary alone.
class Commands : public MaintenanceTest {
 protected:
  // The user dictionary's settings for the chain user -> tech -> basic of the test directory.
  std::string chain_syn() { return "PARENT=" + path("tech") + "\nGRANDPARENT=" + path("basic") + "\n"; }
  // This reads the state held in the test process, not in the program that ran, so
  // open_without_rebuild() has to come first.
  std::uint32_t user_records() { return dictionary::dictionary_state(dictionary::kUserDictionary).record_count; }
};

// The first run covers use of the entry straight after insertion. The second run is a new process
// that has just the files to go by, so it finds the word only if the first one left text and index
// in step.
TEST_F(Commands, InsertedEntryIsUsedAtOnceAndAfterARestartWithoutARebuild) {
  write_dictionary("user", "apple n りんご\n");
  const auto first = run_document(".insert zebra n シマウマ ;縞のある馬\nzebra\n");
  ASSERT_EQ(first.status, 0) << first.out;
  const std::string result = result_file();
  EXPECT_TRUE(contains(result, "　zebra を ユーザー辞書 に登録終了しました。\n\n")) << result;
  EXPECT_TRUE(contains(result, "シマウマ")) << result;
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "apple n りんご\nzebra n シマウマ ;縞のある馬\n");

  // Without emptying the result, the シマウマ written by the first run would satisfy the check on the
  // second.
  testsupport::write_file(path("out.txt"), "");
  const auto second = run_document("zebra\n");
  ASSERT_EQ(second.status, 0);
  EXPECT_TRUE(contains(result_file(), "シマウマ"));
  EXPECT_FALSE(contains(result_file(), "を作りなおします")) << result_file();
  EXPECT_TRUE(open_without_rebuild());
  EXPECT_EQ(user_records(), 2u);
}

// The old record is marked by writing "_" over its first byte, which keeps its length and the
// offsets of what follows; the new definition goes to the end. A marked record no longer counts,
// hence one record although the file has two lines.
TEST_F(Commands, InsertOfAnExistingWordAnsweredYesReplacesTheOldRecord) {
  write_dictionary("user", "apple n りんご\n");
  run_document(".insert apple n 林檎\napple\n");
  const std::string result = result_file();
  EXPECT_TRUE(contains(
      result, "すでに同じ登録『apple n りんご』があります。\nこれを削除し、新しい定義と更新しますか（Y/n）Y\n"))
      << result;
  EXPECT_TRUE(contains(result, "林檎"));
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "_pple n りんご\napple n 林檎\n");
  EXPECT_TRUE(open_without_rebuild());
  EXPECT_EQ(user_records(), 1u);
}

TEST_F(Commands, AppendedRecordAlwaysStartsALineOfItsOwn) {
  struct Case {
    const char* what;
    std::string before, after;
  };
  const Case cases[] = {
      {"last line without a line feed", "apple n りんご", "apple n りんご\npear n 梨\n"},
      {"DOS end-of-file mark", "apple n りんご\n\x1a", "apple n りんご\npear n 梨\n"},
      {"mark after a line without a line feed", "apple n りんご\x1a", "apple n りんご\npear n 梨\n"},
      {"empty text", "", "pear n 梨\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_dictionary("user", c.before);
    std::remove(path("user.inx").c_str());
    run_document(".insert pear n 梨\n");
    EXPECT_EQ(testsupport::read_file(path("user.dic")), c.after);
    EXPECT_TRUE(open_without_rebuild());
    EXPECT_TRUE(has_entry("pear"));
    settings::closedics();
  }
}

// The three refused forms are no argument at all, a word that begins with a digit, and a word that
// begins with "_", which in the file would read as a deleted record.
TEST_F(Commands, InsertWithoutWordsIsRefusedAndChangesNothing) {
  write_dictionary("user", "apple n りんご\n");
  run_document(".insert\n.insert 123 n 数\n.insert _x n y\n");
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "apple n りんご\n");
  const std::string result = result_file();
  // Counting the message, rather than just finding it, shows that every one of the three commands
  // was refused.
  std::size_t refusals = 0;
  for (std::size_t at = result.find("登録する単語がありません"); at != std::string::npos;
       at = result.find("登録する単語がありません", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 3u) << result;
}

// The three records share their first word, so deletion has to compare the whole key. "take+off"
// becomes "_ake+off", while the plain word and the other idiom stay readable through the index,
// leaving two records.
TEST_F(Commands, DeletingAnIdiomLeavesTheEntryOfItsFirstWord) {
  write_dictionary("user", "take v 取る\ntake+off 離陸する\ntake+care 気をつける\n");
  run_document(".delete take+off\n");
  EXPECT_TRUE(contains(result_file(), "『take+off 離陸する』を ユーザー辞書から削除しました。\n\n"));
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "take v 取る\n_ake+off 離陸する\ntake+care 気をつける\n");
  ASSERT_TRUE(open_without_rebuild());
  EXPECT_TRUE(has_entry("take"));
  EXPECT_FALSE(has_entry("take+off"));
  EXPECT_TRUE(has_entry("take+care"));
  EXPECT_EQ(user_records(), 2u);
}

// Where the word stands only in the basic dictionary, a plain .delete shows the entry and leaves
// the file alone. Naming the dictionary with ".3" is what allows the deletion.
TEST_F(Commands, DeleteWithoutANumberNeverTouchesTheBasicDictionary) {
  write_dictionary("user", "apple n りんご\n", chain_syn());
  write_dictionary("tech", "byte n バイト\n");
  write_dictionary("basic", "rose n バラ\n");
  run_document(".delete rose\n");
  EXPECT_EQ(testsupport::read_file(path("basic.dic")), "rose n バラ\n");
  EXPECT_TRUE(contains(result_file(), "3)基　本　辞書：\nrose n バラ\n\n")) << result_file();
  run_document(".delete .3 rose\n");
  EXPECT_EQ(testsupport::read_file(path("basic.dic")), "_ose n バラ\n");
  EXPECT_TRUE(contains(result_file(), "『rose n バラ』を 基本辞書から削除しました。"));
}

// Number 3 has no open dictionary behind it here and 7 is no dictionary's number. Both records
// still go into the user file, but the message names the invalid number in place of a dictionary.
TEST_F(Commands, InvalidDictionaryNumberUsesTheUserDictionary) {
  write_dictionary("user", "apple n りんご\n");  // no technical or basic dictionary
  run_document(".insert .3 pear n 梨\n.insert .7 plum n スモモ\n");
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "apple n りんご\npear n 梨\nplum n スモモ\n");
  EXPECT_TRUE(contains(result_file(), "　pear を 無効な辞書番号 に登録終了しました。"));
  EXPECT_TRUE(contains(result_file(), "　plum を 無効な辞書番号 に登録終了しました。"));
}

TEST_F(Commands, ListShowsEachDictionaryInProbeOrderThenAnEmptyLine) {
  // The text mixes what a listing takes in, namely the word, its idioms and a continuation line,
  // with a deleted "_at" that it must leave out. The technical dictionary has no "cat", so no
  // heading for it may appear between 1) and 3).
  write_dictionary("user", "cat n 猫\ncat+nap 居眠り\n_at n 消した猫\ncat+walk 歩く ;コメント\n\tつづき\n",
                   chain_syn());
  write_dictionary("tech", "dog n 犬\n");
  write_dictionary("basic", "cat n ネコ\n");
  run_document(".list cat\n");
  EXPECT_TRUE(contains(result_file(),
                       "1)ユーザー辞書：\ncat n 猫\ncat+nap 居眠り\ncat+walk 歩く ;コメント\n\tつづき\n"
                       "3)基　本　辞書：\ncat n ネコ\n\n"))
      << result_file();
  // The first listing already contains the word followed by both idioms, which is the very text
  // the last check looks for, so it has to be cleared away.
  testsupport::write_file(path("out.txt"), "");
  run_document(".list cat+nap\n.list cat+sleep\n");
  // A registered idiom shows only itself; where it is not registered, every record of its first
  // word is shown.
  EXPECT_TRUE(contains(result_file(), "1)ユーザー辞書：\ncat+nap 居眠り\n3)基　本　辞書：\ncat n ネコ\n\n"))
      << result_file();
  EXPECT_TRUE(contains(result_file(), "1)ユーザー辞書：\ncat n 猫\ncat+nap 居眠り\ncat+walk"));
}

TEST_F(Commands, ListOfAWordNoDictionaryHolds) {
  // The rule takes "ed" off "walked", which leaves the entry "walk". Its ending た is a plain one
  // and is joined with "_", giving 歩く_た. No rule or entry fits "zzz".
  write_dictionary("user", "walk\tv\t歩く\n", "VER=500\ns\tv\ted\t_\tた\t_\tv\n");
  run_document(".list walked\n.list zzz\n");
  // An inflected form: what the rules make of it; anything else: not registered.
  EXPECT_TRUE(contains(result_file(), "  活用　変化語： walked v 歩く_た \n\n")) << result_file();
  EXPECT_TRUE(contains(result_file(), "  zzz は辞書登録されていません。\n\n")) << result_file();
}

// The limit is tested from both sides in one run: the index starts one record short of 2000, so
// the first insertion must not rebuild and the second must.
TEST_F(Commands, CapacityRebuildComesAtTwoThousandRecordsAndNotBefore) {
  std::string text;
  for (int i = 0; i < 1999; ++i) text += "w" + std::to_string(i) + " n 訳\n";
  write_dictionary("user", text);
  // An empty document is enough to make the program build the index. The slot count checked next
  // is the starting point that the later growth to 9973 is measured against.
  run_document("");  // the index of 1999 records: 3989 slots
  EXPECT_EQ(read_index_file(path("user.inx")).slots, 3989u);
  testsupport::write_file(path("out.txt"), "");
  run_document(".insert second n 二\n.insert third n 三\n");
  const std::string result = result_file();
  const std::string rebuild = "辞書の索引容量が不足してきました。索引を再構築します。\n";
  // At 1999 records the first insertion goes in as it is; at 2000 the second one rebuilds first.
  const std::size_t first = result.find("　second を");
  // The position of the first success message must lie before the rebuild message. If that message
  // were missing, find() would give npos, the largest value, and the comparison would fail as
  // well.
  const std::size_t at = result.find(rebuild);
  ASSERT_NE(at, std::string::npos) << result;
  EXPECT_LT(first, at);
  EXPECT_EQ(result.find(rebuild, at + 1), std::string::npos);
  EXPECT_TRUE(contains(result, "索引ファイル容量を、 9973 語分（ 79800 バイト）とします。\n")) << result;
  const auto index = read_index_file(path("user.inx"));
  EXPECT_EQ(index.magic, "LXM51 ");
  EXPECT_EQ(index.slots, 9973u);
  // 1999 records and two insertions give 2001. The number of entries is checked too, so that the
  // rebuild neither loses nor doubles one.
  EXPECT_EQ(index.records, 2001u);
  EXPECT_EQ(index.entries.size(), 2001u);
  EXPECT_TRUE(open_without_rebuild());
  EXPECT_TRUE(has_entry("third"));
}

TEST_F(Commands, MergeJoinsPartsOfSpeechAndTranslationsAtVer400) {
  write_dictionary("user", "run v 走る ;old comment\nsun n 太陽\n");
  testsupport::write_file(path("src.dic"), "run n 競走 ;new comment\n\tmore\nmoon n 月\nsun n 太陽\n");
  run_document(".merge ./src.dic\n");
  // New values come before old ones: "n" and "v" become "nv", 競走 and 走る are joined by a comma, and
  // the old comment follows the new one after its continuation line. A translation found on both
  // sides, as for "sun", is written once. The old records are marked deleted, and the merged ones
  // follow in the order of the source.
  EXPECT_EQ(testsupport::read_file(path("user.dic")),
            "_un v 走る ;old comment\n_un n 太陽\n"
            "run nv 競走,走る ;new comment\n\tmore;old comment\n"
            "moon n 月 \n"
            "sun n 太陽 \n");
  ASSERT_TRUE(open_without_rebuild());
  EXPECT_TRUE(has_entry("run"));
  EXPECT_TRUE(has_entry("moon"));
  EXPECT_EQ(user_records(), 3u);
}

// A relative name is the current folder's, as for every other command; one found only in the
// dictionary directory is taken from there.
TEST_F(Commands, MergeTakesARelativeNameFromTheCurrentFolder) {
  std::filesystem::create_directories(path("dics"));
  write_dictionary("dics/user", "sun n 太陽\n");
  testsupport::write_file(path("src.dic"), "moon n 月\n");
  testsupport::write_file(path("dics/src.dic"), "star n 星\n");
  testsupport::write_file(path("dics/only.dic"), "comet n 彗星\n");
  testsupport::write_file(path("doc.txt"), ".merge src.dic\n.merge only.dic\n");
  const reltest::ProgramRun r = run_program({"user", "doc.txt", "out.txt"}, "",
                                            "LEXIMOOS=IBMDOS\nDOCUMENTCOMMANDS=ALL\nDICPATH=" + path("dics") + "/\n",
                                            {}, [] { return ::setsid() >= 0; });
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string merged = testsupport::read_file(path("dics/user.dic"));
  EXPECT_NE(merged.find("moon n 月"), std::string::npos) << merged;
  EXPECT_EQ(merged.find("star"), std::string::npos) << merged;
  EXPECT_NE(merged.find("comet n 彗星"), std::string::npos) << merged;
}

// The merged record joins just one old record, so 駆ける does not reach the new line. The question
// gives the user the chance to decide about that second record.
TEST_F(Commands, MergeIntoADictionaryWithTwoRecordsOfTheSameWordsAsksAboutTheSecond) {
  write_dictionary("user", "run v 走る\nrun v 駆ける\n");
  testsupport::write_file(path("src.dic"), "run n 競走\n");
  run_document(".merge ./src.dic\n");
  EXPECT_TRUE(contains(result_file(), "すでに同じ登録『run v 駆ける』があります。")) << result_file();
  // Answered Y (no key comes): both old records go, the merged one joins the first.
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "_un v 走る\n_un v 駆ける\nrun nv 競走,走る \n");
  ASSERT_TRUE(open_without_rebuild());
  EXPECT_EQ(user_records(), 1u);
}

// Columns are found by position at this version, so an empty one must still be written as "_". Two
// empty second translations stay a single "_" and are not joined into "_,_", and "new" keeps 新 in
// its second column. The idiom has no part of speech column, so its translations join one column
// earlier.
TEST_F(Commands, MergeWritesTabsAndUnderscoresAtVer500) {
  write_dictionary("user", "light\ta\t明るい\t_\nlook+up\t調べる\t_\n", "VER=500\nMULTI=2\n");
  testsupport::write_file(path("src.dic"), "light\tn\t光\t_\nlook+up\t見上げる\t_\nnew\ta\t_\t新\n");
  run_document(".merge ./src.dic\n");
  EXPECT_EQ(testsupport::read_file(path("user.dic")),
            "_ight\ta\t明るい\t_\n_ook+up\t調べる\t_\n"
            "light\tna\t光,明るい\t_\t\n"
            "look+up\t見上げる,調べる\t_\t\n"
            "new\ta\t_\t新\t\n");
  ASSERT_TRUE(open_without_rebuild());
  EXPECT_TRUE(has_entry("look+up"));
}

TEST_F(Commands, MergeSkipsWhatIsNoRecordAndReportsIt) {
  write_dictionary("user", "", "VER=500\n");
  // Lines after an empty line that do not begin with a letter belong to no record.
  std::string src = "good\tn\t良い\n\n";
  src += "123 not a record\n\tits continuation\n\n";
  src += std::string("\x01\x02\xff\xfe binary\n");
  // The remainder cut off this line begins with a letter and would pass for a record if it were
  // not thrown away. The checks for "xxxx" and for a line starting with "x" guard against that.
  src += "long\tn\t" + std::string(5000, 'x') + "\n";
  src += "after\tn\t後\n";
  src += "last\tn\t最後";  // no final line feed
  testsupport::write_file(path("src.dic"), src);
  run_document(".merge ./src.dic\n");
  ASSERT_TRUE(open_without_rebuild());
  for (const char* word : {"good", "long", "after", "last"}) EXPECT_TRUE(has_entry(word)) << word;
  EXPECT_FALSE(has_entry("xxxx"));
  // These are "good", "long", "after" and "last"; the shortened record still counts, and so does
  // the one without a line feed.
  EXPECT_EQ(user_records(), 4u);
  EXPECT_TRUE(contains(result_file(), "読み飛ばした行： 2　長すぎて切り詰めた記録： 1")) << result_file();
  // Every record line of the text is one that was merged: the cut rest of the long one is gone.
  const std::string text = testsupport::read_file(path("user.dic"));
  EXPECT_EQ(text.find("\nx"), std::string::npos);
}

TEST_F(Commands, MergeDropsTheCutRestOfARecordAlsoWhenADoubleByteCharacterStraddlesTheCut) {
  write_dictionary("user", "", "VER=500\n");
  // ".1 edge\tn\tx\t" takes 12 bytes of the 4000; 3986 bytes of the comment fit, and the
  // double-byte character after them does not.
  const std::string comment = ";" + std::string(3985, 'a');
  testsupport::write_file(path("src.dic"), "edge\tn\tx\t" + comment + "字tail\nnext\tn\t次\n");
  run_document(".merge ./src.dic\n");
  const std::string text = testsupport::read_file(path("user.dic"));
  // Neither half of 字 nor "tail" may remain. The line feed follows the last "a" directly, and
  // "next" is read as a record of its own.
  EXPECT_EQ(text, "edge\tn\tx\t" + comment + "\nnext\tn\t次\t\n");
  EXPECT_TRUE(contains(result_file(), "長すぎて切り詰めた記録： 1")) << result_file();
  ASSERT_TRUE(open_without_rebuild());
  EXPECT_EQ(user_records(), 2u);
}

// Merging appends to the user dictionary and marks its old records, so the same file cannot serve
// as the source at the same time. Both commands are refused before anything is written.
TEST_F(Commands, MergeOfAMissingFileOrOfTheDictionaryItself) {
  write_dictionary("user", "apple n りんご\n");
  run_document(".merge ./nothing.dic\n.merge ./user.dic\n");
  EXPECT_TRUE(contains(result_file(), "  読み込み辞書データーファイル ./nothing.dic をオープンできません。\n\n"));
  EXPECT_TRUE(contains(result_file(), "  ./user.dic は併合先の辞書そのものです。"));
  EXPECT_EQ(testsupport::read_file(path("user.dic")), "apple n りんご\n");
}

TEST_F(Commands, SinglelineThenMultilineGivesBackTheFileAndKeepsTheIndex) {
  const std::string text =
      "walk v 歩く ;comment\r\n\tsecond line\r\n\tthird\r\nwalk+on 歩き続ける\r\nrun v 走る\\nA\n ;bare LF stays\n";
  write_dictionary("user", text);
  run_document(".singleline\n");
  const std::string single = testsupport::read_file(path("user.dic"));
  EXPECT_EQ(
      single,
      "walk v 歩く ;comment\\n\tsecond line\\n\tthird\r\nwalk+on 歩き続ける\r\nrun v 走る\\nA\n ;bare LF stays\n");
  EXPECT_TRUE(open_without_rebuild());
  settings::closedics();
  run_document(".multiline\n");
  EXPECT_EQ(testsupport::read_file(path("user.dic")), text);
  EXPECT_TRUE(open_without_rebuild());
  EXPECT_TRUE(has_entry("walk+on"));
}

TEST_F(Commands, MaintenanceOfAReadOnlyDictionaryChangesNothingAndTranslationGoesOn) {
  // The dictionary lies in a directory of its own that the program then sees read-only.
  std::filesystem::create_directories(path("ro"));
  write_dictionary("ro/user", "apple n りんご\n");
  run_document("apple\n", "", "ro/user");  // builds the index
  const std::string before = testsupport::read_file(path("ro/user.dic"));
  const std::string index_before = testsupport::read_file(path("ro/user.inx"));
  testsupport::write_file(path("doc.txt"), ".insert pear n 梨\n.delete apple\n.merge ./src.dic\n.singleline\napple\n");
  testsupport::write_file(path("src.dic"), "plum n スモモ\n");
  const std::string ro = path("ro");
  const auto r = run_program({ro + "/user", path("doc.txt")}, "", "LEXIMOOS=IBMDOS\nDOCUMENTCOMMANDS=ALL\n", {},
                             [&] { return reltest::private_mounts() && reltest::mount_read_only(ro); });
  if (r.setup_failed) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(r.status, 4);  // changes asked for and refused: the batch run does not report success
  EXPECT_EQ(testsupport::read_file(path("ro/user.dic")), before);
  EXPECT_EQ(testsupport::read_file(path("ro/user.inx")), index_before);
  std::size_t refusals = 0;
  for (std::size_t at = r.out.find("は書き込みできないため"); at != std::string::npos;
       at = r.out.find("は書き込みできないため", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 4u) << r.out;
  EXPECT_TRUE(contains(r.out, "りんご"));
}

// The two dictionaries translate "apple" differently, so 林檎 in the result shows that "other" was
// in use and りんご that "user" was.
TEST_F(Commands, FileCommandsSwitchDocumentsAndDictionaries) {
  write_dictionary("user", "apple n りんご\n");
  write_dictionary("other", "apple n 林檎\n");
  testsupport::write_file(path("second.txt"), "apple\n");
  testsupport::write_file(path("kept.txt"), "kept\n");
  run_document(
      ".to kept.txt\n.text saved.txt\n.dic ./missing\n.dic ./other\napple\n.dic\n.to *.txt\n.from nowhere.txt\n");
  // The result file named by .to is appended to; .dic of a missing dictionary falls back to the
  // command line's; the last .from fails, so the run goes on with the keyboard (which has ended).
  const std::string kept = testsupport::read_file(path("kept.txt"));
  // rfind() with position 0 tests whether the text starts with "kept", which shows that .to did
  // not empty the existing file.
  EXPECT_EQ(kept.rfind("kept\n", 0), 0u);
  EXPECT_TRUE(contains(kept, "  指定された辞書が使用できないため、元の辞書を使います。\n"));
  EXPECT_TRUE(contains(kept, "林檎")) << kept;
  EXPECT_TRUE(contains(kept, "ERROR : ファイル nowhere.txt がありません。\n"));
  // ".dic" alone and ".to *.txt" open the file selector, which input that has ended cancels: the
  // dictionary and the result file stay, and nothing is echoed as chosen.
  EXPECT_FALSE(contains(kept, ".dic ")) << kept;
  EXPECT_FALSE(contains(kept, ".to ")) << kept;

  // Emptying the file limits the checks to the second run. There .from leaves the first document
  // for good, so the line after it must not show up in the result.
  testsupport::write_file(path("kept.txt"), "");
  run_document(".to kept.txt\n.from second.txt\nnot read\n");
  EXPECT_TRUE(contains(testsupport::read_file(path("kept.txt")), "りんご"));
  EXPECT_FALSE(contains(testsupport::read_file(path("kept.txt")), "not read"));
}

}  // namespace
