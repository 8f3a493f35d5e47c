// The help viewer: the index appended on first use (and kept in memory for a file that cannot be
// written), pages with their headings, menus and pause points, the keys of the prompt, the page
// history, files named as file@topic, and damaged help files that must still give a sound page.
#include "help/help.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/options.h"
#include "console/keyboard.h"
#include "documents/units.h"
#include "output/message.h"
#include "platform/keyboard.h"
#include "platform/stream.h"
#include "platform/terminal.h"
#include "tests/support/engine_state.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Three pages: the menu with two items on two lines, a page with a pause point, and a page that
// ends without a menu. The keyword "【" is not a keyword; "first" and "one" lead to one page.
const char kSmallHelp[] =
    "@@menu 目次 Contents\n"
    "menu text\n"
    "@ A:first B:second\n"
    "& C:third\n"
    "@@first one 【 】 First page\n"
    "first line\n"
    "@P pause here\n"
    "after pause\n"
    "@ M:menu\n"
    "@@second Second page\n"
    "second line\n"
    "@\n"
    "@@third Third page\n"
    "third line\n"
    "@ M:menu S:second\n";

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_test_dir("lxm_help_");
    testsupport::reset_engine_state(dir_);
    help::reset_help_state();
    documents::set_saved_assist_level(0);
    output::set_windows(output::display_lines());
    platform::terminal_capture(&out_);
    file_ = dir_ + "/small.hlp";
    testsupport::write_file(file_, kSmallHelp);
  }
  void TearDown() override {
    platform::keyboard_source_reset();
    platform::terminal_capture(nullptr);
    platform::set_write_fault_after(-1);
    console::push_key(0);
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }

  // Runs the interactive viewer with `keys` typed; returns what it showed.
  std::string view(const std::string& file, const std::string& topic, const std::string& keys) {
    out_.clear();
    platform::keyboard_source_set(keys, true);
    help::helpview(file.c_str(), topic.c_str(), help::kInteractive);
    platform::keyboard_source_reset();
    return out_;
  }

  std::string dir_, file_, out_;
};

TEST(ReadInxLine, NumbersKeywordsAndTheEnd) {
  struct Case {
    const char* text;
    int result;
    std::int64_t offset;
    const char* keyword;
  };
  const Case cases[] = {
      {"          42 menu\n", 2, 42, "menu"},
      {"7 two words\r\n", 2, 7, "two words"},
      {"12x3 key\n", 2, 123, "key"},                                // other characters inside the number are ignored
      {"99\nnext\n", 2, 99, ""},                                    // a line feed ends the line even without a keyword
      {"5 last", 2, 5, "last"},                                     // end of file after the keyword
      {"   ", 0xFF, 0, ""},                                         // nothing but blanks
      {"123", 0xFF, 0, ""},                                         // end of file inside the number
      {"99999999999999999999999 k\n", 2, 999999999999999999, "k"},  // no overflow
  };
  const std::string dir = std::filesystem::temp_directory_path() / ("lxm_inx_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    testsupport::write_file(dir, c.text);
    platform::Stream s;
    ASSERT_TRUE(s.open(dir.c_str(), "rb"));
    std::int64_t offset = -1;
    base::Text256 keyword("junk");
    EXPECT_EQ(help::readinxline(s, offset, keyword), c.result) << c.text;
    if (c.result == 2) {
      EXPECT_EQ(offset, c.offset) << c.text;
      EXPECT_EQ(std::string(keyword.view()), c.keyword) << c.text;
    }
  }
  std::filesystem::remove(dir);
}

