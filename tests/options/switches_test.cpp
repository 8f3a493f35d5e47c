#include "settings/switches.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "base/options.h"
#include "dictionary/chain.h"
#include "documents/units.h"
#include "output/console.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/stream.h"
#include "platform/terminal.h"

namespace {

using base::OptionSet;

// Runs apply_options with the reports of class 0 collected from the result file and the screen
// output captured, on a console wide enough that no line is cut or wrapped.
class Switches : public ::testing::Test {
 protected:
  void SetUp() override {
    base::reset_options();
    output::set_guide_mode(false);
    documents::close_documents();
    output::reset_colour_codes();
    output::reset_console_state();
    output::set_display_columns(200);
    output::set_display_lines(24);
    output::set_windows(24);
    for (int dic = 0; dic < dictionary::kDictionaryCount; ++dic) dictionary::set_translation_columns(dic, 1, 0);
    path_ = ::testing::TempDir() + "switches_result_" + std::to_string(::getpid()) + ".txt";
    ASSERT_TRUE(result_.open(path_.c_str(), "w"));
    output::set_result_file(&result_);
    platform::terminal_capture(&screen_);
  }
  void TearDown() override {
    platform::terminal_capture(nullptr);
    output::set_result_file(nullptr);
    result_.close();
    ::unlink(path_.c_str());
    output::set_guide_mode(false);
    documents::close_documents();
    base::reset_options();
  }

