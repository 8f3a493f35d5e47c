// The program's reset of its run state: whatever a run has changed, the reset gives what a fresh
// run starts with.
#include "documents/run_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/options.h"
#include "dictionary/chain.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "grammar/rules.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/terminal.h"
#include "settings/dictionaries.h"
#include "tests/support/engine_state.h"

namespace {

TEST(RunStateTest, ResetGivesTheStartOfARun) {
  const std::string dir = testsupport::make_test_dir("lxm_run_");
  testsupport::reset_engine_state(dir);
  std::string screen;
  platform::terminal_capture(&screen);
  std::ofstream(dir + "/user.dic", std::ios::binary) << "apple n りんご ;a comment\n";
  std::ofstream(dir + "/user.syn", std::ios::binary) << "VER=500\nOPTION=-x3\ns\tv\t??ing\t?\t#っている\n";
  ASSERT_EQ(settings::opendics("user", 0), 0);
  grammar::loadsyn();
  ASSERT_GT(grammar::syn_rule_count(), 0);

  // A run in full swing.
  base::set_option(&base::OptionSet::comment_interval, 3);
  engine::setcomment(dictionary::kUserDictionary, 0);
  ASSERT_NE(engine::comment_slot(0).counter, 0);
  engine::set_text_position("pie");
  engine::set_analysis_depth(2);
  engine::set_rule_cursor(5);
  output::set_guide_mode(true);
  const std::int16_t start_colour = output::colour_code(output::kSystemClass);
  output::set_colour_code(output::kSystemClass, 10003);
  base::set_option(&base::OptionSet::format, 5);

  documents::reset_run_state(true);
  platform::terminal_capture(nullptr);

  EXPECT_FALSE(dictionary::dictionary_state(dictionary::kUserDictionary).is_open());
  EXPECT_EQ(grammar::syn_rule_count(), 0);
  for (int i = 0; i < engine::kCommentSlotCount; ++i) EXPECT_EQ(engine::comment_slot(i).counter, 0) << i;
  EXPECT_STREQ(engine::text_position(), "");
  EXPECT_EQ(engine::analysis_depth(), 0);
  EXPECT_EQ(engine::rule_cursor(), 0);
  EXPECT_FALSE(output::guide_mode());
  EXPECT_EQ(output::colour_code(output::kSystemClass), start_colour);
  base::OptionSet fresh;
  fresh.quiet = 1;
  EXPECT_EQ(base::options().format, fresh.format);
  EXPECT_EQ(base::options().analysis_level, fresh.analysis_level);
  EXPECT_EQ(base::options().comment_interval, fresh.comment_interval);
  EXPECT_EQ(base::options().quiet, 1);
  EXPECT_EQ(dictionary::current_dictionary_number(), dictionary::kBasicDictionary);

  documents::reset_run_state(false);
  std::filesystem::remove_all(dir);
}

}  // namespace
