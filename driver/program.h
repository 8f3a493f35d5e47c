// Program entry: the command line, start-up, the main loop and shut-down.
#pragma once

namespace driver {

// Runs the program on its command line and returns the exit status (0 normal end, 1 usage shown,
// 2 a dictionary or document file cannot be opened, 3 abort).
int run_program(int argc, char** argv);

}  // namespace driver
