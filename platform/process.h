// Process services: the program's own path, the run-time abort, and the hooks that put the
// terminal back on every way out.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Called first thing at start:
// otherwise the next file the program opens (a dictionary, say) would get the lowest free number
// and be taken for standard input or output, and the screen written into it.
void open_missing_standard_streams();

// The program base path: the executable's own path (from /proc/self/exe, else argv0) without
// its extension, so files shipped next to the executable are found from any working directory.
std::string program_base_path(const char* argv0);

// Where the program's data lies, as a base path like program_base_path: the program base path
// itself when its configuration file (base path + ".cfg", any case) is there, as in a build
// directory; otherwise, for a program installed as PREFIX/bin/leximo, PREFIX/share/leximo/leximo
// when that configuration file exists; otherwise the program base path. `installed` tells
// whether the installed layout was found.
std::string program_data_base_path(const char* argv0, bool& installed);

// The user's own data directory of the program: $XDG_DATA_HOME/leximo when XDG_DATA_HOME is an
// absolute path, else $HOME/.local/share/leximo; empty when neither can be told.
std::string user_data_directory();

// Registers a function run once on every way out: normal exit, abort, SIGTERM, SIGHUP, SIGINT.
// Hooks run in reverse order of registration and must be async-signal tolerant (write(2) only).
void add_exit_hook(void (*hook)());
// Runs the exit hooks now (at most once each).
void run_exit_hooks();

// Registers the function that writes out the program's output documents before an abort ends the
// process (nullptr for none), so that what was already written to them survives the abort. It runs
// in ordinary program context, not in a signal handler.
void set_abort_flush(void (*flush)());

// The run-time abort: writes out the output documents (set_abort_flush), flushes standard
// output, runs the exit hooks, writes
// "\r\nAbnormal program termination\r\n" to standard error and ends the process with status 3.
[[noreturn]] void abort_program();

// Runs `program` with `args` (the program name first, as argv) and waits until it ends. SIGINT and
// SIGQUIT are ignored by this process meanwhile (they are the child's, typed at its terminal), and
// the child gets the default actions back. When standard input is no terminal (a document), the
// child reads the controlling terminal instead, or /dev/null when there is none. Returns the child's exit status (128 +
// the signal that ended it), or -1 when it could not be started, with the system's text for the error in `error`.
int run_and_wait(const std::string& program, const std::vector<std::string>& args, std::string& error);

// Test hook: while set, abort_program calls `hook` instead of ending the process (nothing else
// is done first: no flush, no exit hooks, no message). It is meant to throw, so that a harness that
// runs many inputs in one process can take the abort as one input's result; if it returns, the
// real abort follows. nullptr restores the real abort.
void set_abort_hook(void (*hook)());

}  // namespace platform
