// The driver's program-wide documents and unit buffers: the input document, the result file and
// the source save file with their upper-cased names, the current and the previous source unit,
// and the assist level put aside by `.sys` or the help viewer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "platform/stream.h"
#include "platform/textcode.h"

namespace documents {

// The most text a source unit holds: the reader finishes a unit once this many bytes are in it
// (the character being handled may add at most two blanks or one double-byte character beyond),
// and the line editor fills no more.
constexpr std::size_t kUnitTextLimit = 4000;

// The unit buffer: the current source unit, the one the layout translates (the reader and the line
// editor give at most kUnitTextLimit bytes).
const base::Text4256& unit_buffer();
void set_unit(std::string_view text);
// The last source unit that was translated, brought back by `.edit` (and the text the line editor
// puts aside while it is in command interrupt mode).
const base::Text4256& previous_unit();
void set_previous_unit(std::string_view text);

// The input document; nullptr means the source is the keyboard.
platform::Stream* input_document();
// Opens `name` for reading as the input document (closing any open one); "-" is standard input.
// False when it cannot be opened, the source being the keyboard then. The document is read in the document code
// (below): a UTF-8 document arrives converted to Shift-JIS.
bool open_input_document(const char* name);
void close_input_document();
// True when the open input document, a regular file, is now shorter than when it was opened
// (another program cut or rewrote it while it was read).
bool input_document_shrank();
// Upper-cased name of the input document as given on the command line or by `.from`.
const base::Text256& input_document_name();
void set_input_document_name(std::string_view name);

// The result file (also registered with output::set_result_file for message output); nullptr
// also for a book or a study list, which are kept in memory and written when the file closes.
platform::Stream* result_document();
// Whether a result file is open, of any form, and its name as it was opened ("" when none).
bool result_open();
const std::string& result_path();
// Opens `name` for appending as the result file (closing any open one); false when it cannot be
// opened, the run then having no result file. The name "-" is standard output. Files are always
// appended to, with plain appends, so pipes, FIFOs and terminals serve as result files. The name
// chooses the form: "*.html" the HTML result, "*.epub" a book (a chapter added to it), "*.tsv" a
// study list (its lines added to it), any other name the text layout.
bool open_result_document(const char* name);
// Closes the result file; text that cannot be written at the close is reported as lost output.
void close_result_document();
// The result file's name as the start-up lines show it.
const base::Text256& result_document_name();
void set_result_document_name(std::string_view name);

// The source save file; the line editor writes every unit it returns into it.
platform::Stream* source_save_file();
// Opens `name` for appending as the source save file; "-" is standard output.
bool open_source_save_file(const char* name);
// Closes it; text that cannot be written at the close is reported as lost output.
void close_source_save_file();
// Appends text to the source save file when one is open (in UTF-8 when output files are UTF-8).
// A failed write is reported once per run of failures and marks output as lost.
void write_source_save(std::string_view text);
// The source save file's name as the start-up lines show it.
const base::Text256& source_save_file_name();
void set_source_save_file_name(std::string_view name);

// The user dictionary named on the command line: `.dic` falls back to it when another one fails.
const base::Text256& command_line_dictionary_name();
void set_command_line_dictionary_name(std::string_view name);

// Closes all three documents (each only if open).
void close_documents();
// Writes out what the result file and the source save file hold in their buffers, and writes a
// book or a study list with what it holds (before an abort, so that everything already put
// survives it).
void flush_output_documents();

// The code of the input documents opened from now on (FILECODE): automatic (the default), SJIS
// or UTF8.
platform::DocumentCode document_code();
void set_document_code(platform::DocumentCode code);

// True when the document `name` is read as UTF-8: FILECODE=UTF8, or in automatic mode a regular
// file whose bytes the document code test takes for UTF-8 (the file is read up to the decision).
// False for Shift-JIS, for plain ASCII and for what cannot be read ahead (a pipe, a terminal).
bool document_reads_as_utf8(const char* name);

// Set when reading the input document failed (the run then ends with status 2).
bool input_read_failed();
void set_input_read_failed(bool failed);

// Where the unit being handled came from: true when it was read from the input document (outside
// input, even when it passed through the line editor), false when it was typed at the keyboard.
bool unit_from_document();
void set_unit_from_document(bool from_document);

// The configuration setting that lets every command of an input document run (DOCUMENTCOMMANDS=ALL):
// only one's own configuration file may allow it, not a dictionary's settings nor the environment.
constexpr char kDocumentCommandsKey[] = "DOCUMENTCOMMANDS";
// True when the commands of the unit in hand may change what the user owns (delete or replace
// entries, write files, switch dictionaries): always for a unit typed at the keyboard, for one
// read from the input document only when the configuration file says DOCUMENTCOMMANDS=ALL.
bool unit_commands_unrestricted();

// Assist level put aside by `.sys` or the help viewer; 0 means none.
std::int16_t saved_assist_level();
void set_saved_assist_level(std::int16_t level);

}  // namespace documents
