// Replays the checked-in fuzz inputs through the fuzz entry points in the ordinary test build: the
// seed corpus of each fuzz program and every input that once made one fail (regress/), so that a
// fault found by fuzzing stays fixed without clang. A check of an entry that fails is reported
// with the input's file name; a crash or sanitizer report stops the program as in the fuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

struct CheckFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_failure(const char* what, const char* file, int line) {
  throw CheckFailure(std::string(what) + " (" + file + ":" + std::to_string(line) + ")");
}

std::vector<fs::path> inputs_in(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzInputs : public ::testing::TestWithParam<fuzz::NamedEntry> {
 protected:
  void SetUp() override { fuzz::set_failure_handler(throw_failure); }
  void TearDown() override {
    fuzz::reset_state();
    fuzz::set_failure_handler(nullptr);
    platform::set_abort_hook(nullptr);
    platform::terminal_capture(nullptr);
    platform::keyboard_source_reset();
  }

  // Runs every file of `dir`; returns how many there were.
  std::size_t replay(const fs::path& dir) {
    const std::vector<fs::path> files = inputs_in(dir);
    for (const fs::path& file : files) {
      const std::string bytes = read_bytes(file);
      try {
        GetParam().entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      } catch (const CheckFailure& f) {
        ADD_FAILURE() << file.string() << ": " << f.what();
        fuzz::reset_state();
      }
    }
    return files.size();
  }
};

TEST_P(FuzzInputs, CorpusAndRegressionInputsPass) {
  const fs::path root = fs::path(LEXIMO_SOURCE_DIR) / "tests" / "fuzz";
  EXPECT_GT(replay(root / "corpus" / GetParam().name), 0u) << "no seed corpus for " << GetParam().name;
  replay(root / "regress" / GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzInputs, ::testing::ValuesIn(fuzz::kEntries),
                         [](const ::testing::TestParamInfo<fuzz::NamedEntry>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
