// Paragraph translation and result layout: walks the unit buffer word by word, has each word
// translated, lays source word, translation and second translation out in three column-aligned
// output lines and writes them, in the layout of the F switch, through put_message in colour
// class 3 (screen and result file), followed by the dictionary comments that are due.
#pragma once

namespace driver {

// Translates the unit buffer (driver::unit_buffer()) and writes its result. An empty unit writes
// nothing.
void translate_source_unit();

// Writes the three output lines, if any column is filled, in the layout of the F switch, the
// comments due (formats 0, 3, 5, 6, 7), and "\n"; the lines are then empty.
void flush_lines();

}  // namespace driver
