// The help viewer, the file selector, the shell and colour commands and the editor's links to
// them on a pseudo-terminal: `.help` walked by its keys, `.grammar` by dictionary number, a
// dictionary comment's grammar page shown inline, ^B, ^P and ^U, the word check in the guide
// window, `.dic` through the listing, `.sys` inside a document, and `.color`.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "tests/support/screen_session.h"

namespace {

using screentest::Session;
using screentest::SessionOptions;
using screentest::utf8;

constexpr const char8_t* kPrompt = u8"原語の文章または制御命令を";
constexpr const char8_t* kHelpPrompt = u8"==Select==>?";

SessionOptions program(std::vector<std::string> args) {
  SessionOptions o;
  o.args = std::move(args);
  return o;
}

// The number of screen rows that hold `utf8`.
int rows_with(const Session& s, const std::string& text) {
  int n = 0;
  for (int r = 1; r <= s.rows(); ++r)
    if (s.row_text(r).find(text) != std::string::npos) ++n;
  return n;
}

int row_of(const Session& s, const std::string& text) {
  for (int r = 1; r <= s.rows(); ++r)
    if (s.row_text(r).find(text) != std::string::npos) return r;
  return 0;
}

TEST(HelpScreen, MenuItemsByKeyBackMenuSearchAndEsc) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type(".help\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"英文を一語ずつ日本語に訳し"))) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(utf8(kHelpPrompt))) << s.screen_text();
  EXPECT_TRUE(s.screen_contains("U:usage  O:options"));
  // a small letter chooses the item written with the capital
  s.type("o");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"オプションスイッチは"))) << s.screen_text();
  EXPECT_NE(s.output().find(utf8(u8"O（options）")), std::string::npos);
  // a capital too
  s.type("A");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"A2  A1 に加えて"))) << s.screen_text();
  // BS back to the options page, TAB to the menu
  s.type("\x7f");
  ASSERT_TRUE(s.wait_until([](const Session& t) {
    return t.screen_contains(utf8(u8"見たいスイッチの文字のキーを押して")) && t.screen_contains(utf8(kHelpPrompt)) &&
           t.cursor_row() == t.rows() - 4;
  })) << s.screen_text();
  s.type("\t");
  ASSERT_TRUE(s.wait_until([](const Session& t) {
    return t.screen_contains(utf8(u8"見たい項目のキーを押して")) && t.screen_contains("E:examples");
  })) << s.screen_text();
  // SPACE: the search word is typed in the line editor
  s.type(" ");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"検索語を入力して下さい。"))) << s.screen_text();
  s.type("keys\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"原文の入力と命令の入力は"))) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("1:key-cursor")) << s.screen_text();
  // ESC: the viewer ends, the last page stays above the main window, and the key list (the one
  // shown before) and the guide rows are back at once; the next text is typed in the main window.
  s.type("\x1b");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"ESC（終了）"))) << s.screen_text();
  EXPECT_TRUE(s.screen_contains("1:key-cursor")) << s.screen_text();
  EXPECT_NE(s.output().find(utf8(u8"BS（前頁）")), std::string::npos);
  EXPECT_NE(s.output().find(utf8(u8"TAB（menu）")), std::string::npos);
  ASSERT_TRUE(s.wait_until([](const Session& t) {
    return t.row_text(5).find("^K,HELP:") != std::string::npos &&
           t.row_text(5).find(utf8(u8"命令一覧表示切替")) != std::string::npos &&
           t.row_text(t.rows() - 1).find(utf8(kPrompt)) != std::string::npos;
  })) << s.screen_text();
  s.type("hare");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == "hare"; })) << s.screen_text();
  EXPECT_LT(s.cursor_row(), s.rows() - 1) << s.screen_text();
  EXPECT_GT(s.cursor_row(), 5) << s.screen_text();
  s.type("\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"野ウサギ"))) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(HelpScreen, TheViewerTwiceInARowHasItsWholeWindow) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type(".help\r");
  ASSERT_TRUE(s.wait_for_text(utf8(kHelpPrompt))) << s.screen_text();
  s.type("\x1b");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"ESC（終了）"))) << s.screen_text();
  s.type(".help switch-f\r");
  ASSERT_TRUE(s.wait_until([](const Session& t) {
    return t.screen_contains(utf8(u8"F0  訳語を下に並べる")) && t.screen_contains(utf8(u8"F8  第2訳語のみ")) &&
           t.screen_contains(utf8(kHelpPrompt));
  })) << s.screen_text();
  // the page starts near the top, not squeezed into the rows below the earlier page
  EXPECT_LT(row_of(s, "switch-f"), 5) << s.screen_text();
  s.type("\x1b");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"ESC（終了）"))) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(HelpScreen, GrammarByDictionaryNumberAndACommentPageInline) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type(".grammar .3 verbs\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"英語の動詞は"))) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(utf8(kHelpPrompt))) << s.screen_text();
  s.type("s");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"LEXIMO は walked を"))) << s.screen_text();
  s.type("\x1b");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"ESC（終了）"))) << s.screen_text();
  // "in order to" carries ";=>infinitive": its page comes with the comments, without a prompt
  s.type("He ran in order to win.\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"するために"))) << s.screen_text();
  ASSERT_TRUE(s.wait_until([](const Session& t) {
    return t.screen_contains("infinitive") && t.screen_contains(utf8(u8"原語の文章または制御命令を"));
  })) << s.screen_text();
  // (the prompt of the viewer's last page may still stand above the unit, never below it)
  EXPECT_LE(rows_with(s, utf8(kHelpPrompt)), 1) << s.screen_text();
  EXPECT_LT(row_of(s, utf8(kHelpPrompt)), row_of(s, "infinitive")) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(EditorLinksScreen, CtrlBRunsACommandInTheMiddleOfATextAndReturns) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type("The hare ran");
  ASSERT_TRUE(s.wait_for_text("The hare ran")) << s.screen_text();
  s.type("\x02");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"制御命令割り込みモード（空行の入力で終了します）"))) << s.screen_text();
  s.type("level\r");
  // the command runs (the line typed and the command's report), and the line is "." again
  ASSERT_TRUE(s.wait_until([](const Session& t) { return rows_with(t, ".level") >= 2; })) << s.screen_text();
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == "."; })) << s.screen_text();
  // plain text is refused in the mode (in the guide window, where the next guide soon follows)
  s.type("\x08tortoise\r");
  const std::string refused = utf8(u8"制御命令割り込みモードでは、テキストの翻訳はできません。");
  ASSERT_TRUE(s.wait_until([&](const Session& t) { return t.output().find(refused) != std::string::npos; }))
      << s.screen_text();
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == "."; })) << s.screen_text();
  // "." and CR leave it: the text comes back and is translated
  s.type("\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"翻訳原文入力モードに戻ります。"))) << s.screen_text();
  s.type(" fast.\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"野ウサギ"))) << s.screen_text();
  EXPECT_TRUE(s.screen_contains("The  hare")) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(EditorLinksScreen, WordCheckNamesAnUnknownWordAndCtrlUPastesIt) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type("hare ");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"記述単語チェック：hare n 野ウサギ"))) << s.screen_text();
  s.type("blorft ");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"記述単語チェック：　blorft は辞書にありません。"))) << s.screen_text();
  EXPECT_GE(s.bells(), 1);
  EXPECT_GE(row_of(s, utf8(u8"は辞書にありません")), s.rows() - 1);  // the guide window
  s.type("\x15");
  ASSERT_TRUE(s.wait_for_text("hare blorft blorft")) << s.screen_text();
  s.type("\r.end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

// The selector's rows: cleared from their first column (no key list beside them), the names on
// a grid of 14 columns, a long name cut in its column with "~", so the names after it keep their
// places; Enter on the cut name takes the whole name.
TEST(EditorLinksScreen, SelectorRowsKeepTheirGrid) {
  SessionOptions o = program({"user"});
  o.files = {{"a.txt", "a"}, {"a_name_longer_than_its_column.txt", "long"}, {"b.txt", "b"}, {"c.txt", "c"}};
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type(".from *.txt\r");
  ASSERT_TRUE(s.wait_for_text("FILE=*.txt")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("c.txt")) << s.screen_text();
  EXPECT_EQ(s.row_text(2), "    a.txt         a_name_long~  b.txt         c.txt         .") << s.screen_text();
  EXPECT_EQ(s.row_text(3), "    ..") << s.screen_text();
  for (int row = 4; row <= 5; ++row) EXPECT_EQ(s.row_text(row), "") << "row " << row << "\n" << s.screen_text();
  // The highlighted long name is shown whole; moved on, it is cut again and c.txt is back.
  s.type("\x04");
  ASSERT_TRUE(s.wait_for_text("a_name_longer_than_its_column.txt")) << s.screen_text();
  s.type("\x04");
  ASSERT_TRUE(s.wait_until([](const Session& t) {
    return t.row_text(2) == "    a.txt         a_name_long~  b.txt         c.txt         .";
  })) << s.screen_text();
  s.type("\x13\r");
  ASSERT_TRUE(s.wait_for_text(".from a_name_longer_than_its_column.txt")) << s.screen_text();
  // The chosen document's text comes into the editor (E is on at the keyboard).
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()).rfind("long", 0) == 0; }))
      << s.screen_text();
  s.type("\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"長い"))) << s.screen_text();
  // Then the document's end, which the editor offers as ".end".
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == ".end"; })) << s.screen_text();
  s.type("\r");
  EXPECT_EQ(s.wait_exit(), 0) << s.screen_text();
}