  // What class 0 (and every other class copied to the result file) has written so far.
  std::string reports() {
    // Without the flush the latest reports could still sit in the stream's buffer and be missing
    // from the file read below.
    result_.flush();
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The screen output without escape sequences.
  std::string screen_text() const {
    std::string out;
    for (std::size_t i = 0; i < screen_.size(); ++i) {
      // A sequence is taken to run up to and including its first letter: in ESC [6;1Ha the H ends
      // it and the a is kept. The cast is needed because bytes of double-byte characters can be
      // negative as plain char, which isalpha does not accept.
      if (screen_[i] == '\x1b') {
        while (i + 1 < screen_.size() && !std::isalpha(static_cast<unsigned char>(screen_[i + 1]))) ++i;
        ++i;
        continue;
      }
      out += screen_[i];
    }
    return out;
  }

  std::string path_;
  platform::Stream result_;
  std::string screen_;
};

// One row of the table. The pointer to member lets a single loop set and check a different option
// field for each letter.
struct SwitchCase {
  const char* text;
  std::int16_t OptionSet::*field;
  std::int16_t expected;
  const char* report;  // every report line of the text, the closing blank line included
};

// A missing or unlisted value falls back to a choice of the letter's own: -f9 gives 0, -p7 gives 1
// and -a7 gives 2. Numbers are limited instead, so -c99999 stops at 32767 and -l at 20 and 255.
// The value of a bare letter need not be the one reset_options sets: -l gives 78, not 72. For u
// the stored field is the reverse of the digit, because it says whether the source word is kept.
const SwitchCase kCases[] = {
    {"-a0", &OptionSet::assist_level, 0, "アシストレベル(Assist): ０．アシストは表示しません。\n\n"},
    {"-a1", &OptionSet::assist_level, 1, "アシストレベル(Assist): １．操作ガイドと入力単語の検索表示だけします。\n\n"},
    {"-a", &OptionSet::assist_level, 2,
     "アシストレベル(Assist): ２．a1に加えて、キー一覧表も表示します。（初期値）\n\n"},
    {"-a7", &OptionSet::assist_level, 2,
     "アシストレベル(Assist): ２．a1に加えて、キー一覧表も表示します。（初期値）\n\n"},
    {"-c25", &OptionSet::comment_interval, 25, "コメントの表示間隔(Comment): 25\n\n"},
    {"-c", &OptionSet::comment_interval, 0, "コメントの表示間隔(Comment): 0\n\n"},
    {"-c99999", &OptionSet::comment_interval, 32767, "コメントの表示間隔(Comment): 32767\n\n"},
    {"-d0", &OptionSet::display, 0, "訳文表示(Display): ０．ディスプレー画面には結果を表示しない。\n\n"},
    {"-d-", &OptionSet::display, 1, "訳文表示(Display): １．ディスプレー画面にも結果を表示します。\n\n"},
    {"-e1", &OptionSet::edit, 1, "入力編集(Edit): １．入力原稿を修正編集してから翻訳します。\n\n"},
    {"-f3", &OptionSet::format, 3, "出力書式(Format): ３．訳語を上に並べる\n\n"},
    {"-f8", &OptionSet::format, 8, "出力書式(Format): ８．第２訳語のみ\n\n"},
    {"-f9", &OptionSet::format, 0, "出力書式(Format): ０．訳語を下に並べる\n\n"},
    {"-f-", &OptionSet::format, 0, "出力書式(Format): ０．訳語を下に並べる\n\n"},
    {"-i0", &OptionSet::idiom, 0, "慣用句の扱い(Idiom): ０．慣用句機能　無効\n\n"},
    {"-i1", &OptionSet::idiom, 1, "慣用句の扱い(Idiom): １．コメント表示機能で表示\n\n"},
    {"-i", &OptionSet::idiom, 2, "慣用句の扱い(Idiom): ２．単語訳に慣用句訳を付加し、コメント表示機能も\n\n"},
    {"-j1", &OptionSet::hiragana, 1, "日本語のひらがな(Japanese Hiragana): １．単語を構成する文字とします。\n\n"},
    {"-j2", &OptionSet::hiragana, 0, "日本語のひらがな(Japanese Hiragana): ０．単語に含まれません。\n\n"},
    {"-l", &OptionSet::line_length, 78, "１行長さ(Length): 78 文字\n\n"},
    {"-l5", &OptionSet::line_length, 20, "１行長さ(Length): 20 文字\n\n"},
    {"-l999", &OptionSet::line_length, 255, "１行長さ(Length): 255 文字\n\n"},
    {"-l60", &OptionSet::line_length, 60, "１行長さ(Length): 60 文字\n\n"},
    {"-m0", &OptionSet::maintain, 0, "辞書管理(Manage): ０．未定義単語があっても、そのまま実行する。\n\n"},
    {"-m", &OptionSet::maintain, 1, "辞書管理(Manage): １．未定義単語は、その場で訳語を辞書登録する。\n\n"},
    {"-m2", &OptionSet::maintain, 2, "辞書管理(Manage): ２．未定義単語は、ユーザー辞書に自動登録する。\n\n"},
    {"-m3", &OptionSet::maintain, 3, "辞書管理(Manage): ３．未定義単語と派生語をユーザー辞書に自動登録する。\n\n"},
    {"-n0", &OptionSet::natural, 0, "訳語自然化(Natural): ０．訳語をより自然にする機能わない。\n\n"},
    {"-n", &OptionSet::natural, 1, "訳語自然化(Natural): １．訳語をより自然にする機能を使います。\n\n"},
    {"-p0", &OptionSet::part, 0, "品詞出力(Part): ０．品詞を出力しない。\n\n"},
    {"-p4", &OptionSet::part, 4, "品詞出力(Part): ４．品詞~訳語とする。\n\n"},
    {"-p6", &OptionSet::part, 6, "品詞出力(Part): ６．品詞~原語、品詞~訳語とする。\n\n"},
    {"-p7", &OptionSet::part, 1, "品詞出力(Part): １．訳語[品詞]とする。\n\n"},
    {"-s1", &OptionSet::separate, 1, "分割位置(Separater): １．改行で区切る。\n\n"},
    {"-s2", &OptionSet::separate, 2, "分割位置(Separater): ２．文末のピリオドで区切る。\n\n"},
    {"-s", &OptionSet::separate, 0, "分割位置(Separater): ０．段落で区切る。\n\n"},
    {"-t0", &OptionSet::trace_level, 0, "デバック用トレース(Trace): ０．トレースしません。\n\n"},
    {"-t", &OptionSet::trace_level, 1, "デバック用トレース(Trace): １．規則変化の適用ルール番号を表示します。\n\n"},
    {"-t2", &OptionSet::trace_level, 2, "デバック用トレース(Trace): ２．規則変化の様子などをトレースします。\n\n"},
    {"-T3", &OptionSet::trace_level, 3, "デバック用トレース(Trace): ３．プログラムの進行状況をトレースします。\n\n"},
    {"-u0", &OptionSet::undefined_keeps_source, 1, "未定義語: ０．未定義語の訳語は原語のままとする。\n\n"},
    {"-u1", &OptionSet::undefined_keeps_source, 0, "未定義語: １．未定義語の訳語は空白とする。\n\n"},
    {"-u", &OptionSet::undefined_keeps_source, 0, "未定義語: １．未定義語の訳語は空白とする。\n\n"},
    {"-x0", &OptionSet::analysis_level, 0, "単語解析レベル: ０．規則活用変化、派生語の変化を１回分調べます。\n\n"},
    {"-x", &OptionSet::analysis_level, 1, "単語解析レベル: １．派生語の変化を多重に、規則活用変化を１回調べます。\n\n"},
    {"-x2", &OptionSet::analysis_level, 2, "単語解析レベル: ２．単語を２つまでの単語に分解して解析します。\n\n"},
    {"-X3", &OptionSet::analysis_level, 3, "単語解析レベル: ３．単語を複数の単語に分解して解析します。\n\n"},
};

TEST_F(Switches, EachLetterSetsItsFieldAndReportsIt) {
  for (const SwitchCase& c : kCases) {
    SCOPED_TRACE(c.text);
    base::reset_options();
    // A value different from the expected one, so that the store is seen.
    base::set_option(c.field, static_cast<std::int16_t>(c.expected == 7 ? 8 : 7));
    std::string before = reports();
    settings::apply_options(c.text);
    EXPECT_EQ(base::options().*c.field, c.expected);
    EXPECT_EQ(reports().substr(before.size()), c.report);
  }
}

TEST_F(Switches, UsageExampleReadsValuesRightAfterEachLetter) {
  base::Text256 text("-ML72F3");
  settings::apply_options(text);
  const OptionSet& o = base::options();
  EXPECT_EQ(o.maintain, 1);  // the character after m is l
  EXPECT_EQ(o.line_length, 72);
  EXPECT_EQ(o.format, 3);
  EXPECT_EQ(text.view(), "-ml72f3");  // lower-cased in place
  EXPECT_EQ(reports(),
            "出力書式(Format): ３．訳語を上に並べる\n"
            "１行長さ(Length): 72 文字\n"
            "辞書管理(Manage): １．未定義単語は、その場で訳語を辞書登録する。\n"
            "\n");
}

TEST_F(Switches, FirstOccurrenceWinsAndALetterThatIsNoSwitchIsNamed) {
  settings::apply_options("-f3 /f5 -q -z9 -Zk -h");
  EXPECT_EQ(base::options().format, 3);
  EXPECT_EQ(base::options().quiet, 0);  // q belongs to the command line alone
  // Z and K are no switches: each is named once, in class 2, before the switches' reports.
  EXPECT_EQ(reports(),
            "  ## Z というオプションスイッチはありません。##\n"
            "  ## K というオプションスイッチはありません。##\n"
            "出力書式(Format): ３．訳語を上に並べる\n\n");
}

TEST_F(Switches, DoubleByteCharactersAreNeitherLettersNorLowerCased) {
  // Trail bytes may equal ASCII letters: 0x8266 (full-width G) ends in "f", 0x8246 (full-width
  // colon) in "F". Neither may be read as a switch letter or lower-cased.
  base::Text256 text("\x82\x66\x82\x46");
  settings::apply_options(text);
  EXPECT_EQ(text.view(), "\x82\x66\x82\x46");
  EXPECT_EQ(reports(), "\n");
}

TEST_F(Switches, AssistKeyListDelay) {
  struct Case {
    const char* text;
    std::int16_t level;
    std::int16_t delay;
  } cases[] = {{"-a1.5", 1, 10}, {"-a2.300", 2, 300}, {"-a.", 2, 1000}, {"-a1", 1, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    base::reset_options();
    settings::apply_options(c.text);
    EXPECT_EQ(base::options().assist_level, c.level);
    EXPECT_EQ(base::options().keylist_delay, c.delay);
  }
}

TEST_F(Switches, BilingualColumnsOfTheThreeDictionaries) {
  // Digits are used in pairs, the first and second column of each dictionary in turn. Here 1 and 2
  // go to dictionary 0 and 3 to dictionary 1, whose second column has no digit and keeps its 0;
  // dictionary 2 is not touched.
  settings::apply_options("-b123");
  EXPECT_EQ(dictionary::dictionary_state(0).translation_column, 1);
  EXPECT_EQ(dictionary::dictionary_state(0).second_translation_column, 2);
  EXPECT_EQ(dictionary::dictionary_state(1).translation_column, 3);
  EXPECT_EQ(dictionary::dictionary_state(1).second_translation_column, 0);  // left as it was
  EXPECT_EQ(dictionary::dictionary_state(2).translation_column, 1);
  EXPECT_EQ(reports(), "バイリンガル（Bilingal）: 12 30 10\n\n");

  // Without a digit nothing changes, but the columns are shown; the x is a switch of its own.
  std::string before = reports();
  settings::apply_options("-bx");
  EXPECT_EQ(dictionary::dictionary_state(0).second_translation_column, 2);
  EXPECT_EQ(reports().substr(before.size()),
            "バイリンガル（Bilingal）: 12 30 10\n"
            "単語解析レベル: １．派生語の変化を多重に、規則活用変化を１回調べます。\n\n");

  // The pairs are 98, 76 and 54, so the last dictionary gets 5 and 4 and the trailing 3 is
  // ignored.
  settings::apply_options("-b9876543");  // six digits at most
  EXPECT_EQ(dictionary::dictionary_state(2).translation_column, 5);
  EXPECT_EQ(dictionary::dictionary_state(2).second_translation_column, 4);
}

TEST_F(Switches, EditZeroNeedsAnInputDocument) {
  settings::apply_options("-e0");
  EXPECT_EQ(base::options().edit, 1);
  EXPECT_EQ(reports(), "入力編集(Edit):　コンソールからの原文入力では、０にできません。\n\n");

  std::string doc = ::testing::TempDir() + "switches_doc_" + std::to_string(::getpid()) + ".txt";
  std::ofstream(doc) << "text\n";
  ASSERT_TRUE(documents::open_input_document(doc.c_str()));
  std::string before = reports();
  settings::apply_options("-e0");
  EXPECT_EQ(base::options().edit, 0);
  EXPECT_EQ(reports().substr(before.size()), "入力編集(Edit): ０．入力原稿を直ちに翻訳します。\n\n");
  documents::close_input_document();
  ::unlink(doc.c_str());
}

TEST_F(Switches, StatusLineOnEmptyText) {
  settings::apply_options("");
  EXPECT_NE(screen_text().find(" Asst:0 Disp.:1 Edit:1 Lim.:72 Form.:0 Maint.:0 Part:0 Sepr.:0 Udf.:1 X:1"),
            std::string::npos);
  EXPECT_EQ(reports(), "");  // the status line is a guide line, not copied to the result file

  screen_.clear();
  base::set_option(&base::OptionSet::trace_level, 2);
  base::set_option(&base::OptionSet::undefined_keeps_source, 0);
  settings::apply_options("");
  EXPECT_NE(screen_text().find(" Asst:0 Disp.:1 Edit:1 Lim.:72 Form.:0 Maint.:0 Part:0 Sepr.:0 Tr: Udf.:0 X:1"),
            std::string::npos);
}

TEST_F(Switches, FormatFourKeepsTheColumnWidth) {
  const base::OptionSet& o = base::options();
  settings::apply_options("-f4");
  EXPECT_EQ(o.line_length, 31);  // (72 - 9) / 2

  settings::apply_options("");
  EXPECT_NE(screen_text().find("Lim.:71 "), std::string::npos);
  EXPECT_EQ(o.line_length, 31);

  settings::apply_options("-l80");  // the full length is given; the column is derived
  EXPECT_EQ(o.line_length, 35);

  settings::apply_options("-f0");  // leaving format 4 gives the full length back
  EXPECT_EQ(o.line_length, 79);    // 2 * 35 + 9
}

TEST_F(Switches, GuideModeOnlyExplainsTheLastSwitch) {
  output::set_guide_mode(true);
  const OptionSet before = base::options();
  base::Text256 text("ML7");
  settings::apply_options(text);
  const OptionSet& o = base::options();
  EXPECT_EQ(o.maintain, before.maintain);
  EXPECT_EQ(o.line_length, before.line_length);
  EXPECT_EQ(text.view(), "ML7");  // the editor's line keeps what was typed
  std::string shown = screen_text();
  EXPECT_NE(shown.find(".option （オプションスイッチ）     各種設定を変更します。"), std::string::npos);
  EXPECT_NE(shown.find("１行長さ(Length): 20 文字"), std::string::npos);
  EXPECT_EQ(shown.find("辞書管理"), std::string::npos);
  EXPECT_EQ(reports(), "");  // guide lines are not copied to the result file
}

TEST_F(Switches, GuideModeStoresOnlyTheKeyListDelay) {
  output::set_guide_mode(true);
  settings::apply_options("a1.50");
  EXPECT_EQ(base::options().assist_level, 0);
  EXPECT_EQ(base::options().keylist_delay, 50);

  settings::apply_options("e0b12c5u0");  // explains u alone; nothing changes
  EXPECT_EQ(base::options().undefined_keeps_source, 1);
  EXPECT_EQ(base::options().comment_interval, 10);
  EXPECT_EQ(dictionary::dictionary_state(0).second_translation_column, 0);

  screen_.clear();
  settings::apply_options("");  // no letter: the status line
  EXPECT_NE(screen_text().find(" Asst:0 Disp.:1"), std::string::npos);
}

}  // namespace
