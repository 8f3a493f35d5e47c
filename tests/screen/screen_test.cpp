// The screen harness itself (on a shell's printf, where the screen is known), then a short session
// of the program on a pseudo-terminal: the start-up screen, a typed line translated, ".end".
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/screen_session.h"

namespace {

using screentest::Session;
using screentest::SessionOptions;
using screentest::utf8;

SessionOptions shell(const std::string& script) {
  SessionOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", script};
  o.dir = "/";
  return o;
}

TEST(ScreenHarness, RendersTextWideCharactersAttributesCursorAndBell) {
  // Red on the default background, reverse video on blanks, a wide character, a bell, and the
  // cursor left at row 3, column 5.
  Session s(shell(R"(printf 'ab\033[31mcd\033[0m\r\n\033[7m  \033[0m\346\227\245x\a\033[3;5H'; sleep 30)"));
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.bells() == 1 && t.cursor_row() == 3; }));
  EXPECT_EQ(s.row_text(1), "abcd");
  EXPECT_EQ(s.row_text(2), utf8(u8"  日x"));  // the wide character fills two cells
  EXPECT_EQ(s.row_text(3), "");
  EXPECT_EQ(s.cursor_col(), 5);
  EXPECT_EQ(s.style_at(1, 1), screentest::CellStyle{});
  EXPECT_EQ(s.style_at(1, 3).fg, 1);
  EXPECT_TRUE(s.style_at(2, 1).reverse);
  EXPECT_EQ(s.style_at(2, 5).fg, -1);  // "x" after the wide character, in column 5
  EXPECT_EQ(
      screentest::render(s, screentest::kAll), "# screen 24x80\n# cursor 3,5\n" + [&] {
        std::string rows;
        for (int r = 1; r <= 24; ++r) {
          char num[8];
          std::snprintf(num, sizeof num, "%2d|", r);
          rows += num + (r == 1 ? std::string("abcd") : r == 2 ? utf8(u8"  日x") : std::string()) + "\n";
        }
        rows += "# attributes\n# a = fg=1\n# b = reverse\n";
        for (int r = 1; r <= 24; ++r) {
          char num[8];
          std::snprintf(num, sizeof num, "%2d|", r);
          rows += num + std::string(r == 1 ? "..aa" : r == 2 ? "bb" : "") + "\n";
        }
        return rows;
      }());
}

TEST(ScreenHarness, ExitStatusAndTerminalAnswers) {
  // The terminal answers the cursor position report; the shell reads it back as its input.
  Session s(shell(R"(stty raw -echo; printf '\033[5;7H\033[6n'; r=$(dd bs=1 count=6 2>/dev/null); stty sane; )"
                  R"(printf '\033[1;1H'; printf '[%s]' "$r" | tr -d '\033'; exit 3)"));
  EXPECT_EQ(s.wait_exit(), 3);
  EXPECT_EQ(s.row_text(1), "[[5;7R]");
}

TEST(ScreenHarness, WaitingEndsAtTheTimeoutWhenTheScreenNeverComesRight) {
  Session s(shell("printf 'never'; sleep 30"));
  EXPECT_FALSE(s.wait_for_text("other", 300));
  EXPECT_TRUE(s.wait_for_text("never"));
  // Controls and stray high bytes escaped, UTF-8 kept.
  EXPECT_EQ(screentest::escaped("\x1b[1;2H\r\n\x01\\" + utf8(u8"日") + "\xE6"),
            "\\e[1;2H\\r\\n\\x01\\\\" + utf8(u8"日") + "\\xE6");
}

// The program with the bundled data: the banner box and start-up messages, one typed line
// translated in the main window, and ".end" leaving the terminal as it was.
TEST(ProgramSession, StartUpTypedLineAndEnd) {
  SessionOptions o;
  o.args = {"user"};
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(u8"制御命令は、行頭の半角ピリオド"))) << s.screen_text();
  EXPECT_SCREEN(s, "startup", screentest::kText | screentest::kAttributes);

  s.type("The hare fell fast asleep.\r");
  ASSERT_TRUE(s.wait_for_text("fall+fast+asleep")) << s.screen_text();
  EXPECT_SCREEN(s, "typed_line");

  const std::size_t mark = s.output().size();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(screentest::output_matches(s.output_since(mark), "end_command"));
  EXPECT_TRUE(screentest::same_modes(s.tty_modes(), s.initial_tty_modes()));
}

