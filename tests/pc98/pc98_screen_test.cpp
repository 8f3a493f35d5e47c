// The PC-9801 console on an xterm-class terminal (LEXIMOOS=MSDOS98, 80 x 25): the function-key
// row with the program's labels, the function keys typing commands, the mode mark, the screen cut
// with SHIFT and the cursor keys, and the keys after .sys.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/screen_session.h"

namespace {

using screentest::Session;
using screentest::SessionOptions;
using screentest::utf8;

// The session's settings file names the machine type (the bundled one names the plain ANSI
// terminal).
SessionOptions machine(const std::string& type, std::vector<std::string> args = {"user"}) {
  SessionOptions o;
  o.args = std::move(args);
  o.rows = 25;
  o.cols = 80;
  o.files = {{"leximo.cfg", "LEXIMOOS=" + type + "\n"}};
  return o;
}

SessionOptions pc98(std::vector<std::string> args = {"user"}) { return machine("MSDOS98", std::move(args)); }

const char8_t* const kProgramLabels = u8"辞書   入力   訳文   英文   設定      表示   登録   修正   文法   HELP";

bool row_is(const Session& s, int row, const std::string& text) { return s.row_text(row) == text; }

// Waits for the editor's prompt of a fresh line (the guide window's second row).
bool at_prompt(Session& s) { return s.wait_for_text(utf8(u8"制御命令は、行頭の半角ピリオド")); }

TEST(Pc98Screen, FunctionKeyRowTypesCommandsAndShiftF10Ends) {
  Session s(pc98());
  ASSERT_TRUE(at_prompt(s));
  // The bottom row is the function-key row: the mode mark, then the labels in reverse video.
  const std::string labels = "Ins. " + utf8(kProgramLabels);
  ASSERT_TRUE(s.wait_until([&](const Session& t) { return row_is(t, 25, labels); }));
  EXPECT_FALSE(s.style_at(25, 1).reverse);
  EXPECT_TRUE(s.style_at(25, 6).reverse);
  EXPECT_FALSE(s.style_at(25, 12).reverse);  // the blank between two labels
  // The program's screen is the 24 rows above it: the guide window ends on row 24.
  EXPECT_EQ(s.row_text(24), utf8(u8"                  制御命令は、行頭の半角ピリオド（.）で始まります。"));

  // F1 (xterm's form) types ".dic " as a command: the guide window shows what the command takes.
  s.type("\x1bOP");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"（新ユーザー辞書名")));
  EXPECT_EQ(s.row_text(23).rfind(".dic ", 0), 0u) << s.row_text(23);
  // The VT220 form of F1 adds to the same line once it is cleared; then the command runs.
  s.type("\x08\x08\x08\x08\x08");
  s.type("\x1b[11~user\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"ユーザー辞書： ./user")));
  ASSERT_TRUE(at_prompt(s));

  // Shift+F10 (xterm's form) types ".end": the run ends, and the terminal gets its last row back.
  s.type("\x1b[21;2~");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == ".end"; })) << s.row_text(22);
  s.type("\r");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(s.row_text(25), "");
  EXPECT_NE(s.output().find("\x1b[r"), std::string::npos);  // the scrolling region is the whole screen again
}

// xterm's Shift+F3 looks like a cursor position report; with no report awaited it is the key,
// which types ".sys Vz " as a command.
TEST(Pc98Screen, ShiftF3InTheXtermForm) {
  Session s(pc98());
  ASSERT_TRUE(at_prompt(s));
  s.type("\x1b[1;2R");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()).rfind(".sys Vz", 0) == 0; }))
      << s.screen_text();
  s.type(std::string(8, '\x08') + ".end\r");
  EXPECT_EQ(s.wait_exit(), 0) << s.screen_text();
}

