// The input document reader: cuts the open input document into source units (paragraphs, lines or
// sentences by the `separate` switch), joins line-end hyphens, keeps control-command lines whole,
// and yields ".end" once the document is exhausted.
#pragma once

#include "base/text.h"
#include "platform/stream.h"

namespace documents {

// Fills the unit buffer (documents/units.h) from the input document. With no input document the unit
// is empty; at the end of the document the unit is ".end" and the document is closed.
void read_source_unit();

// The reader's core on an explicit stream and buffer: reads one unit of at most 4000 bytes of text
// (plus at most two blanks and one double-byte character over) into `unit`, which needs room for
// 4256 bytes. Returns false, with `unit` empty, when the stream was already at its end.
bool read_unit(platform::Stream& document, base::TextBuf& unit, int separate);

}  // namespace documents
