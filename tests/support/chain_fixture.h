// Fixture shared by the tests that open a dictionary chain: a fresh temporary directory named after
// the running test that becomes the dictionary directory, the program-wide run state put back to
// its start, screen output captured, an optional result file for the copied message classes, and
// after the test the chain, the result file and the configuration file closed, the state reset and
// the directory removed. Each test family derives from it and adds only what is its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "base/options.h"
#include "dictionary/chain.h"
#include "dictionary/setting_lookup.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "grammar/rules.h"
#include "output/session.h"
#include "platform/stream.h"
#include "platform/terminal.h"
#include "settings/dictionaries.h"
#include "tests/support/engine_state.h"
#include "tests/support/files.h"

namespace testsupport {

class ChainTest : public ::testing::Test {
 protected:
  // `prefix` starts the name of the temporary directory.
  explicit ChainTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    dir_ = make_test_dir(prefix_);
    reset_engine_state(dir_);
    platform::terminal_capture(&screen_);
  }

  void TearDown() override {
    settings::closedics();  // releases the grammar rules too
    output::set_result_file(nullptr);
    result_.close();
    dictionary::close_config_file();
    engine::set_text_position(nullptr);
    engine::reset_comments();
    output::set_guide_mode(false);
    engine::set_analysis_depth(0);
    platform::terminal_capture(nullptr);
    base::reset_options();
    std::filesystem::remove_all(dir_);
  }

  // The path of `leaf` in the test directory.
  std::string path(const std::string& leaf) const { return dir_ + "/" + leaf; }

  // Replaces the file `leaf` of the test directory with `text`.
  void write_file(const std::string& leaf, const std::string& text) { testsupport::write_file(path(leaf), text); }

  // Routes the copied message classes into a fresh result file, result.txt.
  void open_result() {
    ASSERT_TRUE(result_.open(path("result.txt").c_str(), "w+"));
    output::set_result_file(&result_);
  }

  // Everything written to the result file so far.
  std::string result_text() {
    result_.flush();
    return testsupport::read_file(path("result.txt"));
  }

  std::string dir_;
  std::string screen_;
  platform::Stream result_;

 private:
  std::string prefix_;
};

}  // namespace testsupport
