#include "dictionary/index.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "dictionary/inx_format.h"
#include "dictionary/records.h"
#include "output/message.h"
#include "output/trace.h"
#include "platform/process.h"

namespace dictionary {

namespace {

struct SizeStep {
  std::uint32_t below;  // record counts below this value...
  std::uint32_t slots;  // ...get this many slots
};

// The built-in index sizes: primes that keep the load at or below about one half.
constexpr SizeStep kSizeTable[] = {
    {.below = 2000, .slots = 3989},
    {.below = 4000, .slots = 9973},
    {.below = 10000, .slots = 39989},
    {.below = 20000, .slots = 79999},
    {.below = 40000, .slots = 159979},
    {.below = 100000, .slots = 399989},
    {.below = kMaxTableRecords + 1, .slots = 999983},
};

ProbeState g_probes[kDictionaryCount];

int clamp_number(int dic) { return dic >= 0 && dic < kDictionaryCount ? dic : 0; }

ProbeState& current_probe() { return g_probes[current_dictionary_number()]; }

// The probe state is not usable: no text file, or no index header read yet.
bool index_ready(const DictionaryState& d) { return d.is_open() && d.slot_count != 0; }

// Reads `n` bytes at `position` of the current dictionary's index; false when fewer could be
// read. A slot that lies in the stream's buffer (the whole index, when it is mapped) is copied
// from there directly.
bool read_index(std::uint32_t position, unsigned char* out, std::size_t n) {
  platform::Stream& inx = index_stream();
  if (inx.seek(position, SEEK_SET) != 0) return false;
  const std::string_view there = inx.buffered();
  if (there.size() >= n) {
    std::memcpy(out, there.data(), n);
    inx.skip(n);
    return true;
  }
  return inx.read(out, n) == n;
}

}  // namespace

const ProbeState& probe_state(int dic) { return g_probes[clamp_number(dic)]; }
const ProbeState& probe_state() { return current_probe(); }
std::uint32_t record_offset() { return current_probe().record_offset; }
void set_record_offset(std::uint32_t offset) { current_probe().record_offset = offset; }
void set_found_record(std::uint32_t offset, std::uint32_t slot) {
  ProbeState& p = current_probe();
  p.record_offset = offset;
  p.position = slot;
}
void reset_probe_state(int dic) { g_probes[clamp_number(dic)] = ProbeState{}; }

ProbeStateGuard::ProbeStateGuard(int dic, bool whole)
    : dic_(clamp_number(dic)), whole_(whole), saved_(g_probes[dic_]) {}
ProbeStateGuard::~ProbeStateGuard() {
  if (whole_)
    g_probes[dic_] = saved_;
  else
    g_probes[dic_].record_offset = saved_.record_offset;
}
ProbeStateGuard keep_probe_state(int dic) { return ProbeStateGuard(dic, true); }
ProbeStateGuard keep_record_offset(int dic) { return ProbeStateGuard(dic, false); }

std::uint32_t hashword(const char* word) {
  std::uint32_t h = 0, s = 0;
  const char* p = word;
  for (;;) {
    int cls = base::charclass(p);
    if (cls != base::kClassInner && cls != base::kClassLetter) break;
    std::size_t len = base::sjis_length(p);
    std::uint32_t code = base::sjis_code(p);
    if (len == 2) {
      if (char ascii = base::fullwidth_to_ascii(code)) code = static_cast<unsigned char>(ascii);
    }
    if (code > 0x100) {
      code = base::fullwidth_upper_to_lower(code);
    } else {
      code = base::ascii_lower(code);
    }
    h = (h >> 3) + (code << 28);
    s += code;
    p += len;
  }
  h += s;
  if (h == kSlotDeleted) h = kSlotDeleted - 1;
  // A hash of 0 would store the record as an empty slot, breaking every probe sequence through
  // it; only the empty word keeps 0.
  if (h == kSlotEmpty && p != word) h = 1;
  return h;
}

std::uint32_t sizeinx(std::uint32_t records) {
  const long long wanted = current_dictionary().inxsize;
  if (wanted > static_cast<long long>(records) && wanted <= static_cast<long long>(kMaxSlots))
    return static_cast<std::uint32_t>(wanted);
  for (const SizeStep& step : kSizeTable)
    if (records < step.below) return step.slots;
  output::put_message(output::kErrorClass, "  辞書の登録数が大きすぎます。\n");
  output::put_message(output::kErrorClass, "   必要な索引容量を INXSIZE で指定してください。\n");
  platform::abort_program();
}

int setinx(const char* word) {
  auto frame = output::trace_enter("setinx", word);
  const DictionaryState& d = current_dictionary();
  if (!index_ready(d)) return 0;
  ProbeState& p = current_probe();
  p.word_hash = hashword(word);
  p.step = probe_step(p.word_hash);
  p.position = probe_start(p.word_hash, d.slot_count);
  p.visits = 0;
  return 1;
}

namespace {

int probe_next(const char* word) {
  const DictionaryState& d = current_dictionary();
  if (!index_ready(d)) return 0;
  ProbeState& p = current_probe();
  platform::Stream& text = text_stream();
  base::Text256 first;
  for (;;) {
    // Every position has been visited once the sequence has run a full cycle after its first
    // wrap; the bound covers the positions before that wrap as well.
    if (p.visits > probe_visit_bound(d.slot_count)) return 0;
    ++p.visits;
    p.position = probe_advance(p.position, p.step, d.slot_count);
    if (probe_past_end(p.position, d.slot_count)) continue;
    unsigned char slot[kInxSlotSize];
    if (!read_index(p.position, slot, kInxSlotSize)) continue;
    std::uint32_t hash = get_le32(slot);
    if (hash == kSlotEmpty) return 0;
    if (hash == kSlotDeleted) return 1;
    if (hash != p.word_hash) continue;
    p.record_offset = get_le32(slot + 4);
    if (text.seek(p.record_offset, SEEK_SET) != 0) continue;
    int end = getfield(text, first, " \t+");
    if (end == '\t') end = ' ';
    if (base::wordcmp(first.c_str(), word)) return end;
  }
}

}  // namespace

int nextinx(const char* word) {
  if (base::options().trace_level >= 2) {
    char octal[16];
    std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(current_probe().position));
    auto frame = output::trace_enter("nextinx", octal);
    return probe_next(word);
  }
  return probe_next(word);
}

