// The commands that leave the program for a shell command or the command processor (.sys), set
// the colour codes (.color) and the comment level (.level), and open the help viewer on the
// program's help file (.help) or on a dictionary's grammar help (.grammar). In guide mode each
// only shows its two guide lines.
#pragma once

namespace commands {

void sys_command(const char* argument);
void color_command(const char* argument);
void level_command(const char* argument);
void help_command(const char* argument);
void grammar_command(const char* argument);

// The command processor that `.sys` without an argument starts: COMSPEC of the configuration file,
// else COMSPEC of the environment, else SHELL, else /bin/sh. A dictionary's settings are never
// asked: a dictionary that someone sends must not choose the program that runs.
const char* command_processor();

}  // namespace commands