// ^U pastes the last word the translation left undefined too, not only the word check's.
TEST(EditorLinksScreen, CtrlUPastesTheWordTheTranslationLeftUndefined) {
  SessionOptions o = program({"user", "doc.txt", "-e1"});
  o.files = {{"doc.txt", "The zzyzx ran.\n"}};
  Session s(o);
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == "The zzyzx ran."; }))
      << s.screen_text();
  s.type("\r");
  // The document's end comes into the editor as ".end"; ^U adds the undefined word.
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == ".end"; })) << s.screen_text();
  s.type("\x15");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == ".endzzyzx"; }))
      << s.screen_text();
  s.type("\x08\x08\x08\x08\x08\r");
  EXPECT_EQ(s.wait_exit(), 0) << s.screen_text();
}

TEST(EditorLinksScreen, CtrlPCompletesAFileNameAndDicChoosesFromTheListing) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  // ^P after ".dic ": the dictionary files of the dictionary directory
  s.type(".dic ");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"使用する辞書を切替えます。"))) << s.screen_text();
  s.type("\x10");
  ASSERT_TRUE(s.wait_for_text("FILE=*.DIC")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("basic.dic")) << s.screen_text();
  // ^D to tech.dic (basic, tech, user), CR: the name takes the token's place
  s.type("\x04\r");
  ASSERT_TRUE(s.wait_for_text(".dic ./tech.dic")) << s.screen_text();
  s.type(std::string(11, '\x08') + "\r");
  // ".dic" alone: the listing again; ESC cancels and nothing changes
  ASSERT_TRUE(s.wait_for_text("FILE=*.DIC")) << s.screen_text();
  s.type("\x1b");
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type(".dic\r");
  ASSERT_TRUE(s.wait_for_text("FILE=*.DIC")) << s.screen_text();
  s.type("\x04\r");
  ASSERT_TRUE(s.wait_for_text(".dic ./tech.dic")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(utf8(u8"ユーザー辞書： ./tech"))) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(SystemScreen, SysInsideADocumentKeepsItsPlace) {
  // The document is in the session's own copy of the bundled data before the program starts.
  SessionOptions o = program({"user", "story.txt", "-e1"});
  o.files = {{"story.txt", "The hare ran.\n\nThe tortoise walked.\n"}};
  Session t(o);
  ASSERT_TRUE(t.wait_for_text("The hare ran.")) << t.screen_text();
  t.type("\x02sys echo hello");
  ASSERT_TRUE(t.wait_for_text(".sys echo hello")) << t.screen_text();
  t.type("\r");
  // the command's own output, on a row of its own, stays until a key is pressed; then the screen
  // is drawn again and the editor is back with "." after it
  ASSERT_TRUE(t.wait_for_text(utf8(u8"何かキーを押すと LEXIMO の画面に戻ります。"))) << t.screen_text();
  bool alone = false;
  for (int r = 1; r <= t.rows(); ++r) alone = alone || t.row_text(r) == "hello";
  EXPECT_TRUE(alone) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_until([](const Session& u) { return u.row_text(u.cursor_row()) == "."; })) << t.screen_text();
  t.type("\r");  // "." leaves the interrupt mode: the unit comes back
  ASSERT_TRUE(t.wait_for_text(utf8(u8"翻訳原文入力モードに戻ります。"))) << t.screen_text();
  t.type("\r");
  ASSERT_TRUE(t.wait_for_text(utf8(u8"野ウサギ"))) << t.screen_text();
  // the next unit is the document's second paragraph
  ASSERT_TRUE(t.wait_for_text("The tortoise walked.")) << t.screen_text();
  t.type("\r");
  ASSERT_TRUE(t.wait_for_text(utf8(u8"カメ"))) << t.screen_text();
  // the end of the document comes to the editor as ".end"
  ASSERT_TRUE(t.wait_until([](const Session& u) { return u.row_text(u.cursor_row()) == ".end"; })) << t.screen_text();
  t.type("\r");
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_TRUE(screentest::same_modes(t.tty_modes(), t.initial_tty_modes()));
}

