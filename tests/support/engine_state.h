// Set-up shared by the tests that open dictionaries: a fresh temporary directory named after the
// running test, and the program-wide state of the store and the engine put back to its start.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/chain.h"
#include "documents/run_state.h"
#include "driver/program.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "grammar/rules.h"
#include "output/console.h"
#include "output/session.h"

namespace testsupport {

// An empty directory under the system's temporary directory, named by `prefix`, the running
// test and the process.
inline std::string make_test_dir(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string leaf = prefix + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(::getpid());
  for (char& c : leaf)
    if (c == '/') c = '_';
  std::string dir = (std::filesystem::temp_directory_path() / leaf).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Puts the run state back as the program's own reset does (documents::reset_run_state: the chain
// closed, its rules released, the switches, the configuration, the character sets, the comment
// slots, the idiom text position, guide mode and the analysis state at their start), installs the
// program's hooks (driver::install_hooks), makes `dictionary_directory` the dictionary directory,
// and gives the console a screen large enough that no message wraps.
inline void reset_engine_state(const std::string& dictionary_directory) {
  documents::reset_run_state(false);
  driver::install_hooks();
  dictionary::set_dictionary_directory(dictionary_directory);
  output::set_display_columns(250);
  output::set_display_lines(200);
}

}  // namespace testsupport
