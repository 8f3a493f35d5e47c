// The study list: a result file whose name ends in ".tsv" receives, instead of the interlinear
// text, one line per distinct word of the run as a reader would study it: the word as written, the
// entry its translation came from, its part of speech, its translation and second translation, how
// often it occurred and the first sentence it occurred in. Undefined words come with an empty
// translation, and each idiom found has a line of its own. Lines stand in the order of first
// occurrence. A word counts as the same when it is written the same (ASCII case aside) and reads
// the same; with part-of-speech marks on (P switch), when it also has the same part of speech.
//
// The file is UTF-8, tab-separated, with a header line "#columns:..." (which a flash-card import
// takes for the names of its fields) and the quoting of spreadsheets: a field that holds a quote
// is put in quotes, its quotes doubled; a field that would begin with "=", "+", "-" or "@" begins
// with an apostrophe, so that no spreadsheet takes it for a formula. Blanks, tabs and line breaks
// within a field become one blank, so every line is one record.
//
// The list is written when the result file closes, as a whole: a run appended to an existing list
// adds its lines after the old ones (the header only once), and the file is replaced safely
// (platform::replace_file), so a failure leaves the old list and counts as lost output.
#pragma once

namespace output::study {

// Whether a result file of this name gets the study list (".tsv", any case).
bool is_study_name(const char* name);

// Starts the study list of the run for the result file `name`; it attaches to the unit model as
// a result writer (output/unit_model.h).
void begin_result(const char* name);
// Writes the list to its file, detaches and reports a failure as lost result output. Does nothing
// when no study list is active.
void end_result();
// Whether a study list is being kept.
bool active();

}  // namespace output::study
