// The command dispatcher: the first command of the table whose name the typed word matches wins,
// wildcards included; `.option` applies option text; anything else is not a command.
#include "commands/dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "output/session.h"
#include "tests/translate/translate_fixture.h"

namespace translatetest {
namespace {

TEST(MatchCommand, TableOrderAndWildcards) {
  struct Case {
    const char* typed;
    const char* command;  // nullptr = not a command
  };
  const Case cases[] = {
      {"dic", "dic"},          {"DIC", "dic"},       {"Option", "option"}, {"di", nullptr},
      {"dictionary", nullptr}, {"opt", nullptr},     {"t*", "to"},         {"h*", "help"},
      {"m*", "modify"},        {"mu*", "multiline"}, {"hlp", "hlp"},       {"e?d", "end"},
      {"?ys", "sys"},          {"edit", "edit"},     {"level 2", "level"}, {"x", nullptr},
  };
  for (const Case& c : cases) {
    const char* got = commands::match_command(c.typed);
    if (c.command == nullptr)
      EXPECT_EQ(got, nullptr) << c.typed << " -> " << (got ? got : "");
    else
      EXPECT_STREQ(got, c.command) << c.typed;
  }
}

class DispatchTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    open_result();
  }
};

const char kNotACommand[] =
    "　行頭を半角ピリオド（.）で始めると、制御命令になります。\n"
    "　命令の種類は .help でみることができます。終了は .end です。\n";

TEST_F(DispatchTest, OptionAppliesItsArgument) {
  commands::dispatch_command(".option \tf3 l40");
  EXPECT_EQ(base::options().format, 3);
  EXPECT_EQ(base::options().line_length, 40);
  commands::dispatch_command(".OPTION u0");
  EXPECT_EQ(base::options().undefined_keeps_source, 1);
  // an empty argument prints the status line (on the screen only)
  screen_.clear();
  commands::dispatch_command(".option");
  EXPECT_NE(screen_.find(" Asst:"), std::string::npos);
}

TEST_F(DispatchTest, NotACommandIsReportedAsAnError) {
  commands::dispatch_command(".di foo");
  // class 2 is copied to the result file
  EXPECT_EQ(result_text(), kNotACommand);
  EXPECT_NE(screen_.find("行頭を半角ピリオド"), std::string::npos);
}

TEST_F(DispatchTest, GuideModeShowsGuideLinesOnly) {
  output::set_guide_mode(true);
  commands::dispatch_command(".opt");
  commands::dispatch_command(".edit");
  commands::dispatch_command(".end");
  commands::dispatch_command(".option f5");
  output::set_guide_mode(false);
  // guide lines (class 7) are not copied to the result file, and guide mode changes nothing
  EXPECT_EQ(result_text(), "");
  EXPECT_EQ(base::options().format, 0);
  EXPECT_NE(screen_.find("行頭を半角ピリオド"), std::string::npos);
  EXPECT_NE(screen_.find("先に入力した原文をもう一度修正してから訳します。"), std::string::npos);
  EXPECT_NE(screen_.find("ＬＥＸＩＭＯを終了してＭＳ－ＤＯＳに戻ります。"), std::string::npos);
  EXPECT_NE(screen_.find(".option （オプションスイッチ）"), std::string::npos);
}

TEST_F(DispatchTest, EditAndEndOutsideGuideModeDoNothing) {
  commands::dispatch_command(".edit");
  commands::dispatch_command(".end");
  EXPECT_EQ(result_text(), "");
  EXPECT_EQ(screen_.find("ＬＥＸＩＭＯを終了して"), std::string::npos);
}

TEST_F(DispatchTest, LineWithoutPeriodIsLeftAlone) {
  commands::set_default_pattern("*.DIC");
  commands::dispatch_command("option f3");
  EXPECT_EQ(base::options().format, 0);
  EXPECT_STREQ(commands::default_pattern(), "*.DIC");
  EXPECT_EQ(result_text(), "");
}

TEST_F(DispatchTest, EveryDispatchResetsDirectoryAndPattern) {
  commands::set_default_directory("/dic/");
  commands::set_default_pattern("*.GRM");
  commands::dispatch_command(".x");
  EXPECT_STREQ(commands::default_directory(), "");
  EXPECT_STREQ(commands::default_pattern(), "*.*");
}

}  // namespace
}  // namespace translatetest