TEST_F(HelpTest, FirstUseAppendsExactlyTheIndexAndASecondUseChangesNothing) {
  const std::string page1 = view(file_, "", "\x1b");
  std::string expected = kSmallHelp;
  const std::size_t start = expected.size() + 2;
  auto line = [](std::size_t offset, const char* keyword) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12zu %s\n", offset, keyword);
    return std::string(buf);
  };
  const std::size_t first = std::string(kSmallHelp).find("@@first") + 2;
  const std::size_t second = std::string(kSmallHelp).find("@@second") + 2;
  const std::size_t third = std::string(kSmallHelp).find("@@third") + 2;
  expected += "\x1a\n" + line(2, "menu") + line(2, "目次") + line(2, "Contents") + line(first, "first") +
              line(first, "one") + line(first, "First") + line(first, "page") + line(second, "second") +
              line(second, "Second") + line(second, "page") + line(third, "third") + line(third, "Third") +
              line(third, "page") + line(start, "LEXIHELPindexed");
  EXPECT_EQ(testsupport::read_file(file_), expected);
  EXPECT_NE(page1.find("の索引を自動作成します。"), std::string::npos);
  EXPECT_NE(page1.find("menu text"), std::string::npos);

  const std::string page2 = view(file_, "", "\x1b");
  EXPECT_EQ(testsupport::read_file(file_), expected);
  EXPECT_EQ(page2.find("の索引を自動作成します。"), std::string::npos);
  EXPECT_NE(page2.find("menu text"), std::string::npos);
  // the index is never shown as text of the last page
  EXPECT_EQ(view(file_, "third", "\x1b").find("LEXIHELPindexed"), std::string::npos);
}

