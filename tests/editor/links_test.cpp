// The line editor's links to the rest of the program: ^B and command interrupt mode (the source
// text put aside and brought back with its modified flag, commands run, text refused), the word
// check at a pause with ^U pasting the word no dictionary knew, and the command guide at a pause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/options.h"
#include "console/keyboard.h"
#include "dictionary/chain.h"
#include "documents/units.h"
#include "editor/editor.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "settings/dictionaries.h"
#include "tests/support/edit_keys.h"
#include "tests/support/engine_state.h"

namespace {

#define CR "\r"
#define CTL_B "\x02"
#define CTL_U "\x15"

class EditorLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_test_dir("lxm_links_");
    testsupport::reset_engine_state(dir_);
    output::reset_console_state();
    console::reset_keyboard_state();
    editor::reset_editor_state();
    output::reset_guides_state();
    output::set_machine_type(output::kJ3100);
    output::reset_colour_codes();
    output::set_display_lines(24);
    output::set_display_columns(80);
    output::set_windows(24);
    output::set_window_rows(output::kMainWindow, 1, output::window(output::kMainWindow).bottom);
    documents::set_previous_unit("");
    std::ofstream(dir_ + "/user.dic") << "hare\tn\t野ウサギ\tウサギ\n";
    std::ofstream(dir_ + "/user.syn") << "VER=500\nMULTI=2\n";
    std::string out;
    platform::terminal_capture(&out);
    ASSERT_EQ(settings::opendics("user", 0), 0);
    platform::terminal_capture(nullptr);
  }
  void TearDown() override {
    platform::terminal_capture(nullptr);
    platform::keyboard_source_reset();
    console::reset_keyboard_state();
    editor::reset_editor_state();
    output::reset_guides_state();
    settings::closedics();
    base::reset_options();
    output::set_guide_mode(false);
    documents::set_previous_unit("");
    std::filesystem::remove_all(dir_);
  }

  using Result = testsupport::EditResult;

  static Result edit(const std::string& initial, const std::string& keys, int pause_at = -1) {
    return testsupport::edit_keys(initial, keys, pause_at);
  }

  std::string dir_;
};

TEST_F(EditorLinksTest, InterruptModePutsTheTextAsideAndBringsItBack) {
  // ^B with source text: the mode with "."; CR on "." leaves it, the text and its (unmodified)
  // flag come back, and the save area is emptied
  Result r = edit("The hare", CTL_B CR CR);
  EXPECT_EQ(r.text, "The hare");
  EXPECT_FALSE(r.modified);
  EXPECT_NE(r.out.find("制御命令割り込みモード（空行の入力で終了します）"), std::string::npos);
  EXPECT_NE(r.out.find("翻訳原文入力モードに戻ります。"), std::string::npos);
  EXPECT_TRUE(documents::previous_unit().empty());

  // a command typed after ^B runs inside the editor, the line is "." again, and a second ^B
  // leaves the mode; the earlier modified flag comes back with the text
  r = edit("", "x" CTL_B "level beginner" CR CTL_B CR);
  EXPECT_EQ(r.text, "x");
  EXPECT_TRUE(r.modified);
  EXPECT_EQ(std::string(dictionary::level_string().view()), "beginner");

  // plain text is refused and the line is "." again
  r = edit("abc", CTL_B "\x08zz" CR CR CR);
  EXPECT_NE(r.out.find("## 制御命令割り込みモードでは、テキストの翻訳はできません。##"), std::string::npos);
  EXPECT_EQ(r.text, "abc");
}

TEST_F(EditorLinksTest, CaptureOnAnEmptyLineTakesTheWaitingKeysAsTheCommand) {
  // a function key sending ^B and "dic " on an empty line: the line ".dic ", cursor after it
  Result r = edit("", CTL_B "dic " CR);
  EXPECT_EQ(r.text, ".dic ");
  // at most 14 keys are taken; the rest are typed as usual
  r = edit("", CTL_B "abcdefghijklmnopq" CR);
  EXPECT_EQ(r.text, ".abcdefghijklmnopq");
}

TEST_F(EditorLinksTest, CtrlPReplacesTheTokenWithTheChosenFile) {
  std::filesystem::create_directory(dir_ + "/docs");
  std::ofstream(dir_ + "/docs/a.txt") << "x";
  std::ofstream(dir_ + "/docs/b.txt") << "x";
  // the path is longer than a display line: the token starts on the line above the cursor's
  const std::string start = ".from " + dir_ + "/docs/*.txt";
  ASSERT_GT(start.size(), 80u);
  // ^D to b.txt, CR: the token (directory and pattern) becomes the file's name
  Result r = edit(start, "\x10\x04" CR CR);
  EXPECT_EQ(r.text, ".from " + dir_ + "/docs/b.txt");
  EXPECT_TRUE(r.modified);
  // ESC leaves the text as it was
  r = edit(start, "\x10\x1b" CR);
  EXPECT_EQ(r.text, start);
  // the token before the cursor is replaced; the rest of the line stays
  r = edit(start + " tail", "\x13\x13\x13\x13\x13\x10" CR CR);
  EXPECT_EQ(r.text, ".from " + dir_ + "/docs/a.txt tail");
}

// The keys run out where the user stops typing: the pause before input ends runs the idle step.
TEST_F(EditorLinksTest, WordCheckAtAPauseAndCtrlUPastesTheUnknownWord) {
  base::set_option(&base::OptionSet::assist_level, 1);
  // nothing to paste yet
  Result r = edit("", CTL_U CR);
  EXPECT_EQ(r.text, "");
  r = edit("", "hare ");
  EXPECT_NE(r.out.find("記述単語チェック：hare n 野ウサギ ウサギ"), std::string::npos) << r.out;
  r = edit("", "hare blorft ");
  EXPECT_NE(r.out.find("記述単語チェック：　blorft は辞書にありません。\a"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("記述単語チェック：hare"), std::string::npos);  // only the word before the pause
  r = edit("The ", CTL_U CR);
  EXPECT_EQ(r.text, "The blorft");
  // at assist level 0 no word check runs at a pause
  base::set_option(&base::OptionSet::assist_level, 0);
  r = edit("", "zorp ");
  EXPECT_EQ(r.out.find("記述単語チェック"), std::string::npos);
}

TEST_F(EditorLinksTest, APauseInACommandShowsItsGuide) {
  base::set_option(&base::OptionSet::assist_level, 1);
  Result r = edit("", ".level");
  EXPECT_NE(r.out.find(".level [コメントレベル記号]"), std::string::npos) << r.out;
  EXPECT_EQ(r.text, ".level");
}

}  // namespace
