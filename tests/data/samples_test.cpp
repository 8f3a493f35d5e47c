// The bundled samples translated end to end by the real program with the bundled dictionaries:
// every word of the fable and the prose sample is found (directly, through a grammar rule or a
// reference), and the idioms, references and endings that the data provides come out in the
// result. The dictionaries are copied to a temporary directory named by a configuration file of
// the test's own, so no index is written into the source or build tree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource(LEXIMO_SOURCE_DIR);

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The strings below are the program's Shift-JIS output; the test source is UTF-8 and compiled to
// Shift-JIS, so they compare byte for byte.
class Samples : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_samples_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    testsupport::copy_bundled_data(dir_);
    testsupport::write_program_config(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program on a sample with the given options and returns the result file; the part of
  // speech of every word is marked (P1), so an undefined word shows as "[?]".
  std::string translate(const std::string& sample, const std::string& options) {
    fs::path result = dir_ / (sample + ".out");
    std::string cmd = "cd '" + dir_.string() + "' && LEXIMOCFG='" + (dir_ / "test.cfg").string() + "' '" +
                      LEXIMO_BINARY + "' user '" + (kSource / "samples" / sample).string() + "' '" + result.string() +
                      "' -q -p1 " + options + " </dev/null >'" + (dir_ / "screen.txt").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << cmd;
    return testsupport::read_file(result);
  }

  fs::path dir_;
};

// Word tokens of a text: runs of ASCII letters (an apostrophe inside a word keeps it whole).
std::size_t word_tokens(const std::string& text) {
  std::size_t n = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool letter =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c == '\'' && in_word && i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1])));
    if (letter && !in_word) ++n;
    in_word = letter;
  }
  return n;
}

TEST_F(Samples, EveryWordOfTheFableAndTheProseIsTranslated) {
  // The share of word tokens that come out translated, with the figure each sample reached when
  // the bundled data was written: it must not fall.
  struct Case {
    const char* sample;
    double floor;
  } cases[] = {{"fable.txt", 100.0}, {"prose.txt", 100.0}, {"technical.txt", 100.0}};
  for (const Case& c : cases) {
    std::string out = translate(c.sample, "");
    ASSERT_FALSE(out.empty()) << c.sample;
    // Quiet: the screen gets the one-line banner and nothing but error messages.
    std::string screen = testsupport::read_file(dir_ / "screen.txt");
    EXPECT_EQ(count_of(screen, "\n"), 1u) << c.sample << ": error lines\n" << screen;
    EXPECT_NE(screen.find("[LEXIMO001]"), std::string::npos) << screen;
    std::size_t tokens = word_tokens(testsupport::read_file(kSource / "samples" / c.sample));
    std::size_t undefined = count_of(out, "[?]");
    ASSERT_GT(tokens, 0u);
    double share = 100.0 * static_cast<double>(tokens - std::min(tokens, undefined)) / static_cast<double>(tokens);
    std::printf("%s: %zu word tokens, %zu undefined, %.1f %% translated\n", c.sample, tokens, undefined, share);
    RecordProperty(c.sample, std::to_string(share));
    EXPECT_GE(share, c.floor) << c.sample << "\n" << out;
  }
}

TEST_F(Samples, IdiomsReferencesAndEndingsOfTheDataComeOut) {
  std::string fable = translate("fable.txt", "");
  struct Want {
    const char* text;
    const char* why;
  };
  constexpr Want fable_wants[] = {
      {"行った++>続けた[v]", "went: reference to go, with the idiom go+on in the past"},
      {"足[n]", "feet: irregular plural"},
      {"あざけった[v]", "ridiculed: -d rule, a continuative noun conjugated"},
      {"笑っている[v]", "laughing: -ing rule"},
      {"++>急がば回れ", "the proverb slow+but+steady+wins+the+race"},
      {"++>ついに", "at+last"},
      {"快適に[d]", "comfortably: -ly of comfortable"},
  };
  for (const Want& w : fable_wants) EXPECT_NE(fable.find(w.text), std::string::npos) << w.why;

  std::string prose = translate("prose.txt", "");
  constexpr Want prose_wants[] = {
      {"++>を所有して", "in+possession+of"},
      {"++>だれかしら", "some+one+or+other"},
      {"ベネット[no]", "a proper noun of the sample"},
      {"取った[v]", "taken: past participle"},
  };
  for (const Want& w : prose_wants) EXPECT_NE(prose.find(w.text), std::string::npos) << w.why;
}

TEST_F(Samples, WithoutNaturalisationTheJoinedEndingsShow) {
  // N0 leaves the rule endings as the grammar rules join them.
  std::string out = translate("fable.txt", "-n0");
  EXPECT_NE(out.find("笑い^ている[v]"), std::string::npos);
  EXPECT_EQ(out.find("笑っている[v]"), std::string::npos);
}

}  // namespace
