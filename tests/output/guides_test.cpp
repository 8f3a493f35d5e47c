#include "output/guides.h"

#include <gtest/gtest.h>

#include <string>

#include "base/options.h"
#include "output/console.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/terminal.h"

namespace {

#define ESC "\x1b"

// A J-3100 screen of 24 x 80 with the windows of the configuration start-up, at assist level 0.
class GuidesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output::reset_console_state();
    output::set_machine_type(output::kJ3100);
    output::reset_guides_state();
    base::reset_options();
    output::reset_colour_codes();
    output::set_guide_mode(false);
    output::set_windows(24);
  }
  void TearDown() override {
    platform::terminal_capture(nullptr);
    output::reset_guides_state();
    output::reset_console_state();
    base::reset_options();
  }

  template <typename F>
  static std::string capture(F f) {
    std::string out;
    platform::terminal_capture(&out);
    f();
    platform::terminal_capture(nullptr);
    return out;
  }

  static const output::Window& main_window() { return output::window(output::kMainWindow); }
};

// The first line of each list as it reaches the screen: the key help colour (reverse cyan), the
// window cleared by the form feed, the text.
constexpr const char* kEditingFirst = "+-  ｶｰｿﾙ移動 ---------+ ^M,CR:実行            SHIFT:ﾌｧﾝｸｼｮﾝ切替";
constexpr const char* kCommandsFirst = "+-  ｶｰｿﾙ移動 ---------+ 【LEXIMO命令】命令文は、ﾋﾟﾘｵﾄﾞ．で始まります。";
constexpr const char* kEditingLast = "+-  SHIFT+: ﾃｷｽﾄ切取 -+ ^O:単語辞書検索            ^K,HELP:命令一覧表示切替";
constexpr const char* kCommandsLast = "+-  SHIFT+: ﾃｷｽﾄ切取 -+   .sys     .color   .end   ^K,HELP:キー一覧表示切替";

TEST_F(GuidesTest, KeyListsAlternate) {
  const std::string first = capture([] { output::show_key_list(); });
  EXPECT_EQ(first.rfind(ESC "[0;7;36m" ESC "[1;1H" ESC "[1;1H" ESC "[K", 0), 0u);
  EXPECT_NE(first.find(kEditingFirst), std::string::npos);
  EXPECT_NE(first.find(kEditingLast), std::string::npos);
  EXPECT_EQ(first.find(kCommandsFirst), std::string::npos);
  EXPECT_EQ(main_window().top, 6);

  const std::string second = capture([] { output::show_key_list(); });
  EXPECT_NE(second.find(kCommandsFirst), std::string::npos);
  EXPECT_NE(second.find(kCommandsLast), std::string::npos);
  EXPECT_EQ(second.find(kEditingFirst), std::string::npos);
  EXPECT_EQ(output::selected_key_list(), output::KeyList::editing);

  output::select_key_list(output::KeyList::commands);
  EXPECT_NE(capture([] { output::show_key_list(); }).find(kCommandsFirst), std::string::npos);
}

TEST_F(GuidesTest, LevelsMoveTheWindowBorders) {
  output::set_window(output::kMainWindow, {1, 24, 10, 4});

  // 0 -> 2: the guide window takes rows 23-24 and the key list rows 1-5.
  std::string out = capture([] { output::set_assist_level(2); });
  EXPECT_EQ(output::assist_level(), 2);
  EXPECT_EQ(main_window().top, 6);
  EXPECT_EQ(main_window().bottom, 22);
  EXPECT_NE(out.find(kEditingFirst), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 7), ESC "[10;4H");

  // 2 -> 1: rows 1-5 are cleared and the main window starts at row 1 again.
  out = capture([] { output::set_assist_level(1); });
  EXPECT_EQ(out, ESC "[1;1H" ESC "[K\n" ESC "[K\n" ESC "[K\n" ESC "[K\n" ESC "[K" ESC "[1;1H" ESC "[10;4H");
  EXPECT_EQ(main_window().top, 1);
  EXPECT_EQ(main_window().bottom, 22);

  // 1 -> 0: the guide rows are cleared and given to the main window.
  out = capture([] { output::set_assist_level(0); });
  EXPECT_EQ(out, ESC "[23;1H" ESC "[K\n" ESC "[K" ESC "[23;1H" ESC "[10;4H");
  EXPECT_EQ(main_window().bottom, 24);

  // The same level again changes nothing but puts the cursor back.
  EXPECT_EQ(capture([] { output::set_assist_level(0); }), ESC "[10;4H");
}

TEST_F(GuidesTest, GuideRowsInUseScrollTheMainWindow) {
  // From level 0 with the cursor on one of the last two rows, level 1 scrolls the main window up
  // by two rows and the cursor follows.
  output::set_window(output::kMainWindow, {1, 24, 24, 7});
  const std::string out = capture([] { output::set_assist_level(1); });
  const std::string scroll = ESC "[1;1H" ESC "[M" ESC "[24;1H" ESC "[L";
  EXPECT_EQ(out, scroll + scroll + ESC "[22;7H");
  EXPECT_EQ(main_window().row, 22);
  EXPECT_EQ(main_window().bottom, 22);
}

TEST_F(GuidesTest, RefusedLevelsAndQuiet) {
  output::set_assist_level(2);
  const output::Window before = main_window();
  const std::string out = capture([] { output::set_assist_level(3); });
  EXPECT_NE(out.find("  ## アシストレベルの設定で、異常な値(3)が設定されました。"), std::string::npos);
  EXPECT_EQ(output::assist_level(), 2);
  EXPECT_EQ(main_window().top, before.top);
  EXPECT_EQ(main_window().bottom, before.bottom);
  EXPECT_NE(capture([] { output::set_assist_level(-1); }).find("(-1)"), std::string::npos);

  base::set_option(&base::OptionSet::quiet, 1);
  EXPECT_EQ(capture([] { output::set_assist_level(0); }), "");
  EXPECT_EQ(output::assist_level(), 2);
  EXPECT_EQ(capture([] { output::show_key_list(); }), "");
}

}  // namespace
