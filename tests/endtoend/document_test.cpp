// A real multi-paragraph text through the real program: every word of the document must come out
// in the source lines, in order, whatever the unit separation.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// From Abraham Lincoln's Second Inaugural Address (1865), in the public domain.
constexpr const char* kDocument =
    "At this second appearing to take the oath of the Presidential office there is less occasion\n"
    "for an extended address than there was at the first. Then a statement somewhat in detail of a\n"
    "course to be pursued seemed fitting and proper.  Now, at the expiration of four years, during\n"
    "which public declarations have been constantly called forth on every point and phase of the\n"
    "great contest which still absorbs the attention and engrosses the energies of the nation,\n"
    "little that is new could be presented.\n"
    "\n"
    "The progress of our arms, upon which all else chiefly depends, is as well known to the public\n"
    "as to myself, and it is, I trust, reasonably satisfactory and encouraging to all. With high\n"
    "hope for the future, no prediction in regard to it is ventured.\n"
    "\n"
    "On the occasion corresponding to this four years ago all thoughts were anxiously directed to\n"
    "an impending civil war. All dreaded it, all sought to avert it. While the inaugural address\n"
    "was being delivered from this place, devoted alto-\n"
    "gether to saving the Union without war, urgent agents were in the city seeking to destroy it.\n";

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter)
      cur += c;
    else if (!cur.empty()) {
      out.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Document : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_doc_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "eng.syn") << "VER=500\nMULTI=2\n";
    std::ofstream(dir_ / "eng.dic") << "the\tr\tthe-ja\t_\n";
    std::ofstream(dir_ / "doc.txt") << kDocument;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program quietly in source-only format and returns the result file.
  std::string translate(const std::string& separate) {
    fs::path out = dir_ / ("out" + separate + ".txt");
    std::string cmd = std::string("cd '") + dir_.string() + "' && '" + LEXIMO_BINARY + "' ./eng doc.txt '" +
                      out.string() + "' -qf2s" + separate + " </dev/null >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    return read_file(out);
  }

  fs::path dir_;
};

TEST_F(Document, EveryWordComesOutInOrderUnderEachSeparation) {
  std::vector<std::string> want = words_of(kDocument);
  // The line-end hyphen joins "alto-" and "gether" into one word.
  for (std::size_t i = 0; i + 1 < want.size(); ++i)
    if (want[i] == "alto" && want[i + 1] == "gether") {
      want[i] = "altogether";
      want.erase(want.begin() + static_cast<long>(i) + 1);
    }
  for (const std::string sep : {"0", "1", "2"}) {
    SCOPED_TRACE("separate " + sep);
    std::string result = translate(sep);
    // The translated part follows the start-up lines and the report of the command-line options
    // (which ends with an empty line), and ends before the farewell line.
    std::size_t start = result.find("-qf2s" + sep + "\n");
    ASSERT_NE(start, std::string::npos);
    start = result.find("\n\n", start);
    ASSERT_NE(start, std::string::npos);
    std::size_t end = result.rfind("\n\x82\x6B");  // "Ｌ" opens the farewell line
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> got = words_of(result.substr(start, end - start));
    EXPECT_EQ(got, want);
  }
}

TEST_F(Document, SeparationDecidesTheUnits) {
  // Source-only layout: every flush ends with an empty line, and every unit ends with a flush, so
  // finer units give more groups.
  auto units = [](const std::string& r) {
    std::size_t n = 0;
    for (std::size_t p = r.find("\n\n"); p != std::string::npos; p = r.find("\n\n", p + 2)) ++n;
    return n;
  };
  std::size_t paragraphs = units(translate("0"));
  std::size_t lines = units(translate("1"));
  std::size_t sentences = units(translate("2"));
  EXPECT_LT(paragraphs, sentences);
  EXPECT_LT(paragraphs, lines);
}

}  // namespace
