// The EPUB book: a result file whose name ends in ".epub" receives the translation as an EPUB 3
// book for e-readers. Each opening of the file (each run) adds one XHTML chapter made of the markup
// of output/markup.h, the same ruby words, idiom spans, collapsible comments and system blocks as
// the HTML result; the package document, the navigation document (one entry per chapter) and the
// style sheet are in the book as well. A chapter is titled by the heading its text begins with (a
// first unit of one short line), else by the input document's name, else (text from the keyboard
// or standard input) by the beginning of its first line; a new book takes the title of its first
// chapter.
//
// The chapter is kept in memory and the book written when the result file closes: the book's
// bytes are made anew by libzip (output/zip_container.h; "mimetype" first and stored, as EPUB
// wants) from the old book and the new chapter, and the file replaced safely
// (platform::replace_file), so a failure leaves the old book as it was and counts as lost output.
// A run that writes nothing into its chapter leaves the book alone.
#pragma once

namespace output::epub {

// Whether a result file of this name gets the book (".epub", any case).
bool is_book_name(const char* name);

// Starts the run's chapter for the book `name`: the book must be absent, empty or one that this
// program wrote, and the program built with libzip; otherwise a class-2 message says why, the
// result counts as lost output and the answer is false (the run then has no result file). The book then attaches to the
// unit model as a result writer (output/unit_model.h).
bool begin_result(const char* name);
// Closes the chapter, writes the book and detaches; a failure is reported as lost result output.
// Does nothing when no book is active.
void end_result();
// Whether a book is being written.
bool active();

}  // namespace output::epub
