// On-disk layout of the index file (".inx"): a 16-byte header and N slots of 8 bytes, all numbers
// little-endian. Shared by the index operations and the rebuild, so reader and writer agree.
#pragma once

#include <cstdint>

namespace dictionary {

constexpr char kInxMagic[] = "LXM51";         // offset 0, followed by a blank and two zero bytes
constexpr char kInxProvisional[] = "..... ";  // first six bytes while a build is under way
constexpr std::uint32_t kInxMagicLength = 5;
constexpr std::uint32_t kInxSlotCountOffset = 8;     // N, unsigned 32-bit
constexpr std::uint32_t kInxRecordCountOffset = 12;  // registered records, unsigned 32-bit
constexpr std::uint32_t kInxHeaderSize = 16;
constexpr std::uint32_t kInxSlotSize = 8;  // hash, then the record offset in the text

constexpr std::uint32_t kSlotEmpty = 0;              // a hash of 0 marks an empty slot
constexpr std::uint32_t kSlotDeleted = 0xFFFFFFFFu;  // deleted; the offset word is left as it was

// Record counts above this need an explicit INXSIZE.
constexpr std::uint32_t kMaxTableRecords = 500000;
// The largest slot count whose file size (and probe limit) fits the 32-bit probe positions.
constexpr std::uint32_t kMaxSlots = (0xFFFFFFFFu - kInxHeaderSize) / kInxSlotSize;

// Probes after which a sequence has visited every position it can reach: at most one cycle of
// `slots` positions after its first wrap, plus the fewer positions it passes before that wrap.
constexpr std::uint32_t probe_visit_bound(std::uint32_t slots) { return 2 * slots + 2; }

static_assert(sizeof(kInxMagic) - 1 == kInxMagicLength);
static_assert(sizeof(kInxProvisional) - 1 == 6);
static_assert(kInxHeaderSize == kInxRecordCountOffset + 4);

// Byte size of the header and table of an index with `slots` slots (also the probe limit).
constexpr std::uint64_t inx_file_size(std::uint32_t slots) {
  return kInxHeaderSize + std::uint64_t{kInxSlotSize} * slots;
}
static_assert(inx_file_size(3989) == 31928);

// After the table, the fingerprint of the text the index was made for (or last changed with):
// the text's size (64-bit), modification time in seconds (64-bit) and nanoseconds (32-bit), and
// a hash of its first bytes (32-bit). An index whose fingerprint is not that of its text (a text
// put back from a copy, another dictionary's index) is rebuilt.
constexpr std::uint32_t kInxFingerprintSize = 24;
constexpr std::uint32_t kInxFingerprintSizeOffset = 0;
constexpr std::uint32_t kInxFingerprintSecondsOffset = 8;
constexpr std::uint32_t kInxFingerprintNanosecondsOffset = 16;
constexpr std::uint32_t kInxFingerprintHeadOffset = 20;
// Byte size of a whole index file with `slots` slots: header, table and fingerprint.
constexpr std::uint64_t inx_stored_size(std::uint32_t slots) { return inx_file_size(slots) + kInxFingerprintSize; }

// The probe sequence of a word, shared by every reader and writer of the table; existing index
// files are laid out by exactly this sequence. All positions are byte offsets in the file, and
// `slots` is N (at most kMaxSlots, so that every position fits 32 bits).
//
// The first probe lands on byte (hash mod N) x 8, not 16 + (hash mod N) x 8: for hash mod N of 0
// or 1 it lies in the header, which is read as a slot like any other but never stored into. Each
// further probe is probe_step bytes on; a position greater than the limit 16 + 8 x N wraps back
// by 8 x N (so after a wrap the positions run from 24 to the limit), and the position equal to
// the limit lies one slot past the end of the file and holds no slot at all.

// Distance between two probes of a word with `hash`: 5 to 66 slots, never a multiple of a prime N.
constexpr std::uint32_t probe_step(std::uint32_t hash) { return ((hash & 0x3D) + 5) * kInxSlotSize; }

// The position before the first probe (modulo 2^32): the first probe_advance adds the step back.
constexpr std::uint32_t probe_start(std::uint32_t hash, std::uint32_t slots) {
  return (hash % slots) * kInxSlotSize - probe_step(hash);
}

// The position after `position` in a sequence of `step`. (An INXSIZE below the step may need more
// than one wrap to come back into the table.)
constexpr std::uint32_t probe_advance(std::uint32_t position, std::uint32_t step, std::uint32_t slots) {
  const std::uint32_t limit = static_cast<std::uint32_t>(inx_file_size(slots));
  position += step;
  while (position > limit) position -= slots * kInxSlotSize;
  return position;
}

// Whether a probe position is the one past the end of the file: it is passed over, never read.
constexpr bool probe_past_end(std::uint32_t position, std::uint32_t slots) { return position == inx_file_size(slots); }

// Whether a new slot may be stored at a probe position: inside the table proper.
constexpr bool probe_storable(std::uint32_t position, std::uint32_t slots) {
  return position >= kInxHeaderSize && !probe_past_end(position, slots);
}

inline void put_le32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
inline std::uint32_t get_le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline void put_le64(unsigned char* p, std::uint64_t v) {
  put_le32(p, static_cast<std::uint32_t>(v));
  put_le32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline std::uint64_t get_le64(const unsigned char* p) { return get_le32(p) | std::uint64_t{get_le32(p + 4)} << 32; }

}  // namespace dictionary
