// The text writer: the writer of the screen. It lays each unit out in three column-aligned lines
// (source word, translation, second translation) with the part-of-speech marks of the P switch,
// splits what does not fit a line, and writes each line group in the layout of the F switch in
// colour class 3, then the comments due after it (formats 0, 3, 5, 6, 7) in class 0, then "\n".
// It writes through put_message, so the lines reach the screen and a plain result file; while a
// result writer keeps the result file (unit::result_file_taken) they reach the screen only.
#pragma once

#include "output/unit_model.h"

namespace output {

// The text writer, which the unit model calls first with every part of a unit.
unit::Writer& text_writer();

}  // namespace output
