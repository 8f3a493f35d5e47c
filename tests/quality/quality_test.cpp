// Translation quality on ordinary English: sentences with the expected translation of the words
// that matter, translated end to end by the real program on the bundled chain (user -> tech ->
// basic) and on the large dictionary's chain. The large chain's cases skip when the large
// dictionary has not been made ("make large-dict"; CI makes it).
//
// Each case names a source word as it stands in the result's source line and a text that its
// translation block must hold; the result is read in layout 0 (source line, translation line),
// where a word's translation starts in the column of the word.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource(LEXIMO_SOURCE_DIR);

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The text translated: one paragraph per family of faults. Source words are unique where a case
// names them, so that the first block of a word is the one meant.
constexpr const char* kText =
    "He reached the town. She preached to them. The letter was unsealed.\n\n"
    "The hare fell fast asleep. At last he rose.\n\n"
    "He looked at it. She gave up the plan. They woke up early. He went on.\n\n"
    "All rights reserved. It was May 3rd. Send it to New York in the U.S. today.\n";

struct Case {
  const char* word;  // the source block, as the result's source line shows it
  const char* want;  // a text its translation holds
  const char* why;
};

// Expected on both chains.
constexpr Case kCommon[] = {
    {"reached", "着いた", "one suffix rule to a known word wins over -d and the re- prefix"},
    {"preached", "説教した", "the same for pre-"},
    {"fell", "落ちた++>ぐっすり眠り込んだ", "idiom whose last element carries the sentence's period, in the past"},
    {"At", "++>ついに", "at+last, an idiom that does not end a sentence"},
    {"looked", "見た++>を見た", "a rule's ending goes on the word and on its idiom"},
    {"gave", "与えた++>あきらめた", "a reference's tense goes on the target's idiom"},
    {"woke", "目を覚ました++>目を覚ました", "the same for a reference whose idiom is the word itself"},
    {"went", "行った++>続けた", "went on: past on both"},
    {"rights", "権利", "the plural noun of the licences"},
    {"unsealed", "開封した", "the verb unseal, not un- + the noun seal"},
    {"May", "5月", "the month: a capitalised headword before the modal may"},
    {"New", "++>ニューヨーク", "New York"},
    {"U.S.", "米国", "an abbreviation with its periods"},
};

// The translation blocks of a layout-0 result: source word -> its translation, first block first.
std::multimap<std::string, std::string> blocks_of(const std::string& result) {
  std::multimap<std::string, std::string> blocks;
  std::vector<std::string> lines;
  std::istringstream in(result);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& src = lines[i];
    const std::string& tr = lines[i + 1];
    // A source line is followed by a translation line of about its length; headers are not.
    if (src.empty() || tr.empty() || src[0] == ' ' || src.find('\t') != std::string::npos) continue;
    std::vector<std::size_t> starts;
    for (std::size_t c = 0; c < src.size(); ++c)
      if (src[c] != ' ' && (c == 0 || src[c - 1] == ' ')) starts.push_back(c);
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t from = starts[k];
      const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : std::string::npos;
      std::string word = src.substr(from, to == std::string::npos ? to : to - from);
      while (!word.empty() && word.back() == ' ') word.pop_back();
      std::string translation = from < tr.size() ? tr.substr(from, to == std::string::npos ? to : to - from) : "";
      blocks.emplace(word, translation);
    }
  }
  return blocks;
}

class Quality : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_quality_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream cfg(dir_ / "test.cfg", std::ios::binary);
    cfg << "LEXIMOOS=ANSI\nDICPATH=" << dir_.string() << "/\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Copies the chain's files; false when one is missing.
  bool copy_chain(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (!fs::exists(kSource / "dict" / name)) return false;
      fs::copy_file(kSource / "dict" / name, dir_ / name, fs::copy_options::overwrite_existing);
    }
    return true;
  }

  // Translates kText with the chain of `user` and returns the result file.
  std::string translate(const char* user) {
    {
      std::ofstream text(dir_ / "text.txt", std::ios::binary);
      text << kText;
    }
    const fs::path result = dir_ / "text.out";
    const std::string cmd = "cd '" + dir_.string() + "' && LEXIMOCFG='" + (dir_ / "test.cfg").string() + "' '" +
                            LEXIMO_BINARY + "' " + user + " text.txt text.out -q -l250 </dev/null >'" +
                            (dir_ / "screen.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n" << slurp(dir_ / "screen.txt");
    return slurp(result);
  }

  void expect_cases(const std::string& result, const char* chain) {
    const auto blocks = blocks_of(result);
    for (const Case& c : kCommon) {
      auto it = blocks.find(c.word);
      if (it == blocks.end()) {
        ADD_FAILURE() << chain << ": no block for " << c.word << "\n" << result;
        continue;
      }
      EXPECT_NE(it->second.find(c.want), std::string::npos)
          << chain << ": " << c.word << " -> " << it->second << " (" << c.why << ")";
    }
  }

  fs::path dir_;
};

TEST_F(Quality, BundledChain) {
  ASSERT_TRUE(copy_chain({"user.dic", "user.syn", "tech.dic", "tech.syn", "basic.dic", "basic.syn"}));
  expect_cases(translate("user"), "bundled chain");
}

TEST_F(Quality, LargeChain) {
  if (!copy_chain({"largeuser.dic", "largeuser.syn", "tech.dic", "tech.syn", "basic.dic", "basic.syn", "large.dic",
                   "large.syn"}))
    GTEST_SKIP() << "no large dictionary in " << kSource / "dict"
                 << " (make large-dict)";
  expect_cases(translate("largeuser"), "large chain");
}

}  // namespace