TEST_F(HelpTest, AFileThatCannotBeWrittenIsIndexedInMemoryForTheRun) {
  platform::set_write_fault_after(0);
  const std::string shown = view(file_, "second", "\x1b");
  platform::set_write_fault_after(-1);
  EXPECT_EQ(testsupport::read_file(file_), kSmallHelp);
  EXPECT_NE(shown.find("second line"), std::string::npos);
  EXPECT_NE(shown.find("この実行の間だけ"), std::string::npos);
  // the second use finds the index kept in memory: no indexing, the file still as it was
  const std::string again = view(file_, "third", "\x1b");
  EXPECT_EQ(again.find("索引を自動作成"), std::string::npos);
  EXPECT_NE(again.find("third line"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(file_), kSmallHelp);

  // a read-only copy is shown too, whoever runs the test (root may write it all the same)
  const std::string ro = dir_ + "/ro.hlp";
  testsupport::write_file(ro, kSmallHelp);
  fs::permissions(ro, fs::perms::owner_read);
  EXPECT_NE(view(ro, "first", "\x1b").find("first line"), std::string::npos);
}

TEST_F(HelpTest, PromptKeysChooseMenuItemsInEitherCaseAndGoBack) {
  // b (small) chooses "B:second"; BS goes back to the menu; C (capital, on the "&" line) chooses
  // the third page; s the second from there; BS shows the third again and BS the menu; TAB; ESC.
  const std::string shown = view(file_, "",
                                 "b\x08"
                                 "C"
                                 "s\x08\x08\t\x1b");
  EXPECT_NE(shown.find("B（second）"), std::string::npos);
  EXPECT_NE(shown.find("C（third）"), std::string::npos);
  EXPECT_NE(shown.find("S（second）"), std::string::npos);
  EXPECT_EQ(count_of(shown, "second line"), 2u);
  EXPECT_EQ(count_of(shown, "third line"), 2u);
  EXPECT_EQ(count_of(shown, "menu text"), 4u);  // start, BS, BS BS, TAB
  EXPECT_NE(shown.find("ESC（終了）"), std::string::npos);
  // the menu is shown with its "&" line as a line of its own beginning with a blank
  EXPECT_NE(shown.find("  A:first B:second"), std::string::npos);
  EXPECT_NE(shown.find(" C:third"), std::string::npos);
  EXPECT_EQ(shown.find("&"), std::string::npos);
  // a key without an item is ignored: the prompt waits for the next key
  EXPECT_EQ(view(file_, "", "z\x1b").find("Z（"), std::string::npos);
}

TEST_F(HelpTest, BackAtTheFirstPageShowsTheMessageAndTheMenu) {
  const std::string shown = view(file_, "second", "\x08\x1b");
  EXPECT_NE(shown.find("##前頁はありません。##"), std::string::npos);
  EXPECT_NE(shown.find("menu text"), std::string::npos);
}

TEST_F(HelpTest, HistoryKeepsTheLastNineteenPages) {
  // 40 pages (menu, third, then TAB and c 19 times); each BS shows the page before the one on the
  // screen. 18 BS walk back through the 19 remembered pages; the 19th finds none before them.
  std::string pages = "c";
  for (int i = 0; i < 19; ++i) pages += "\tc";
  const std::string eighteen = view(file_, "", pages + std::string(18, '\x08') + "\x1b");
  EXPECT_EQ(count_of(eighteen, "##前頁はありません。##"), 0u);
  help::reset_help_state();
  const std::string nineteen = view(file_, "", pages + std::string(19, '\x08') + "\x1b");
  EXPECT_EQ(count_of(nineteen, "##前頁はありません。##"), 1u);
}

TEST_F(HelpTest, AnotherFileStartsANewHistory) {
  // second, third, then the other file's menu: BS finds no page before it in that file, and never
  // shows an offset of the first file in the other one
  testsupport::write_file(dir_ + "/other.hlp", "@@menu\nother menu\n@\n@@deep\ndeep page\n@\n");
  const std::string shown = view(file_, "second", "\tc " + dir_ + "/other.hlp@deep\r\x08\x1b");
  EXPECT_NE(shown.find("deep page"), std::string::npos);
  const std::size_t deep = shown.find("deep page");
  EXPECT_NE(shown.find("##前頁はありません。##", deep), std::string::npos);
  EXPECT_NE(shown.find("other menu", deep), std::string::npos);
}

TEST_F(HelpTest, PausePointWaitsAndEscEndsThePageWithoutItsMenu) {
  const std::string go_on = view(file_, "first", " \x1b");  // the space at the pause goes on
  EXPECT_NE(go_on.find("何かキーを押すと続きを表示します"), std::string::npos);
  EXPECT_NE(go_on.find("after pause"), std::string::npos);
  EXPECT_NE(go_on.find("M:menu"), std::string::npos);

  const std::string stopped = view(file_, "one", "\x1b\x1b");
  EXPECT_EQ(stopped.find("after pause"), std::string::npos);
  EXPECT_EQ(stopped.find("M:menu"), std::string::npos);
  EXPECT_NE(stopped.find("ESC（終了）"), std::string::npos);  // the prompt still follows
}

TEST_F(HelpTest, SearchWordsUnknownTopicsAndOtherFiles) {
  ASSERT_TRUE(documents::open_source_save_file((dir_ + "/save.txt").c_str()));
  const std::string found = view(file_, "", " third\r\x1b");
  documents::close_source_save_file();
  EXPECT_NE(found.find("SP（検索）"), std::string::npos);
  EXPECT_NE(found.find("third line"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(dir_ + "/save.txt"), "");  // a search word is no source text

  const std::string missing = view(file_, ".nowhere", "\x1b");
  EXPECT_NE(missing.find("\"nowhere\"についての解説はありません。"), std::string::npos);
  EXPECT_NE(missing.find("==Select==>? "), std::string::npos);

  testsupport::write_file(dir_ + "/other.hlp", "@@menu\nother menu\n@\n@@deep\ndeep page\n@\n");
  const std::string other = view(file_, "", " " + dir_ + "/other.hlp@deep\r\x1b");
  EXPECT_NE(other.find("deep page"), std::string::npos);
  EXPECT_NE(view(file_, dir_ + "/other.hlp@", "\x1b").find("other menu"), std::string::npos);

  const std::string none = view(dir_ + "/absent.hlp", "", "");
  EXPECT_NE(none.find("[FILE002]"), std::string::npos);
  EXPECT_NE(none.find("README"), std::string::npos);
}

TEST_F(HelpTest, AWildcardFileNameOpensTheFileSelector) {
  // CR on the first listed file (small.hlp) opens it at the topic; ESC in the selector leaves
  const std::string shown = view(dir_ + "/*.hlp", "third", "\r\x1b");
  EXPECT_NE(shown.find(".help " + file_ + "@third"), std::string::npos);
  EXPECT_NE(shown.find("third line"), std::string::npos);
  const std::string cancelled = view(dir_ + "/*.hlp", "third", "\x1b");
  EXPECT_EQ(cancelled.find("third line"), std::string::npos);
  EXPECT_EQ(cancelled.find("[FILE002]"), std::string::npos);
}

TEST_F(HelpTest, InlineModeShowsOnePageWithoutAPrompt) {
  platform::keyboard_source_set("", true);
  out_.clear();
  help::helpview(file_.c_str(), "third", help::kInline);
  EXPECT_NE(out_.find("Third page"), std::string::npos);
  EXPECT_NE(out_.find("third line"), std::string::npos);
  EXPECT_EQ(out_.find("==Select==>"), std::string::npos);
  EXPECT_EQ(out_.find("M:menu"), std::string::npos);
}

TEST_F(HelpTest, DamagedHelpFilesGiveASoundPage) {
  struct Case {
    const char* name;
    std::string text;
    const char* topic;
    const char* shown;  // a text the page shows
  };
  const std::string long_topic = "@@" + std::string(600, 'k') + " longtopic\nlong body\n@\n";
  const std::string long_menu = [] {
    std::string s = "@@menu\nbody\n@ A:x\n";
    for (int i = 0; i < 400; ++i) s += "& B:menu " + std::string(20, 'm') + "\n";
    return s;
  }();
  const Case cases[] = {
      {"no menu page", "plain first line\nsecond\n@\n", "", "plain first line"},
      {"index past the end", "@@menu\nbody\n@\n\x1a\n      999999 menu\n          16 LEXIHELPindexed\n", "", ""},
      {"index inside a line", "@@menu\nbody text\n@\n\x1a\n           9 menu\n          21 LEXIHELPindexed\n", "",
       "dy text"},
      {"marker cut short", "@@menu\nbody\n@\n\x1a\n           2 menu\n          16 LEXIHEL", "", "body"},
      {"marker start out of range", "@@menu\nbody\n@\n 99999999999 LEXIHELPindexed\n", "", "body"},
      {"topic line over 255 bytes", long_topic, "", "long body"},
      {"menu longer than its buffer", long_menu, "", "A:x"},
      {"no line feed at the end", "@@menu\nlast", "", "last"},
      {"bytes that are no Shift-JIS", "@@menu \x81\n\xff\xfe\x80 body\n@ \x82:x\n", "", "body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    help::reset_help_state();
    const std::string path = dir_ + "/damaged.hlp";
    testsupport::write_file(path, c.text);
    const std::string shown = view(path, c.topic, "\t \r\x08\x1b");
    EXPECT_NE(shown.find("ESC（終了）"), std::string::npos);
    EXPECT_NE(shown.find(c.shown), std::string::npos);
  }
}

TEST_F(HelpTest, ATenMegabyteHelpFileIsIndexedOnce) {
  std::string big = "@@menu\nstart\n@\n";
  const std::string filler(99, 'x');
  while (big.size() < 10u * 1024 * 1024) big += filler + "\n";
  big += "@@bottom\nthe last page\n@\n";
  testsupport::write_file(file_, big);
  EXPECT_NE(view(file_, "bottom", "\x1b").find("the last page"), std::string::npos);
  const std::size_t indexed = testsupport::read_file(file_).size();
  EXPECT_NE(view(file_, "bottom", "\x1b").find("the last page"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(file_).size(), indexed);
}

}  // namespace

namespace {

// The bundled help files, walked through the viewer from "menu": every item of every page reached
// is pressed, must lead to a page, and the pages reached must include one for every switch, every
// control command and every entry of the two key lists.
class BundledHelpTest : public HelpTest {
 protected:
  // The items "K:keyword" of the page shown for `topic`: a single character after a blank or at a
  // line start, ":" and a keyword of letters, digits and "-".
  std::vector<std::pair<char, std::string>> items_of(const std::string& file, const std::string& topic) {
    std::string shown = view(file, topic, "\x1b");
    shown = shown.substr(0, shown.rfind("  ESC:終了 BS:前頁"));
    std::vector<std::pair<char, std::string>> items;
    for (std::size_t i = 0; i + 2 < shown.size(); ++i) {
      const bool starts = i == 0 || shown[i - 1] == ' ' || shown[i - 1] == '\n';
      const unsigned char key = static_cast<unsigned char>(shown[i]);
      if (!starts || key <= ' ' || key >= 0x80 || shown[i + 1] != ':') continue;
      std::size_t end = i + 2;
      while (end < shown.size() && (std::isalnum(static_cast<unsigned char>(shown[end])) || shown[end] == '-')) ++end;
      if (end > i + 2) items.emplace_back(static_cast<char>(key), shown.substr(i + 2, end - i - 2));
    }
    return items;
  }

  std::set<std::string> walk(const std::string& file) {
    std::set<std::string> reached = {"menu"};
    std::vector<std::string> todo = {"menu"};
    while (!todo.empty()) {
      const std::string topic = todo.back();
      todo.pop_back();
      for (const auto& [key, target] : items_of(file, topic)) {
        SCOPED_TRACE(topic + " " + key + ":" + target);
        const std::string shown = view(file, topic, std::string(1, key) + "\x1b");
        EXPECT_NE(shown.find(std::string(1, static_cast<char>(std::toupper(key))) + "（" + target + "）"),
                  std::string::npos);
        EXPECT_EQ(shown.find("についての解説はありません"), std::string::npos);
        if (reached.insert(target).second) todo.push_back(target);
      }
    }
    return reached;
  }
};

TEST_F(BundledHelpTest, EverySwitchCommandAndKeyListEntryIsReachableFromTheMenu) {
  const std::string file = dir_ + "/leximo.hlp";
  fs::copy_file(std::string(LEXIMO_SOURCE_DIR) + "/dict/leximo.hlp", file);
  const std::set<std::string> reached = walk(file);
  std::vector<std::string> wanted;
  for (char letter : std::string("abcdefijlmnpqstux")) wanted.push_back(std::string("switch-") + letter);
  for (const char* command : {"dic", "from", "to", "text", "option", "list", "insert", "delete", "modify", "merge",
                              "multiline", "singleline", "grammar", "help", "sys", "color", "level", "edit", "end"})
    wanted.push_back(command);
  // the entries of the editing-key list and the command list (the cursor-key diamond is one page)
  for (const char* key : {"key-cursor", "key-cr", "key-shift", "key-ins", "key-b", "key-bs", "key-del", "key-t",
                          "key-j", "key-p", "key-esc", "key-cut", "key-o", "key-k", "key-u"})
    wanted.push_back(key);
  for (const std::string& w : wanted) EXPECT_TRUE(reached.count(w)) << w;
}

TEST_F(BundledHelpTest, EveryGrammarPageIsReachableFromItsMenu) {
  const std::string file = dir_ + "/basic.grm";
  fs::copy_file(std::string(LEXIMO_SOURCE_DIR) + "/dict/basic.grm", file);
  const std::set<std::string> reached = walk(file);
  // every page's first keyword is reached
  std::istringstream lines(testsupport::read_file(file));
  std::string line;
  int pages = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("@@", 0) != 0) continue;
    ++pages;
    const std::string first = line.substr(2, line.find(' ') - 2);
    EXPECT_TRUE(reached.count(first)) << first;
  }
  EXPECT_GT(pages, 15);
}

}  // namespace
