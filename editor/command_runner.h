// The command runner: how the editor and dictionary maintenance run a command line the user typed
// (".from", ".insert ...") without knowing the command table above them. The program installs the
// dispatcher at start; the runner also tells the file selector's defaults for the command that ran
// last (a command being typed runs in guide mode, showing only its guide, and sets them).
#pragma once

namespace editor {

struct CommandRunner {
  // Runs one control command line (the whole text, beginning with ".").
  void (*run)(const char* line) = nullptr;
  // The default directory and wildcard pattern of the command that ran last; the texts stay live
  // until the next run.
  const char* (*default_directory)() = nullptr;
  const char* (*default_pattern)() = nullptr;
};

// Installs `runner`; an empty runner (the state at start) runs nothing, with the defaults "" and
// "*.*".
void install_command_runner(const CommandRunner& runner);

// Runs `line` through the installed runner.
void run_command_line(const char* line);

// The file selector's defaults of the installed runner.
const char* command_default_directory();
const char* command_default_pattern();

}  // namespace editor
