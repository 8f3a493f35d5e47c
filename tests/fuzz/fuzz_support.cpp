#include "tests/fuzz/fuzz_support.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "commands/dispatch.h"
#include "console/keyboard.h"
#include "dictionary/chain.h"
#include "dictionary/setting_lookup.h"
#include "documents/units.h"
#include "driver/program.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "grammar/rules.h"
#include "output/console.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "platform/terminal.h"
#include "settings/config.h"
#include "settings/dictionaries.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = "\n%%\n";

FailureHandler g_failure_handler = nullptr;
// The terminal capture is given this string's address, so it has to outlive every run.
std::string g_screen;  // captured screen output of the input being run

// Throwing unwinds the program's frames back to run_guarded, so the process survives to take the
// next input.
[[noreturn]] void abort_hook() { throw Aborted{}; }

// Files the program writes may grow no larger than this (an INXSIZE of half a billion slots would
// otherwise write a 4 GB index); a write beyond it fails as on a full disk.
constexpr rlim_t kFileSizeLimit = 16 << 20;

struct WorkDir {
  std::string path;
  WorkDir() {
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::error_code ec;
    // Directories of runs that ended without cleaning up (a timeout or a crash ends at once).
    for (const auto& e : fs::directory_iterator(base, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("lxm_fuzz_", 0) != 0) continue;
      // The prefix is 9 characters long, so the number starts at offset 9. A name without digits
      // gives 0, which the test for a positive pid drops, since kill would take 0 as the whole
      // process group.
      const long pid = std::strtol(name.c_str() + 9, nullptr, 10);
      // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means it
      // is gone; a refusal such as EPERM means it is alive, and its directory stays.
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
    }
    path = (base / ("lxm_fuzz_" + std::to_string(::getpid()))).string();
    // A dead process may have had this same pid. The loop above keeps its directory because the
    // pid is now alive, so it is emptied here.
    fs::remove_all(path, ec);
    fs::create_directories(path, ec);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kFileSizeLimit)) {
      // Only the soft limit is lowered, and a stricter one already in force is kept. With SIGXFSZ
      // ignored, an oversized write returns an error instead of killing the process.
      limit.rlim_cur = kFileSizeLimit;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
  }
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

void set_failure_handler(FailureHandler handler) { g_failure_handler = handler; }

void check_failed(const char* what, const char* file, int line) {
  if (g_failure_handler) g_failure_handler(what, file, line);
  std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
  std::abort();
}

// The parts are views into `data`, which must outlive them. With a count of 3, "Fx\n%%\ny" gives
// flags 'F' and the parts "x", "y" and "". Separators beyond the last cut stay in the final part.
Input split_input(const std::uint8_t* data, std::size_t size, std::size_t count) {
  Input in;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (!rest.empty()) {
    in.flags = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const std::size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) {
      in.parts.push_back(rest);
      rest = {};
      continue;
    }
    in.parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
  in.parts.push_back(rest);
  return in;
}

const std::string& work_dir() {
  // Built on the first call and removed at normal exit; std::abort skips the destructor, so a
  // later run's sweep clears what is left.
  static WorkDir dir;
  return dir.path;
}

std::string work_path(std::string_view leaf) { return work_dir() + "/" + std::string(leaf); }

void write_file(std::string_view leaf, std::string_view bytes) {
  std::ofstream out(work_path(leaf), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void remove_file(std::string_view leaf) {
  std::error_code ec;
  fs::remove(work_path(leaf), ec);
}

void reset_state() {
  platform::set_abort_hook(abort_hook);
  platform::set_write_fault_after(-1);
  // No keyboard, as a run without a terminal: a prompt or the editor (M 1) ends at once.
  platform::keyboard_source_set("", true);
  g_screen.clear();
  platform::terminal_capture(&g_screen);
  settings::closedics();
  documents::close_documents();
  output::set_result_file(nullptr);
  output::set_guide_mode(false);
  documents::set_saved_assist_level(0);
  documents::set_unit("");
  documents::set_previous_unit("");
  output::reset_colour_codes();
  dictionary::close_config_file();
  base::reset_options();
  base::set_option(&base::OptionSet::quiet, 1);
  dictionary::set_dictionary_directory(work_dir());
  settings::set_help_file_name("");
  dictionary::set_level_string("");
  for (int dic = 0; dic < dictionary::kDictionaryCount; ++dic) {
    // Closed dictionaries keep their format fields; before any opening the version counts as 0.
    dictionary::set_format_for_tests(dic, 0, 1);
    dictionary::set_translation_columns(dic, 1, 0);
  }
  dictionary::set_current_dictionary(dictionary::kBasicDictionary);
  base::set_char_sets("", "", "", "");
  engine::reset_comments();
  engine::set_text_position(nullptr);
  engine::set_analysis_depth(0);
  engine::set_rule_cursor(0);
  output::reset_console_state();
  console::reset_keyboard_state();
  output::set_display_lines(24);
  output::set_display_columns(80);
  output::set_windows(24);
  commands::set_default_directory("");
  commands::set_default_pattern("*.*");
  driver::install_hooks();
  ::unsetenv("FASTDRIVE");
  ::unsetenv("LEXIMOCFG");
}

bool whole_characters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!base::is_lead(static_cast<unsigned char>(text[i]))) continue;
    if (i + 1 >= text.size() || !base::is_trail(static_cast<unsigned char>(text[i + 1]))) return false;
    ++i;
  }
  return true;
}

bool ends_whole(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!base::is_lead(static_cast<unsigned char>(text[i]))) continue;
    if (i + 1 >= text.size()) return false;
    ++i;
  }
  return true;
}

bool no_inner_nul(const base::TextBuf& text) { return std::char_traits<char>::length(text.c_str()) == text.size(); }

}  // namespace fuzz
