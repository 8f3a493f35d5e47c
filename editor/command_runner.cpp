#include "editor/command_runner.h"

namespace editor {

namespace {

CommandRunner g_runner;

}  // namespace

void install_command_runner(const CommandRunner& runner) { g_runner = runner; }

void run_command_line(const char* line) {
  if (g_runner.run != nullptr) g_runner.run(line);
}

const char* command_default_directory() {
  return g_runner.default_directory != nullptr ? g_runner.default_directory() : "";
}

const char* command_default_pattern() {
  return g_runner.default_pattern != nullptr ? g_runner.default_pattern() : "*.*";
}

}  // namespace editor
