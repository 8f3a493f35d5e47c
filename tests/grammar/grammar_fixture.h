// Fixture for the grammar tests: the shared chain fixture with up to three small dictionaries
// (user, technical, basic) written by the test and opened as a chain, which loads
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

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/chain.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "grammar/rules.h"
#include "output/console.h"
#include "output/session.h"
#include "platform/stream.h"
#include "platform/terminal.h"
#include "settings/dictionaries.h"
#include "tests/support/chain_fixture.h"
#include "tests/support/files.h"

namespace grammartest {

namespace fs = std::filesystem;

// One dictionary of the chain: its text and its settings file (both left out when `dic` is empty).
struct DicFiles {
  std::string dic;
  std::string syn;
};

class GrammarTest : public testsupport::ChainTest {
 protected:
  GrammarTest() : ChainTest("lxm_grammar_") {}

  void SetUp() override {
    ChainTest::SetUp();
    base::set_option(&base::OptionSet::quiet, 1);  // nothing drawn; the result file still gets its copy
    open_result();
  }

  // Writes user -> tech -> basic (a dictionary with an empty text is left out) and opens the chain,
  // which loads the rules. The PARENT and GRANDPARENT lines are put before the user's settings.
  void open_chain(const DicFiles& user, const DicFiles& tech = {}, const DicFiles& basic = {}) {
    // Indexes of an earlier chain in this test are rebuilt, whatever the file times say.
    for (const char* inx : {"user.inx", "tech.inx", "basic.inx"}) fs::remove(dir_ + "/" + inx);
    testsupport::write_chain(dir_, {user.dic, user.syn}, {tech.dic, tech.syn}, {basic.dic, basic.syn});
    ASSERT_EQ(settings::opendics("user", 0), 0) << screen_;
  }

  // Messages copied to the result file since the last call.
  std::string messages() {
    std::string all = result_text();
    std::string fresh = all.substr(seen_ < all.size() ? seen_ : all.size());
    seen_ = all.size();
    return fresh;
  }

  static int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }

  std::size_t seen_ = 0;
};

}  // namespace grammartest
