// Program entry: the command line, start-up, the main loop over source units and shut-down.
#pragma once

namespace driver {

// Runs the program on its command line and returns the exit status (0 normal end, 1 usage shown,
// 2 a dictionary or document file cannot be opened; the run-time abort ends the process with 3).
int run_program(int argc, char** argv);

// Prints the usage screen plainly to standard output.
void print_usage();

// Installs what the layers below the program reach up to: the command runner of the editor and
// maintenance (the dispatcher and its file defaults) and the trace key check (the keyboard's).
void install_hooks();

}  // namespace driver
