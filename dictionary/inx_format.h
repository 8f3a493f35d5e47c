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

// Byte size of an index file with `slots` slots (also the probe limit).
constexpr std::uint64_t inx_file_size(std::uint32_t slots) {
  return kInxHeaderSize + std::uint64_t{kInxSlotSize} * slots;
}
static_assert(inx_file_size(3989) == 31928);

inline void put_le32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
inline std::uint32_t get_le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace dictionary
