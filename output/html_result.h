// The HTML result: a result file whose name ends in ".html" or ".htm" receives the translation as
// an HTML5 document in UTF-8 instead of the text layout. It is a writer of the unit model
// (output/unit_model.h) that writes the markup of output/markup.h to the file as it is made: ruby
// words, idiom spans, collapsible comments and system blocks, all text escaped.
//
// Appending: a new file gets the document head (doctype, charset, viewport, the embedded style)
// and the opening <body>; every opening of the file then adds one self-contained <article> and
// closes it when the file closes. The closing </body> and </html> tags are optional in HTML5 and
// never written, so a file that further runs append to stays one valid document.
#pragma once

#include <string_view>

#include "output/session.h"

namespace output::html {

// Whether a result file of this name gets the HTML result (".html" or ".htm", any case).
bool is_html_name(const char* name);
// Whether the name ends in `suffix` (lower case, with its "."), ASCII case ignored, and has more
// before it.
bool has_suffix(const char* name, std::string_view suffix);

// Starts the HTML result on the result file just opened (output::result_file()): the document
// head when the file is empty, then the run's <article>. The HTML result then attaches to the unit
// model as a result writer (output/unit_model.h), so later units and messages go to it.
void begin_result();
// Closes what is open (system block, paragraph, article) before the result file closes and
// detaches from the unit model. Does nothing when no HTML result is active.
void end_result();
// Whether an HTML result is being written.
bool active();

// Text written to the result file outside put_message (a command line typed in the editor's
// command interrupt mode), escaped into a system block; reports nothing itself. ResultWrite::none
// when no HTML result is active. It is the result writer (output/session.h) while one is.
ResultWrite write_text(std::string_view text);

}  // namespace output::html
