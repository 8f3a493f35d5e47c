// The control-command dispatcher: finds the command word of a line that begins with ".", its
// argument, and runs the first command of the table whose name matches. Also the default
// directory and file pattern that the file selector offers for the command being typed.
#pragma once

namespace commands {

// A command handler receives the argument: a pointer into the dispatched line, after the command
// word and the blanks and tabs that follow it.
using CommandHandler = void (*)(const char* argument);

// Runs one control command line (the whole unit text, beginning with "."); a line that does not
// begin with "." is left alone. Sets the default directory to "" and the pattern to "*.*" first.
void dispatch_command(const char* line);

// The name of the first command of the table that the word at `word` (the text after the ".")
// matches by wordcmp, or nullptr when none does.
const char* match_command(const char* word);

// Directory and wildcard pattern for the file selector. The texts are not copied: they must stay
// live until the next dispatch or the next setter call.
const char* default_directory();
const char* default_pattern();
void set_default_directory(const char* dir);
void set_default_pattern(const char* pattern);

}  // namespace commands
