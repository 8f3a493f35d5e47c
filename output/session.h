// Program-wide run state held by the driver that output routines consult: whether the line
// editor's guide mode is on, the result file that messages may be copied to with its write
// failures, and whether output was lost during the run.
#pragma once

#include <string_view>

namespace platform {
class Stream;
}

namespace output {

// Guide mode is on while the line editor runs; messages then go to the guide window.
bool guide_mode();
void set_guide_mode(bool on);

// Set when a message was put in the guide rows outside guide mode for the user to read (the
// status line of .option alone): the next edit then leaves them standing until a key comes.
// take_guide_rows_held answers once and clears it.
void hold_guide_rows();
bool take_guide_rows_held();

// Whether the source text comes from the keyboard, that is no input document is open. Kept by
// the owner of the documents (documents/units) as it opens and closes the input document, for the
// modules below it that must know (the E switch).
bool source_is_keyboard();
void set_source_is_keyboard(bool keyboard);
// The name of the input document as it was given (empty for the keyboard and for standard input),
// kept by the owner of the documents as well: a book takes its chapters' titles from it.
std::string_view source_name();
void set_source_name(std::string_view name);

// The open result file, or nullptr when there is none. The stream stays owned by the caller of
// set_result_file and must remain live until it is replaced or cleared.
// Setting a file (or none) starts it with no failure.
platform::Stream* result_file();
void set_result_file(platform::Stream* file);

// How a write to the result file went.
enum class ResultWrite {
  none,           // there is no open result file
  written,        // written (a file that is not a regular file is also flushed)
  failed,         // not written, and the write before it was: the failure is to be reported
  still_failing,  // not written, like the write before it: already reported
};
// Writes text to the result file, converted to UTF-8 when output files are UTF-8, or through the
// result writer when one is set. After a failure every write is flushed at once, so a run
// of failures ends only when the data reaches the file again. Every failure marks output as lost.
ResultWrite write_result(std::string_view text);
// The same for text already in the file's own code: written as it is, never converted (the HTML
// result, which is UTF-8 whatever FILECODE says).
ResultWrite write_result_bytes(std::string_view text);
// A writer that takes the place of the plain one in write_result while it is set: the HTML result
// installs one that escapes the text into its own markup. nullptr restores the plain writer.
using ResultWriter = ResultWrite (*)(std::string_view text);
void set_result_writer(ResultWriter writer);
// Whether the last write to the result file failed.
bool result_failing();

// Whether messages are copied to the result file (by their class's colour code) at all. The
// driver turns it off around its start-up and closing messages when the result is standard
// output, so that a pipe carries the translation only.
bool messages_to_result();
void set_messages_to_result(bool on);

// Output files in UTF-8 (FILECODE=UTF8) instead of Shift-JIS.
bool utf8_output();
void set_utf8_output(bool on);

// Set once any output to the result file or the source save file is lost (a failed write, flush
// or close); the run then ends with status 4. Cleared only by clear_output_lost (tests).
bool output_lost();
void set_output_lost();
void clear_output_lost();

}  // namespace output