// A terminal made smaller during the session: the program measures it again before it draws, so
// the guide window moves to the new last rows and text wraps at the new width.
TEST(ProgramSession, ResizedTerminalIsMeasuredAgain) {
  SessionOptions o;
  o.args = {"user"};
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(u8"制御命令は、行頭の半角ピリオド"))) << s.screen_text();
  s.resize(20, 60);
  s.type("The hare fell fast asleep.\r");
  ASSERT_TRUE(s.wait_until([](const Session& t) {
    return t.row_text(20).find(utf8(u8"制御命令は")) != std::string::npos && t.screen_contains("fall+fast+asleep");
  })) << s.screen_text();
  EXPECT_SCREEN(s, "resized");
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

// Bytes that are not UTF-8, typed on a UTF-8 terminal, ring the bell and never reach the text.
// .option alone shows the status line in the guide rows, and it stays there until a key comes;
// the key then brings the editor's guide back and is typed as usual.
TEST(ProgramSession, OptionAloneKeepsItsStatusLineUntilTheNextKey) {
  SessionOptions o;
  o.args = {"user"};
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(u8"制御命令は、行頭の半角ピリオド"))) << s.screen_text();
  s.type(".option\r");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(24).find("Asst:2 Disp.:1") != std::string::npos; }))
      << s.screen_text();
  ASSERT_TRUE(s.wait_quiet(500));
  ASSERT_TRUE(s.waiting_for_key());
  EXPECT_NE(s.row_text(24).find("Asst:2 Disp.:1"), std::string::npos) << s.screen_text();
  EXPECT_FALSE(s.screen_contains(utf8(u8"制御命令は、行頭の半角ピリオド"))) << s.screen_text();
  s.type("h");
  ASSERT_TRUE(s.wait_until([](const Session& t) {
    return t.row_text(24).find(utf8(u8"制御命令は、行頭の半角ピリオド")) != std::string::npos &&
           t.row_text(t.cursor_row()) == "h";
  })) << s.screen_text();
  s.type("are\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"野ウサギ"))) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(ProgramSession, InvalidUtf8IsRefusedWithTheBell) {
  SessionOptions o;
  o.args = {"user"};
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(u8"制御命令は、行頭の半角ピリオド"))) << s.screen_text();
  const int bells = s.bells();
  s.type("ab\xFF");
  ASSERT_TRUE(s.wait_until([&](const Session& t) { return t.bells() > bells; }));
  s.type(
      "\xE6\x97"
      "c" +
      utf8(u8"日"));
  ASSERT_TRUE(s.wait_for_text(utf8(u8"abc日"))) << s.screen_text();
  EXPECT_EQ(s.bells(), bells + 2);
  EXPECT_FALSE(s.screen_contains(utf8(u8"〓")));
  s.type("\r.end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

// Standard input that is not a terminal is the document; keys then come from the controlling
// terminal. With E1 every document unit is edited there, and the end of the document opens the
// editor holding ".end".
TEST(ProgramSession, KeysComeFromTheTerminalWhileStandardInputIsTheDocument) {
  SessionOptions o;
  o.args = {"user", "-e1"};
  o.stdin_from_file = true;
  o.stdin_bytes = "The hare fell fast asleep.\n";
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(u8"入力文書ファイル： 標準入力"))) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("The hare fell fast asleep.")) << s.screen_text();
  s.type(" Slowly.\r");
  ASSERT_TRUE(s.wait_for_text("fall+fast+asleep")) << s.screen_text();
  EXPECT_TRUE(s.screen_contains(utf8(u8"ゆっくりと"))) << s.screen_text();  // the typed word was translated too
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()).rfind(".end", 0) == 0; }))
      << s.screen_text();
  s.type("\r");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(screentest::same_modes(s.tty_modes(), s.initial_tty_modes()));
}

