// Fixture for the grammar tests: a temporary dictionary directory with up to three small
// dictionaries (user, technical, basic) written by the test and opened as a chain, which loads
// their grammar rules. Messages of the classes copied to the result file (system and error, so
// the trace lines and the capacity messages) are collected from a result file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "dictionary/chain.h"
#include "driver/session.h"
#include "engine/charclass.h"
#include "engine/idiom.h"
#include "grammar/inflection.h"
#include "grammar/rules.h"
#include "platform/stream.h"
#include "platform/terminal.h"
#include "settings/config.h"
#include "settings/options.h"
#include "tests/support/engine_state.h"
#include "tests/support/files.h"

namespace grammartest {

namespace fs = std::filesystem;

// One dictionary of the chain: its text and its settings file (both left out when `dic` is empty).
struct DicFiles {
  std::string dic;
  std::string syn;
};

class GrammarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_test_dir("lxm_grammar_");
    testsupport::reset_engine_state(dir_);
    settings::options().quiet = 1;  // nothing drawn; the result file still gets its copy
    platform::terminal_capture(&screen_);
    ASSERT_TRUE(result_.open((dir_ + "/result.txt").c_str(), "w+"));
    driver::set_result_file(&result_);
  }

  void TearDown() override {
    dictionary::closedics();
    grammar::freesyn();
    driver::set_result_file(nullptr);
    result_.close();
    engine::set_text_position(nullptr);
    engine::reset_comments();
    platform::terminal_capture(nullptr);
    settings::reset_options();
    grammar::set_analysis_depth(0);
    fs::remove_all(dir_);
  }

  void write_file(const std::string& leaf, const std::string& text) {
    testsupport::write_file(dir_ + "/" + leaf, text);
  }

  // Writes user -> tech -> basic (a dictionary with an empty text is left out) and opens the chain,
  // which loads the rules. The PARENT and GRANDPARENT lines are put before the user's settings.
  void open_chain(const DicFiles& user, const DicFiles& tech = {}, const DicFiles& basic = {}) {
    // Indexes of an earlier chain in this test are rebuilt, whatever the file times say.
    for (const char* inx : {"user.inx", "tech.inx", "basic.inx"}) fs::remove(dir_ + "/" + inx);
    testsupport::write_chain(dir_, {user.dic, user.syn}, {tech.dic, tech.syn}, {basic.dic, basic.syn});
    ASSERT_EQ(dictionary::opendics("user", 0), 0) << screen_;
  }

  // Messages copied to the result file since the last call.
  std::string messages() {
    result_.flush();
    std::string all = testsupport::read_file(dir_ + "/result.txt");
    std::string fresh = all.substr(seen_ < all.size() ? seen_ : all.size());
    seen_ = all.size();
    return fresh;
  }

  static int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }

  std::string dir_;
  std::string screen_;
  platform::Stream result_;
  std::size_t seen_ = 0;
};

}  // namespace grammartest
