// The HTML result: a result file whose name ends in ".html" or ".htm" receives the translation as
// an HTML5 document in UTF-8 instead of the text layout. It is a writer of the unit model
// (output/unit_model.h): each unit is a paragraph of <ruby> words (translation above, part of
// speech and second translation on hover), idiom spans are set over the words they cover, the
// comments of a unit (with the help pages they open) follow it in a <details> block, and every
// other message copied to the result file becomes a small system block. All text is escaped, so a
// source text can never add markup.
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
