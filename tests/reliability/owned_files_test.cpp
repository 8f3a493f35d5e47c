// What the user owns stays as the user left it, run through the real program: a run started with
// standard descriptors closed, an index that does not belong to its text, commands read from a
// document, and writes that fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/index/dictionary_fixture.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/files.h"

namespace {

using reltest::ProgramRun;
using reltest::ReliabilityTest;

class OwnedFiles : public ReliabilityTest {
 protected:
  // How often `needle` occurs in `haystack`.
  static int occurrences(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
  }
};

constexpr char kUserText[] = "apple n りんご\nwalk v 歩く\ndog n 犬\n";

// ---- standard descriptors closed at start ----

TEST_F(OwnedFiles, ClosedStandardDescriptorsAreNeverTakenForTheDictionaryOrTheDocument) {
  struct Case {
    const char* what;
    std::vector<int> closed;
    bool result_file;
    bool document_from_stdin;
  };
  const Case cases[] = {
      {"stdout closed", {1}, false, false},
      {"stdin and stdout closed", {0, 1}, false, false},
      {"all three closed", {0, 1, 2}, false, false},
      {"stdout closed, result file named", {1}, true, false},
      {"stdin closed, '-' as the document", {0}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No .syn beside the dictionary: the text is the first file the program opens after the
    // configuration.
    testsupport::write_file(path("user.dic"), kUserText);
    ::unlink(path("user.syn").c_str());
    ::unlink(path("user.inx").c_str());
    ::unlink(path("out.txt").c_str());
    testsupport::write_file(path("doc.txt"), "apple walk\n");
    std::vector<std::string> args = {"-f1", path("user"), c.document_from_stdin ? "-" : path("doc.txt")};
    if (c.result_file) args.push_back(path("out.txt"));
    closed_descriptors_ = c.closed;
    const ProgramRun r = run_program(args, "apple\n");
    closed_descriptors_.clear();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(testsupport::read_file(path("user.dic")), kUserText);
    if (!c.result_file) continue;
    const std::string result = testsupport::read_file(path("out.txt"));
    if (c.document_from_stdin) {
      // Standard input reads as empty: the configuration file is not the document.
      EXPECT_EQ(result.find("LEXIMOOS"), std::string::npos) << result;
      EXPECT_EQ(result.find("IBMDOS"), std::string::npos) << result;
    } else {
      EXPECT_EQ(occurrences(result, "りんご"), 1) << result;
      EXPECT_EQ(occurrences(result, "歩く"), 1) << result;
    }
  }
}

}  // namespace
