// The line editor on a pseudo-terminal: typing and correcting a sentence with the control keys and
// the terminal's editing keys, continuation lines and word wrap, overwrite mode, the key lists,
// ".edit", Japanese typed in UTF-8, and the text limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/screen_session.h"

namespace {

using screentest::Session;
using screentest::SessionOptions;
using screentest::utf8;

// The terminal's editing keys.
#define LEFT "\x1b[D"
#define RIGHT "\x1b[C"
#define HOME "\x1b[H"
#define INSERT "\x1b[2~"
#define DELETE "\x1b[3~"
#define BACKSPACE "\x7f"

constexpr const char8_t* kPrompt = u8"原語の文章または制御命令を";

SessionOptions program(std::vector<std::string> args, int rows = 24, int cols = 80) {
  SessionOptions o;
  o.args = std::move(args);
  o.rows = rows;
  o.cols = cols;
  return o;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(EditorScreen, TypingAndCorrectingASentence) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  // All in one go, so that no pause in the middle checks a word in the guide window:
  // ^A to the word "junk", Backspace the blank before it, ^T the word itself; the left arrow and
  // ^H take the second "p" away; Home, four right arrows and two ^D to "ir" of "hair", which ^G
  // and Delete remove; "re" is typed in its place, and ^F goes on to the end of "fel" for the
  // missing "l".
  s.type(
      "The hair fel fast asleepp. junk"
      "\x01" BACKSPACE "\x14" LEFT "\x08" HOME RIGHT RIGHT RIGHT RIGHT "\x04\x04\x07" DELETE "re\x06l");
  EXPECT_SCREEN(s, "editor_corrected", screentest::kText | screentest::kCursor);
  s.type("\r");
  ASSERT_TRUE(s.wait_for_text("fall+fast+asleep")) << s.screen_text();
  EXPECT_SCREEN(s, "editor_corrected_translated");
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

// A paragraph of three display lines and a continuation line, wrapped at the screen width.
void long_paragraph(int cols, const char* screen) {
  Session s(program({"user"}, 24, cols));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type(
      "The hare, lying down by the wayside, fell fast asleep while the tortoise walked slowly on "
      "and on until it passed the sleeping hare and reached the goal long before the hare woke up."
      "\x0aSlow and steady wins the race.");
  EXPECT_SCREEN(s, screen, screentest::kText | screentest::kCursor);
  // ^W goes to the start of the text, on the first row of the paragraph.
  const int last_row = s.cursor_row();
  s.type("\x17");
  ASSERT_TRUE(s.wait_until([&](const Session& t) { return t.cursor_col() == 1 && t.cursor_row() < last_row; }));
  s.type("\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"目標"))) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(EditorScreen, ContinuationLineAndWrapAt80Columns) { long_paragraph(80, "editor_wrap_80"); }
TEST(EditorScreen, ContinuationLineAndWrapAt40Columns) { long_paragraph(40, "editor_wrap_40"); }

// At 46 columns a word that begins in column 1 and is 43 bytes or longer is cut after 44 bytes:
// a long word fills 44 columns; one of 43 letters keeps the blank after it on its row, so the
// next row starts with the next word (Home there stands on it, not on a blank).
TEST(EditorScreen, LongWordIsCutTwoColumnsShortOfTheEdgeAt46Columns) {
  SessionOptions o = program({"user"});
  o.cols = 46;
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  const std::string letters = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
  s.type(letters);
  ASSERT_TRUE(s.wait_until([&](const Session& t) { return t.row_text(t.cursor_row()) == letters.substr(44); }))
      << s.screen_text();
  EXPECT_EQ(s.row_text(s.cursor_row() - 1), letters.substr(0, 44)) << s.screen_text();
  EXPECT_EQ(s.cursor_col(), 9);
  s.type(std::string(letters.size(), '\x08') + letters.substr(0, 43) + " xyz");
  ASSERT_TRUE(s.wait_until([&](const Session& t) { return t.row_text(t.cursor_row()) == "xyz"; })) << s.screen_text();
  s.type(HOME);
  ASSERT_TRUE(s.wait_until([&](const Session& t) {
    return t.row_text(t.cursor_row()) == "xyz" && t.cursor_col() == 1;
  })) << s.screen_text();
  EXPECT_EQ(s.row_text(s.cursor_row() - 1), letters.substr(0, 43)) << s.screen_text();
  s.type("\r.end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(EditorScreen, OverwriteMode) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  // Insert switches to overwrite: "One " replaces "The "; ^V switches back and "fast " goes in.
  s.type("The hare ran." HOME INSERT
         "One \x16"
         "fast ");
  ASSERT_TRUE(s.wait_for_text("One fast hare ran.")) << s.screen_text();
  s.type("\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"野ウサギ"))) << s.screen_text();
  EXPECT_SCREEN(s, "editor_overwrite");
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(EditorScreen, KeyListsAlternate) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type("The hare");
  ASSERT_TRUE(s.wait_for_text("The hare"));
  s.type("\x0b");
  EXPECT_SCREEN(s, "editor_command_list", screentest::kText | screentest::kCursor);
  s.type("\x0b");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"^K,HELP:命令一覧表示切替"))) << s.screen_text();
  EXPECT_EQ(s.row_text(1), utf8(u8"+-  ｶｰｿﾙ移動 ---------+ ^M,CR:実行            SHIFT:ﾌｧﾝｸｼｮﾝ切替"));
  EXPECT_FALSE(s.screen_contains(utf8(u8"【LEXIMO命令】")));
  // The text and the cursor are where they were.
  s.type(" ran.");
  ASSERT_TRUE(s.wait_for_text("The hare ran.")) << s.screen_text();
  s.type("\r.end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(EditorScreen, EditBringsThePreviousUnitBack) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type("The hare ran.\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"野ウサギ"))) << s.screen_text();
  s.type(".edit\r");
  // The editor opens on the unit translated last, the cursor after it; it is changed and taken.
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == "The hare ran."; }))
      << s.screen_text();
  s.type(BACKSPACE " fast.\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"速く"))) << s.screen_text();
  EXPECT_SCREEN(s, "editor_edit_again");
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(EditorScreen, JapaneseTypedInUtf8IsStoredAsShiftJis) {
  Session s(program({"user", "con", "out.txt", "save.txt"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  // A full-width Ａ folds to "A"; the kanji stays two bytes.
  s.type(utf8(u8"猫 Ａcat") + "\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"猫 Acat"))) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(read_file(s.dir() + "/save.txt"), "\x94\x4c Acat\n.end\n");
}

TEST(EditorScreen, TextLimitOf3999Bytes) {
  Session s(program({"user", "con", "out.txt", "save.txt"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  std::string text;
  while (text.size() < 4100) text += "hare ";
  // Typed ahead in one go: nothing past the limit is taken, the unit is the first 3999 bytes.
  s.type(text + "\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"野ウサギ"))) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
  const std::string saved = read_file(s.dir() + "/save.txt");
  EXPECT_EQ(saved, text.substr(0, 3999) + "\n.end\n");
}

// With the E switch every unit of a document goes through the editor, the document's end too.
TEST(EditorScreen, EditSwitchEditsEveryDocumentUnit) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lxm_edit_switch_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(screentest::bundled_template())) {
    fs::copy_file(e.path(), dir / e.path().filename());
    fs::last_write_time(dir / e.path().filename(), fs::last_write_time(e.path()));
  }
  std::ofstream(dir / "doc.txt") << "The hare ran.\n\nThe tortoise walked.\n";
  {
    SessionOptions o = program({"user", "doc.txt", "-e1"});
    o.dir = dir.string();
    o.env = {{"DICPATH", "./"}, {"LEXIMOCFG", dir.string() + "/leximo.cfg"}};
    Session s(o);
    const auto editing = [](const char* text) {
      return [text](const Session& t) { return t.row_text(t.cursor_row()) == text; };
    };
    ASSERT_TRUE(s.wait_until(editing("The hare ran."))) << s.screen_text();
    s.type(BACKSPACE " fast.\r");
    ASSERT_TRUE(s.wait_until(editing("The tortoise walked."))) << s.screen_text();
    s.type("\r");
    ASSERT_TRUE(s.wait_until(editing(".end"))) << s.screen_text();
    EXPECT_TRUE(s.screen_contains(utf8(u8"速い"))) << s.screen_text();
    EXPECT_TRUE(s.screen_contains(utf8(u8"カメ"))) << s.screen_text();
    s.type("\r");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  fs::remove_all(dir);
}

// The bytes of single keys: a move writes only the relative cursor movement, a key that cannot act
// only the bell.
TEST(EditorScreen, KeyOutputBytes) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type("ab");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == "ab" && t.cursor_col() == 3; }));
  std::size_t mark = s.output().size();
  s.type(LEFT);
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.cursor_col() == 2; }));
  EXPECT_EQ(screentest::escaped(s.output_since(mark)), "\\e[D");
  mark = s.output().size();
  s.type("\x13\x13");  // ^S to the start, then once more: the bell
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.bells() == 1; }));
  EXPECT_EQ(screentest::escaped(s.output_since(mark)), "\\e[D\\x07");
  mark = s.output().size();
  s.type(RIGHT);
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.cursor_col() == 2; }));
  EXPECT_EQ(screentest::escaped(s.output_since(mark)), "\\e[C");
  s.type("\r.end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace

namespace {

// A command's guide lasts as long as the command is on the line: cleared away, the line gives
// the guide rows back to the editor's guide.
TEST(EditorScreen, CommandGuideGoesWithTheCommand) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type(".from");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"翻訳される原文ファイルを設定変更します。"))) << s.screen_text();
  s.type("\x7f\x7f\x7f\x7f\x7f");
  ASSERT_TRUE(s.wait_until([](const Session& t) {
    return t.row_text(23).find(utf8(kPrompt)) != std::string::npos && !t.screen_contains(".from");
  })) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

// A terminal resized while a paragraph is being edited: the whole screen is drawn again for the
// new size, the key list cut at the width, the text from the main window's top, the guide rows
// on the new last rows; nothing of the old screen stays.
TEST(EditorScreen, ResizedTerminalWrapsTheTextAgain) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type(
      "The hare, lying down by the wayside, fell fast asleep while the tortoise walked slowly on "
      "and on until it passed the sleeping hare.");
  ASSERT_TRUE(s.wait_for_text("and on until it passed the sleeping hare.")) << s.screen_text();
  // the pause after typing checks the last word first, so the resize meets a settled guide window
  ASSERT_TRUE(s.wait_for_text(utf8(u8"記述単語チェック："))) << s.screen_text();
  s.resize(24, 40);
  s.type("!");
  EXPECT_SCREEN(s, "editor_resized_40", screentest::kText | screentest::kCursor);
  // Wider and taller again: the key list whole, the guide rows moved down, no row left over.
  s.resize(30, 100);
  s.type("!");
  EXPECT_SCREEN(s, "editor_resized_100", screentest::kText | screentest::kCursor);
  s.type("\r.end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
