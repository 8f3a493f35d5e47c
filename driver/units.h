// The driver's program-wide documents and unit buffers: the input document, the result file and
// the source save file with their upper-cased names, the current and the previous source unit,
// and the assist level put aside by `.sys` or the help viewer.
#pragma once

#include <cstdint>

#include "engine/text.h"
#include "platform/stream.h"

namespace driver {

// The unit buffer: the current source unit (the reader and the line editor fill at most 4000
// bytes of it).
engine::Text4256& unit_buffer();
// The last source unit that was translated, brought back by `.edit`.
engine::Text4256& previous_unit();

// The input document; nullptr means the source is the keyboard.
platform::Stream* input_document();
// Opens `name` for reading as the input document (closing any open one); false when it cannot be
// opened, the source being the keyboard then.
bool open_input_document(const char* name);
void close_input_document();
// Upper-cased name of the input document as given on the command line or by `.from`.
engine::Text256& input_document_name();

// The result file (also registered with driver::set_result_file for message output).
platform::Stream* result_document();
// Opens `name` for appending as the result file (closing any open one); false when it cannot be
// opened, the run then having no result file.
bool open_result_document(const char* name);
void close_result_document();
engine::Text256& result_document_name();

// The source save file; the line editor writes every unit it returns into it.
platform::Stream* source_save_file();
bool open_source_save_file(const char* name);
void close_source_save_file();
engine::Text256& source_save_file_name();

// The user dictionary named on the command line: `.dic` falls back to it when another one fails.
engine::Text256& command_line_dictionary_name();

// Closes all three documents (each only if open).
void close_documents();

// Where the unit being handled came from: true when it was read from the input document (outside
// input, even when it passed through the line editor), false when it was typed at the keyboard.
bool unit_from_document();
void set_unit_from_document(bool from_document);

// Assist level put aside by `.sys` or the help viewer; 0 means none.
std::int16_t saved_assist_level();
void set_saved_assist_level(std::int16_t level);

}  // namespace driver