bool probe_exhausted() { return current_probe().visits > probe_visit_bound(current_dictionary().slot_count); }

void put_index_disk_full() {
  output::put_message(output::kErrorClass, "索引ファイルを作成するためのディスク容量が不足しています。\n");
}

void put_index_full(const char* word) {
  base::Text<512> text;
  text.assignf("  索引ファイルに空きがありません（%s）。INXSIZE を見直してください。\n", word);
  output::put_message(output::kErrorClass, text.c_str());
}

std::uint32_t addinx(const char* word, std::uint32_t offset) {
  const ProbeState& p = current_probe();
  if (!setinx(word) || p.word_hash == kSlotEmpty) return 0;
  int r;
  do {
    r = nextinx(word);
  } while (r != 0 && r != 1);
  // A write refused earlier (the slots are written through the stream's buffer, so the disk may
  // refuse one at a later seek) also makes the reads of that probe fail: the sequence then ends
  // as if the table were full, and the disk is the true cause.
  platform::Stream& inx = index_stream();
  if (inx.error()) {
    put_index_disk_full();
    return 0;
  }
  if (probe_exhausted()) {
    put_index_full(word);
    return 0;
  }
  unsigned char slot[kInxSlotSize];
  put_le32(slot, p.word_hash);
  put_le32(slot + 4, offset);
  if (inx.seek(p.position, SEEK_SET) != 0 || inx.write(slot, kInxSlotSize) != kInxSlotSize || inx.error()) {
    put_index_disk_full();
    return 0;
  }
  count_added_record();
  return p.word_hash;
}

}  // namespace dictionary
