// Rebuilding the index of a dictionary from its text.
#pragma once

namespace dictionary {

// Builds the index of the current dictionary from its text (directly or through the FASTDRIVE work
// file), leaves the index stream open for read/update and sets slot_count, probe_limit and
// record_count. Returns only on success; every failure shows its message and aborts the program.
void makeinx();

}  // namespace dictionary