// Units and commands typed at the keyboard, into the result file: a longer word that begins with
// "end" is no command at all, ".EDIT" before any text edits an empty unit, ".END" in capitals ends.
TEST(ProgramSession, KeyboardUnitsAndCommandsReachTheResultFile) {
  SessionOptions o;
  o.args = {"user", "con", "out.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(u8"制御命令は、行頭の半角ピリオド"))) << s.screen_text();
  s.type(".endless\r.EDIT\r.option c3\rsome text\r.END\r");
  EXPECT_EQ(s.wait_exit(), 0);
  std::ifstream in(s.dir() + "/out.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string result = ss.str();
  const std::size_t at = result.find("out.txt\n");
  ASSERT_NE(at, std::string::npos) << result;
  // The result file is Shift-JIS, as this source's narrow literals are.
  EXPECT_EQ(result.substr(at),
            "out.txt\n"
            "　行頭を半角ピリオド（.）で始めると、制御命令になります。\n"
            "　命令の種類は .help でみることができます。終了は .end です。\n"
            "コメントの表示間隔(Comment): 3\n"
            "\n"
            "some       text    \n"
            "いくらかの テキスト\n"
            "\n"
            "ＬＥＸＩＭＯを終了します。お疲れさまでした。 See you soon.\n");
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The result file from its first unit on: what comes after the start-up lines.
std::string units_of(const std::string& result) {
  const std::size_t at = result.find("out.txt\n");
  return at == std::string::npos ? "(no start-up lines) " + result : result.substr(at + 8);
}

// ^C while a long document is translated ends the run at the end of the unit in hand: the result
// file holds exactly the units finished (the same as a run over just those units), a line says
// where it stopped, the indexes are closed properly, the terminal is as it was, status 130.
TEST(ProgramSession, CtrlCDuringTranslationEndsTheRunCleanly) {
  // 100,000 words: ten to a paragraph.
  std::string doc;
  for (int i = 0; i < 10000; ++i) doc += "The hare, lying down by the wayside, fell fast asleep.\n\n";
  SessionOptions o;
  o.args = {"user", "doc.txt", "out.txt", "-q"};
  o.files = {{"doc.txt", doc}};
  Session s(o);
  // Nothing is typed until translation is under way: the result file has grown past its start.
  ASSERT_TRUE(s.wait_until([&](const Session&) { return read_text(s.dir() + "/out.txt").size() > 20000; }))
      << s.screen_text();
  s.type("\x03");
  EXPECT_EQ(s.wait_exit(), 130) << s.screen_text();
  EXPECT_TRUE(screentest::same_modes(s.tty_modes(), s.initial_tty_modes()));

  const std::string result = units_of(read_text(s.dir() + "/out.txt"));
  const std::string stop = "\n^C で中断しました。入力文書の ";
  const std::size_t at = result.find(stop);
  ASSERT_NE(at, std::string::npos) << result.substr(result.size() > 400 ? result.size() - 400 : 0);
  const long units = std::strtol(result.c_str() + at + stop.size(), nullptr, 10);
  ASSERT_GT(units, 0);
  ASSERT_LT(units, 10000) << "the document ended before ^C was taken";
  EXPECT_EQ(result.substr(at + stop.size()), std::to_string(units) +
                                                 " 段落目まで翻訳しました。 Interrupted.\n"
                                                 "ＬＥＸＩＭＯを終了します。お疲れさまでした。 See you soon.\n");

  // The same units alone give the same result; the indexes were closed with their counts, so
  // this run starts without rebuilding one.
  std::string head;
  for (long i = 0; i < units; ++i) head += "The hare, lying down by the wayside, fell fast asleep.\n\n";
  { std::ofstream(s.dir() + "/head.txt", std::ios::binary) << head; }
  SessionOptions again;
  again.dir = s.dir();
  again.env = {{"DICPATH", "./"}, {"LEXIMOCFG", s.dir() + "/leximo.cfg"}};
  again.args = {"user", "head.txt", "head.out"};
  Session t(again);
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(t.output().find(utf8(u8"を作りなおします")), std::string::npos) << t.screen_text();
  std::string expected = read_text(s.dir() + "/head.out");
  const std::size_t names = expected.find("head.out\n");
  ASSERT_NE(names, std::string::npos);
  expected = expected.substr(names + 9);
  expected = expected.substr(0, expected.find("ＬＥＸＩＭＯを終了します。"));
  // The interrupted run was quiet: its option line is the only difference before the units.
  std::string got = result.substr(0, at);
  const std::string quiet_line = "\nコマンドラインからのオプション　： -q\n\n";
  ASSERT_EQ(got.rfind(quiet_line, 0), 0u);
  got.erase(0, quiet_line.size());
  std::size_t same = 0;
  while (same < got.size() && same < expected.size() && got[same] == expected[same]) ++same;
  EXPECT_TRUE(got == expected) << "the results part at byte " << same << " of " << got.size() << " / "
                               << expected.size();
}

// In the editor ^C is ESC, never the break key: the session goes on and ends with status 0.
TEST(ProgramSession, CtrlCInTheEditorIsEsc) {
  SessionOptions o;
  o.args = {"user"};
  Session s(o);
  ASSERT_TRUE(s.wait_for_text(utf8(u8"制御命令は、行頭の半角ピリオド"))) << s.screen_text();
  s.type("The hare\x03 fell.\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"野ウサギ"))) << s.screen_text();
  EXPECT_TRUE(s.running());
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
