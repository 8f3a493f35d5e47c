// Technical senses and names in real software text, translated end to end by the real program on
// the bundled chain (user -> tech -> basic), on the large chain (largeuser -> largebase -> large)
// and on a chain without the technical dictionary (its user dictionary's PARENT is basic), which
// reads the same words with their everyday senses. The sentences are from the GNU General Public
// License, a package's release notes and a program's manual. The large chain's cases skip when the
// large dictionary has not been made ("make large-dict"; CI makes it).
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

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource(LEXIMO_SOURCE_DIR);

constexpr const char* kText =
    "To protect your rights, we need to prevent others from denying you these rights. You may convey "
    "covered works to others. You can apply it to your programs, too. You may run modified versions "
    "of the program.\n\n"
    "Installing the package with apt behaves as specified. Set the variable to the value. If the shell "
    "erroneously fails, revert the change and use the fallback instead.\n\n"
    "See the file for details. Bash reads the command line. The GNU General Public License applies.\n\n"
    "It was written by Dr. Brown, e.g. at 5 p.m. on the fifth, and Prof. Green thanked Lee for it.\n";

struct Case {
  const char* word;      // the source block, as the result's source line shows it
  const char* want;      // a text its translation holds
  const char* unwanted;  // a text it must not hold (nullptr: none)
  const char* why;
};

// Expected on the bundled and the large chain.
constexpr Case kTechnical[] = {
    {"package", "パッケージ", "小包", "the technical sense first"},
    {"shell", "シェル", "貝殻", ""},
    {"License", "ライセンス", "免許", "a capitalised noun mid-sentence keeps its translation"},
    {"General", "一般的な", nullptr, "a capitalised adjective that is also a noun is no name"},
    {"works", "著作物", "仕事", "the licences' works"},
    {"apply", "適用する", "申し込む", ""},
    {"run", "実行する", "走る", ""},
    {"modified", "変更", nullptr, "a word the dictionaries lacked"},
    {"specified", "指定", nullptr, ""},
    {"Set", "設定する", "置く", "a sentence's first word keeps its translation"},
    {"erroneously", "誤って", nullptr, ""},
    {"revert", "元に戻す", nullptr, ""},
    {"fallback", "代替手段", nullptr, ""},
    {"See", "参照", "見える", ""},
    {"apt", "apt", "適切な", "the package tool, not the adjective"},
    {"Bash", "bash", "叩く", "the shell, not the verb"},
    {"Dr", "博士", nullptr, "a title"},
    {"Brown", "Brown", "茶色", "a name after a title"},
    {"Prof", "教授", nullptr, ""},
    {"Green", "Green", "緑", "a name after a title"},
    {"Lee", "Lee", "風下", "a name inside a sentence: WordNet's name on the large chain, unknown on the bundled one"},
    {"e.g", "例えば", nullptr, "an abbreviation with its periods"},
    {"p.m", "午後", nullptr, ""},
};

// Expected on a chain without the technical dictionary: the everyday senses.
constexpr Case kEveryday[] = {
    {"package", "小包", nullptr, "the basic dictionary keeps the everyday sense first"},
    {"shell", "貝殻", nullptr, ""},
    {"run", "走る", nullptr, ""},
    {"apply", "申し込む", nullptr, ""},
    {"modified", "変更", nullptr, "a word of the basic dictionary"},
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
    if (src.empty() || tr.empty() || src[0] == ' ' || src.find('\t') != std::string::npos) continue;
    std::vector<std::size_t> starts;
    for (std::size_t c = 0; c < src.size(); ++c)
      if (src[c] != ' ' && (c == 0 || src[c - 1] == ' ')) starts.push_back(c);
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t from = starts[k];
      const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : std::string::npos;
      std::string word = src.substr(from, to == std::string::npos ? to : to - from);
      while (!word.empty() && (word.back() == ' ' || word.back() == ',' || word.back() == '.')) word.pop_back();
      blocks.emplace(word, from < tr.size() ? tr.substr(from, to == std::string::npos ? to : to - from) : "");
    }
  }
  return blocks;
}

class Senses : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_senses_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    testsupport::write_program_config(dir_);
    std::ofstream(dir_ / "text.txt", std::ios::binary) << kText;
  }
  void TearDown() override { fs::remove_all(dir_); }

  bool copy_chain(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (!fs::exists(kSource / "dict" / name)) return false;
      fs::copy_file(kSource / "dict" / name, dir_ / name, fs::copy_options::overwrite_existing);
    }
    return true;
  }

  // The result of kText with the chain of the user dictionary `user` (a path in the test's
  // directory, so that its parents are found there too).
  std::string translate(const std::string& user) {
    const std::string cmd = "cd '" + dir_.string() + "' && LEXIMOCFG='" + (dir_ / "test.cfg").string() + "' '" +
                            LEXIMO_BINARY + "' '" + (dir_ / user).string() +
                            "' text.txt text.out -q -l250 </dev/null >screen.txt 2>&1";
    fs::remove(dir_ / "text.out");
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testsupport::read_file(dir_ / "screen.txt");
    return testsupport::read_file(dir_ / "text.out");
  }

  template <std::size_t N>
  void expect_cases(const std::string& result, const char* chain, const Case (&cases)[N]) {
    const auto blocks = blocks_of(result);
    for (const Case& c : cases) {
      const auto it = blocks.find(c.word);
      if (it == blocks.end()) {
        ADD_FAILURE() << chain << ": no block for " << c.word << "\n" << result;
        continue;
      }
      EXPECT_NE(it->second.find(c.want), std::string::npos)
          << chain << ": " << c.word << " -> " << it->second << " (" << c.why << ")";
      if (c.unwanted != nullptr)
        EXPECT_EQ(it->second.find(c.unwanted), std::string::npos)
            << chain << ": " << c.word << " -> " << it->second << " (" << c.why << ")";
    }
  }

  fs::path dir_;
};

TEST_F(Senses, BundledChainReadsSoftwareTextWithTheTechnicalSenses) {
  ASSERT_TRUE(copy_chain({"user.dic", "user.syn", "tech.dic", "tech.syn", "basic.dic", "basic.syn", "basic.grm"}));
  expect_cases(translate("user"), "bundled chain", kTechnical);
}

TEST_F(Senses, LargeChainReadsSoftwareTextWithTheTechnicalSenses) {
  if (!copy_chain({"largeuser.dic", "largeuser.syn", "largebase.dic", "largebase.syn", "large.dic", "large.syn"}))
    GTEST_SKIP() << "no large dictionary in " << kSource / "dict"
                 << " (make large-dict)";
  copy_chain({"largebase.grm"});
  expect_cases(translate("largeuser"), "large chain", kTechnical);
}

TEST_F(Senses, AChainWithoutTheTechnicalDictionaryKeepsTheEverydaySenses) {
  ASSERT_TRUE(copy_chain({"user.dic", "basic.dic", "basic.syn", "basic.grm"}));
  std::ofstream(dir_ / "user.syn", std::ios::binary) << "VER=500\nMULTI=2\nPARENT=basic\n";
  expect_cases(translate("user"), "user -> basic", kEveryday);
}

}  // namespace