TEST(Pc98Screen, ShiftF10InTheRxvtFormEndsTheRun) {
  Session s(pc98());
  ASSERT_TRUE(at_prompt(s));
  s.type("\x1b[34~");  // rxvt and VT220: Shift+F10 arrives as F20
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == ".end"; })) << s.row_text(22);
  s.type("\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Pc98Screen, ModeMarkFollowsInsertAndOverwrite) {
  Session s(pc98());
  ASSERT_TRUE(at_prompt(s));
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(25).rfind("Ins. ", 0) == 0; }));
  s.type("\x16");  // ^V
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(25).rfind("Ovr. ", 0) == 0; })) << s.row_text(25);
  s.type("ab\x16");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(25).rfind("Ins. ", 0) == 0; })) << s.row_text(25);
  // The mark never moves the cursor: it stays after the typed text.
  EXPECT_EQ(s.cursor_col(), 3);
  s.type("\x08\x08.end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

// Shift+Up n times, then a key without Shift, which ends the start phase and is dropped.
std::string shift_up(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "\x1b[1;2A";
  return keys + "\x1b[C";
}

TEST(Pc98Screen, ShiftArrowsCutWordsOffTheScreenIntoTheLine) {
  Session s(pc98());
  ASSERT_TRUE(at_prompt(s));
  s.type("The hare fell fast asleep.\r");
  ASSERT_TRUE(s.wait_for_text("fall+fast+asleep"));
  ASSERT_TRUE(at_prompt(s));
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.cursor_row() == 22; }));
  const std::string source_row = s.row_text(14), translation_row = s.row_text(15);
  ASSERT_EQ(source_row.rfind("The  hare", 0), 0u) << source_row;
  ASSERT_EQ(translation_row.rfind(utf8(u8"その 野ウサギ"), 0), 0u) << translation_row;

  // Up to "hare" of the comment row 16, column 1.
  s.type(shift_up(6));
  ASSERT_TRUE(s.wait_for_text(utf8(u8"切り出しの終了位置まで")));
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(25).rfind("End. ", 0) == 0; }));
  // The selection starts two cells wide; two more make it the word.
  s.type("\x1b[C\x1b[C");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.style_at(16, 4).reverse; }));
  EXPECT_TRUE(s.style_at(16, 1).reverse);
  EXPECT_FALSE(s.style_at(16, 5).reverse);
  s.type("\r");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(22) == "hare"; })) << s.row_text(22);
  // The cut is over: its instructions leave the guide rows, which show the editor's guide again.
  EXPECT_TRUE(s.wait_until([](const Session& t) {
    return !t.screen_contains(utf8(u8"切り出し")) &&
           t.row_text(23).find(utf8(u8"原語の文章または制御命令を")) != std::string::npos;
  })) << s.screen_text();
  // Each cell is turned back to normal as it is delivered.
  EXPECT_FALSE(s.style_at(16, 1).reverse);
  EXPECT_FALSE(s.style_at(16, 4).reverse);
  EXPECT_TRUE(s.wait_until([](const Session& t) { return t.row_text(25).rfind("Ins. ", 0) == 0; })) << s.row_text(25);

  // A double-byte word: 野ウサギ of the translation row, columns 6 to 13, eight cells that
  // deliver four characters. A step back (^S) shrinks the selection by a cell.
  s.type(" ");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.cursor_col() == 6; }));
  s.type(shift_up(7));
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(25).rfind("End. ", 0) == 0; }));
  s.type("\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[D");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.style_at(15, 12).reverse; }))
      << screentest::render(s, screentest::kAll | screentest::kCursor);
  s.type("\r");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(22) == utf8(u8"hare 野ウサギ"); }))
      << s.row_text(22);
  EXPECT_FALSE(s.style_at(15, 6).reverse);
  EXPECT_EQ(s.row_text(15), translation_row);
  s.type("\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"野ウサギ")));
  ASSERT_TRUE(at_prompt(s));
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Pc98Screen, ACutShrunkToNothingDeliversNoCharacter) {
  Session s(pc98());
  ASSERT_TRUE(at_prompt(s));
  s.type("abc");
  s.type(shift_up(3));
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(25).rfind("End. ", 0) == 0; }));
  s.type("\x1b[D\x1b[D\x1b[D\r");  // two cells, shrunk past nothing
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(25).rfind("Ins. ", 0) == 0; }));
  s.type("d");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(22) == "abcd"; })) << s.row_text(22);
  s.type("\x08\x08\x08\x08.end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Pc98Screen, LabelsComeBackAfterSys) {
  Session s(pc98());
  ASSERT_TRUE(at_prompt(s));
  // The other program has the whole terminal, its last row too.
  const std::size_t mark = s.output().size();
  s.type(".sys echo shell-ran\r");
  ASSERT_TRUE(s.wait_for_text(utf8(u8"何かキーを押すと"))) << screentest::escaped(s.output_since(mark));
  EXPECT_TRUE(s.screen_contains("shell-ran"));
  const std::string during = s.output_since(mark);
  const std::size_t released = during.find("\x1b[r"), ran = during.find("shell-ran\r\n"),
                    taken = during.find("\x1b[1;24r");
  ASSERT_NE(ran, std::string::npos);
  EXPECT_TRUE(released < ran && taken != std::string::npos && ran < taken) << screentest::escaped(during);
  s.type(" ");
  ASSERT_TRUE(at_prompt(s));
  const std::string labels = "Ins. " + utf8(kProgramLabels);
  ASSERT_TRUE(s.wait_until([&](const Session& t) { return row_is(t, 25, labels); })) << s.row_text(25);
  // The keys send the program's commands again.
  s.type("\x1b[21;2~");
  ASSERT_TRUE(s.wait_until([](const Session& t) { return t.row_text(t.cursor_row()) == ".end"; }))
      << screentest::render(s, screentest::kText | screentest::kCursor);
  s.type("\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

// Each machine type on the same terminal: the start-up screen, a translated paragraph and the
// editor at assist levels 2 and 1 look as the program means them, with no escape sequence shown
// as text.
class MachineScreen : public ::testing::TestWithParam<const char*> {};

bool shows_stray_sequence(const Session& s) {
  static const std::regex stray(R"(\[[0-9;>?]+[A-Za-z~]|\x1b)");
  return std::regex_search(s.screen_text(), stray);
}

TEST_P(MachineScreen, StartUpParagraphAndEditorAtBothLevels) {
  const std::string type = GetParam();
  std::string name = type;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Session s(machine(type));
  ASSERT_TRUE(at_prompt(s));
  EXPECT_SCREEN(s, "machine_" + name + "_startup");
  EXPECT_FALSE(shows_stray_sequence(s)) << s.screen_text();

  s.type("The hare, lying down by the wayside, fell fast asleep.\r");
  ASSERT_TRUE(s.wait_for_text("by+the+wayside"));
  ASSERT_TRUE(at_prompt(s));
  EXPECT_SCREEN(s, "machine_" + name + "_paragraph");
  EXPECT_FALSE(shows_stray_sequence(s)) << s.screen_text();

  // Assist level 1: the guide window without the key list.
  s.type(".option a1\r");
  ASSERT_TRUE(s.wait_for_text(".option a1"));
  s.type("The tortoise");
  ASSERT_TRUE(s.wait_for_text("The tortoise"));
  EXPECT_SCREEN(s, "machine_" + name + "_level1");
  EXPECT_FALSE(shows_stray_sequence(s)) << s.screen_text();
  s.type("\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08.end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Machines, MachineScreen,
                         ::testing::Values("MSDOS98", "MSDOSFM", "MSDOSJ31", "IBMDOS", "ANSI"));

}  // namespace