TEST(SystemScreen, SysAloneRunsTheShellAndComesBackInRawMode) {
  SessionOptions o = program({"user"});
  o.env = {{"COMSPEC", "/bin/sh"}};
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  const termios raw = s.tty_modes();
  s.type(".sys\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"/bin/sh を起動します。"))) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text(utf8(u8"exit で LEXIMO に復帰します。"))) << s.screen_text();
  // the shell has the terminal in its own modes (echo on) until it ends
  ASSERT_TRUE(s.wait_until([](const Session& t) { return (t.tty_modes().c_lflag & ECHO) != 0; }));
  s.type("echo shell-$((6*7))\r");
  ASSERT_TRUE(s.wait_for_text("shell-42")) << s.screen_text();
  s.type("exit\r");
  // back: the screen drawn again with the key list, raw mode as before
  ASSERT_TRUE(s.wait_until([](const Session& t) { return !t.screen_contains("shell-42"); })) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("^K,HELP")) << s.screen_text();
  EXPECT_TRUE(screentest::same_modes(s.tty_modes(), raw));
  s.type("hare\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"野ウサギ"))) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(screentest::same_modes(s.tty_modes(), s.initial_tty_modes()));
}

TEST(SystemScreen, ColorChangesOnlyTheErrorColour) {
  Session s(program({"user"}));
  ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
  s.type(".di\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"行頭を半角ピリオド"))) << s.screen_text();
  const int before = row_of(s, utf8(u8"行頭を半角ピリオド"));
  const screentest::CellStyle red = s.style_at(before, 3);
  s.type(".color ,,10017\r.di\r");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return rows_with(t, utf8(u8"行頭を半角ピリオド")) >= 2; }))
      << s.screen_text();
  int after = 0;
  for (int r = s.rows(); r >= 1 && after == 0; --r)
    if (s.row_text(r).find(utf8(u8"行頭を半角ピリオド")) != std::string::npos) after = r;
  const screentest::CellStyle white = s.style_at(after, 3);
  EXPECT_TRUE(red.reverse);
  EXPECT_EQ(red.fg, 1);
  EXPECT_TRUE(white.reverse);
  EXPECT_EQ(white.fg, 7);
  // the system class keeps its green
  const int system = row_of(s, utf8(u8"入力文書ファイル"));
  ASSERT_GT(system, 0);
  EXPECT_EQ(s.style_at(system, 1).fg, 2);
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
