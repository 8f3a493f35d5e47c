// The file commands: `.dic` switches to another user dictionary and so to its whole chain,
// `.from` changes the input document, `.to` the result file and `.text` the source save file.
#pragma once

namespace commands {

void dic_command(const char* argument);
void from_command(const char* argument);
void to_command(const char* argument);
void text_command(const char* argument);

}  // namespace commands
