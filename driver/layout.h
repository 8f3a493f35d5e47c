// The layout of a translated unit: walks the unit buffer word by word, has each word translated
// (an undefined word handled by the M switch), and builds the unit model (output/unit_model.h)
// from its separators and words as it goes; the model's writers turn it into the interlinear text
// on the screen and the result file. It also reads and edits the dictionary comments that are due
// when a line group closes.
#pragma once

namespace driver {

// Translates the unit buffer (documents::unit_buffer()) and hands the unit to the writers. An empty
// unit writes nothing.
void translate_source_unit();

}  // namespace driver
