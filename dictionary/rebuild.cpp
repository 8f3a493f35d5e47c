#include "dictionary/rebuild.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/inx_format.h"
#include "dictionary/records.h"
#include "dictionary/setting_lookup.h"
#include "output/message.h"
#include "output/trace.h"
#include "platform/files.h"
#include "platform/process.h"

namespace dictionary {

namespace {

using Path = base::Text<264>;  // a base path of 255 bytes and an extension

// The file being built is written through a stream of its own with a large buffer: it is filled
// sequentially, and the slots are then written in position order.
constexpr std::size_t kBuildBuffer = 64 * 1024;
// Tables up to this many slots are planned in memory (a bitmap of at most 2 MB).
constexpr std::uint32_t kMaxPlannedSlots = 16u << 20;
// Slots planned before they are written out (12 bytes each).
constexpr std::size_t kPlacementBatch = std::size_t{1} << 18;
// Records whose first words the counting pass keeps (12 bytes each), so that the table can be
// planned without reading the text again; a larger dictionary reads it a second time.
constexpr std::uint32_t kKeptRecords = std::uint32_t{1} << 18;
// Bytes of the table written at a time when it is written in one sequence.
constexpr std::uint32_t kTableChunk = 64 * 1024;

// A physical line (or a piece of a long one) that starts a live record.
bool is_record_line(const base::TextBuf& line) {
  return !line.empty() && line[0] != '_' && base::charclass(line.c_str()) == base::kClassLetter;
}

// Reads the next physical line of the text into `line`; false at the end of the text (or on a
// read error, which ends the text as well).
bool read_line(platform::Stream& text, base::TextBuf& line) {
  line.clear();
  getrecline(line, line.capacity(), text, kLineMode);
  if (text.error()) return false;
  return !(line.empty() && text.eof());
}

// A record of the table: where its slot goes (0 until planned), its first word's hash and the
// offset of its line in the text.
struct Placement {
  std::uint32_t position, hash, offset;
};

// The record lines of the text, as the readers see them.
class RecordLines {
 public:
  explicit RecordLines(platform::Stream& text) : text_(text) { text_.seek(0, SEEK_SET); }
  // Moves to the next record line; false at the end of the text.
  bool next() {
    // Only the start of a line is looked at: most lines are passed over in the stream's buffer.
    while (getlinehead(line_, text_) || read_line(text_, line_)) {
      const std::int64_t start = offset_;
      offset_ = text_.tell();
      if (is_record_line(line_)) {
        record_offset_ = start;
        return true;
      }
    }
    return false;
  }
  const base::TextBuf& line() const { return line_; }
  // Offset in the text of the current record line.
  std::int64_t offset() const { return record_offset_; }
  // The first word of the current record line.
  void first_word(base::TextBuf& word) const {
    const char* cursor = line_.c_str();
    base::getword(word, cursor);
  }

 private:
  platform::Stream& text_;
  base::Text256 line_;
  std::int64_t offset_ = 0;  // offset of the line after the one read last
  std::int64_t record_offset_ = 0;
};

// Counting pass. With `kept`, also keeps the hash and offset of every record while there are no
// more than kKeptRecords; `kept` is emptied (and its memory given back) when there are more.
std::uint32_t count_records(platform::Stream& text, std::vector<Placement>* kept) {
  std::uint32_t count = 0;
  if (kept) {
    // Reserved memory is taken only as it is filled: a record needs two bytes of text at least.
    const std::int64_t size = text.size();
    kept->reserve(size < 0 ? 0 : std::min<std::int64_t>(kKeptRecords, size / 2 + 1));
  }
  RecordLines records(text);
  base::Text257 word;
  while (records.next()) {
    ++count;
    if (!kept) continue;
    if (count > kKeptRecords) {
      std::vector<Placement>().swap(*kept);
      kept = nullptr;
      continue;
    }
    records.first_word(word);
    kept->push_back({0, hashword(word.c_str()), static_cast<std::uint32_t>(records.offset())});
  }
  return count;
}

// The first word of the record line numbered `n` (from 0) in text order.
void record_word(platform::Stream& text, std::uint32_t n, base::TextBuf& word) {
  word.clear();
  RecordLines records(text);
  for (std::uint32_t i = 0; records.next(); ++i) {
    if (i == n) {
      records.first_word(word);
      return;
    }
  }
}

// The work file in the FASTDRIVE directory when the setting names one with room for the whole
// index; empty otherwise (also when the free space cannot be told).
void choose_work_file(Path& work, std::uint64_t index_bytes) {
  work.clear();
  const char* value = dictionary::get_setting("FASTDRIVE");
  if (!value || !*value) return;
  Path dir(value);
  if (!platform::is_directory(dir.c_str())) return;
  std::int64_t free = platform::free_space(dir.c_str());
  if (free < 0 || index_bytes >= static_cast<std::uint64_t>(free)) return;
  work = dir;
  if (work.view().back() != '/') work.push_back('/');
  work.append("LXMDIC.TMP");
}

// A new, empty file of a unique name in the temporary directory; false when none can be made.
bool temporary_index_file(Path& path) {
  std::string name = platform::temporary_directory() + "/LXMINX.XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  ::close(fd);
  path.assign(name);
  return path.view() == name;
}

// Messages that carry paths or words are formatted in a buffer wide enough for two whole paths,
// so that nothing is cut.
using WideText = base::Text<1024>;
WideText wide_text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
WideText wide_text(const char* fmt, ...) {
  WideText text;
  va_list ap;
  va_start(ap, fmt);
  text.vappendf(fmt, ap);
  va_end(ap);
  return text;
}
void put_wide_message(int cls, const WideText& text) { output::put_message(cls, text.c_str()); }

// The one way a build ends early: shows `message` in class 2 (none when the caller has already
// said why) and aborts the program, leaving the dictionaries as they are.
[[noreturn]] void fail_build(const char* message) {
  if (message) output::put_message(output::kErrorClass, message);
  platform::abort_program();
}

// A build whose writes the disk refused ends with the disk-full message.
void require_written(bool written) {
  if (written) return;
  put_index_disk_full();
  fail_build(nullptr);
}

// Writes the provisional header (with a record count of 0) and announces the table.
void write_header(platform::Stream& inx, const DictionaryState& d) {
  unsigned char header[kInxHeaderSize] = {};
  std::memcpy(header, kInxProvisional, 6);
  put_le32(header + kInxSlotCountOffset, d.slot_count);
  set_record_count(0);
  put_le32(header + kInxRecordCountOffset, d.record_count);
  inx.write(header, sizeof header);
  put_wide_message(output::kSystemClass, wide_text("索引ファイル [ %s.INX] を初期化します。\n", d.base_path.c_str()));
}

// Writes the provisional header and N empty slots; false when the disk refused them.
bool write_empty_index(platform::Stream& inx, const DictionaryState& d) {
  write_header(inx, d);
  static constexpr unsigned char zeros[4096] = {};
  std::uint64_t left = std::uint64_t{d.slot_count} * kInxSlotSize;
  while (left > 0 && !inx.error()) {
    std::size_t n = left < sizeof zeros ? static_cast<std::size_t>(left) : sizeof zeros;
    inx.write(zeros, n);
    left -= n;
  }
  inx.flush();
  return !inx.error();
}

// Where addinx would put each record of a table being built, worked out without reading the
// table back. Nothing is deleted in a new table, so a probe sequence ends at the first position
// that is neither in the header, nor one slot past the end, nor taken by an earlier record.
class SlotPlanner {
 public:
  explicit SlotPlanner(std::uint32_t slots) : taken_((std::size_t{slots} + 63) / 64), slots_(slots) {}

  // The byte position of the slot for a record whose first word has `hash`, or 0 when the
  // sequence visits every position it can reach without finding a free one.
  std::uint32_t place(std::uint32_t hash) {
    const std::uint32_t step = probe_step(hash);
    std::uint32_t position = probe_start(hash, slots_);
    for (std::uint32_t visits = 0; visits <= probe_visit_bound(slots_); ++visits) {
      position = probe_advance(position, step, slots_);
      if (!probe_storable(position, slots_)) continue;
      const std::uint32_t slot = (position - kInxHeaderSize) / kInxSlotSize;
      std::uint64_t& word = taken_[slot / 64];
      const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
      if (word & bit) continue;
      word |= bit;
      return position;
    }
    return 0;
  }

 private:
  std::vector<std::uint64_t> taken_;
  std::uint32_t slots_;
};

// Writes planned slots in position order, so that neighbouring slots share the stream buffer.
bool write_placements(platform::Stream& inx, std::vector<Placement>& batch) {
  std::sort(batch.begin(), batch.end(), [](const Placement& a, const Placement& b) { return a.position < b.position; });
  unsigned char slot[kInxSlotSize];
  for (const Placement& p : batch) {
    put_le32(slot, p.hash);
    put_le32(slot + 4, p.offset);
    if (inx.seek(p.position, SEEK_SET) != 0 || inx.write(slot, sizeof slot) != sizeof slot) return false;
  }
  batch.clear();
  return true;
}

// Appends `v` in `base` (10 or 16, small letters), right-aligned in at least `width` columns.
void append_number(base::TextBuf& out, std::uint32_t v, unsigned base, std::size_t width) {
  base::Text<16> reversed;  // a 32-bit value has at most 10 digits
  do {
    reversed.push_back("0123456789abcdef"[v % base]);
    v /= base;
  } while (v != 0);
  for (std::size_t i = reversed.size(); i < width; ++i) out.push_back(' ');
  for (std::size_t i = reversed.size(); i > 0; --i) out.push_back(reversed[i - 1]);
}

// Writes the whole table after the header in position order, each empty slot as zeros, a chunk
// at a time; `placed` (all slots, planned) is reordered on the way. False when the disk refused.
bool write_table(platform::Stream& inx, std::uint32_t slots, std::vector<Placement>& placed) {
  const std::uint64_t table = std::uint64_t{slots} * kInxSlotSize;
  const std::size_t chunks = static_cast<std::size_t>((table + kTableChunk - 1) / kTableChunk);
  auto chunk_of = [](const Placement& p) { return (p.position - kInxHeaderSize) / kTableChunk; };
  // Group the slots by chunk, in place: count them, then move each to the next free place of its
  // chunk's range, taking along whatever stood there.
  std::vector<std::uint32_t> first(chunks + 1, 0);
  for (const Placement& p : placed) ++first[chunk_of(p) + 1];
  for (std::size_t c = 0; c < chunks; ++c) first[c + 1] += first[c];
  std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
  for (std::size_t c = 0; c < chunks; ++c) {
    while (next[c] < first[c + 1]) {
      Placement p = placed[next[c]];
      for (std::size_t home = chunk_of(p); home != c; home = chunk_of(p)) std::swap(p, placed[next[home]++]);
      placed[next[c]++] = p;
    }
  }
  std::vector<unsigned char> bytes(kTableChunk);
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::uint64_t at = std::uint64_t{c} * kTableChunk;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kTableChunk, table - at));
    std::memset(bytes.data(), 0, n);
    for (std::uint32_t i = first[c]; i < first[c + 1]; ++i) {
      unsigned char* slot = bytes.data() + (placed[i].position - kInxHeaderSize - at);
      put_le32(slot, placed[i].hash);
      put_le32(slot + 4, placed[i].offset);
    }
    if (inx.write(bytes.data(), n) != n) return false;
  }
  return true;
}

// The progress line "\r Word %8ld:%8lx %s\033[K", put once per record; formatted by hand, as
// printf would cost more than the rest of a record's indexing.
void report_progress(const DictionaryState& d, std::uint32_t hash, const char* word) {
  base::Text<300> line;
  line.append("\r Word ");
  append_number(line, d.record_count, 10, 8);
  line.push_back(':');
  append_number(line, hash, 16, 8);
  line.push_back(' ');
  line.append(word);
  line.append("\033[K");
  output::put_message(output::kEditClass, line.c_str());
}

// Whether the progress line can be seen anywhere: a quiet run shows class 1 nowhere, and copies
// it to the result file only when its colour code asks for that.
bool progress_visible() { return base::options().quiet == 0 || output::copied_to_result(output::kEditClass); }

// Indexing from the records the counting pass kept, in text order, without reading the text
// again: each slot is placed as in the indexing pass, then the whole table is written after the
// header in one sequence. When a record finds no slot, the empty table is written as the indexing
// pass would have written it first, and the build aborts with the message about that record.
// Returns false when the disk refused the table (all of it is on disk otherwise).
bool index_kept_records(const DictionaryState& d, platform::Stream& inx, std::vector<Placement>& kept) {
  SlotPlanner planner(d.slot_count);
  for (std::uint32_t i = 0; i < kept.size(); ++i) {
    Placement& p = kept[i];
    auto frame = output::trace_enter("setinx", "");
    p.position = p.hash == kSlotEmpty ? 0 : planner.place(p.hash);
    if (p.position == 0) {
      std::vector<Placement> none;
      if (!write_table(inx, d.slot_count, none) || !inx.flush() || inx.error()) return false;
      base::Text257 word;
      record_word(text_stream(), i, word);
      put_index_full(word.c_str());
      fail_build(nullptr);
    }
    count_added_record();
  }
  return write_table(inx, d.slot_count, kept) && inx.flush() && !inx.error();
}

// Indexing pass: one slot per record line, in text order. With `planned`, slots are placed by a
// SlotPlanner and written in batches into `inx`; otherwise each goes through addinx into the
// dictionary's own index stream (then `inx`), probe by probe, so that the probes are traced.
// Returns false when the disk refused a slot.
bool index_records(const DictionaryState& d, platform::Stream& inx, bool planned, std::uint32_t expected,
                   bool progress_shown) {
  platform::Stream& text = text_stream();
  base::Text256 line;
  base::Text257 word;
  SlotPlanner planner(planned ? d.slot_count : 1);
  std::vector<Placement> batch;
  if (planned) batch.reserve(std::min<std::size_t>(expected, kPlacementBatch));

  text.seek(0, SEEK_SET);
  std::int64_t offset = 0;
  while (read_line(text, line)) {
    std::int64_t next = text.tell();
    if (is_record_line(line)) {
      const char* cursor = line.c_str();
      base::getword(word, cursor);
      std::uint32_t hash;
      if (planned) {
        hash = hashword(word.c_str());
        auto frame = output::trace_enter("setinx", word.c_str());
        std::uint32_t position = hash == kSlotEmpty ? 0 : planner.place(hash);
        if (position == 0) {
          put_index_full(word.c_str());
          fail_build(nullptr);
        }
        batch.push_back({position, hash, static_cast<std::uint32_t>(offset)});
        count_added_record();
        if (batch.size() == kPlacementBatch && !write_placements(inx, batch)) return false;
      } else {
        hash = addinx(word.c_str(), static_cast<std::uint32_t>(offset));
        if (hash == 0) fail_build(nullptr);  // addinx has said why
      }
      if (progress_shown) report_progress(d, hash, word.c_str());
      // addinx may have moved the text stream while comparing colliding first words. (Only then:
      // after a page break the position is that of the form feed, whose second line end is still
      // pending, so seeking there after every line would read the same page break for ever.)
      if (!planned) text.seek(next, SEEK_SET);
    }
    offset = next;
  }
  return !planned || write_placements(inx, batch);
}

// Copies the finished work file to the index path; false when the index could not take it all.
bool copy_work_file(platform::Stream& work, const char* index_path) {
  platform::Stream out(kBuildBuffer);
  if (!out.open(index_path, "w")) return false;
  work.seek(0, SEEK_SET);
  unsigned char buf[8192];
  bool ok = true;
  for (;;) {
    std::size_t n = work.read(buf, sizeof buf);
    if (n == 0) break;
    if (out.write(buf, n) != n) {
      ok = false;
      break;
    }
  }
  if (!out.close()) ok = false;
  return ok;
}

// What the counting pass found and how the table is built from it.
struct TablePlan {
  std::uint32_t count = 0;      // record lines in the text
  bool progress_shown = false;  // the progress line is seen somewhere
  bool keep = false;            // the counting pass kept first words (the table may be planned from them)
  bool planned = false;         // slots placed by a SlotPlanner rather than probe by probe through addinx
  std::vector<Placement> kept;  // what the counting pass kept
};

// Announces the rebuild of `index_path`, counts the records of the text, and sizes the index
// (slot_count, probe_limit), with a message for each. Closes the index stream.
TablePlan count_and_size(const DictionaryState& d, const Path& index_path) {
  put_wide_message(output::kSystemClass,
                   wide_text("== 辞書索引（%s）を作りなおします。しばらく待って下さい。==\n", index_path.c_str()));
  output::put_message(output::kSystemClass, "辞書の登録単語（慣用句）をかぞえています。\n");
  text_stream().flush();
  // Probe by probe through addinx when the probes are traced; planned otherwise, from the first
  // words kept by the counting pass when nothing shows them in the progress line.
  TablePlan plan;
  plan.progress_shown = progress_visible();
  const bool plannable = base::options().trace_level < 2;
  plan.keep = plannable && !plan.progress_shown;
  plan.count = count_records(text_stream(), plan.keep ? &plan.kept : nullptr);
  output::put_messagef(output::kSystemClass, "辞書データ数は、 %lu 個でした。\n",
                       static_cast<unsigned long>(plan.count));

  close_index_stream();
  set_slot_count(sizeinx(plan.count));
  output::put_messagef(output::kSystemClass, "索引ファイル容量を、 %lu 語分（ %lu バイト）とします。\n",
                       static_cast<unsigned long>(d.slot_count), static_cast<unsigned long>(d.probe_limit));
  // Probe by probe also when the table is too large to plan.
  plan.planned = plannable && d.slot_count <= kMaxPlannedSlots;
  return plan;
}

// Where the table is built and how it becomes the dictionary's index.
struct BuildTarget {
  Path index_path;             // the dictionary's index file
  Path work;                   // the file built instead of the index; empty when it is built in place
  bool private_index = false;  // the built file itself serves as the index for this run only
  const Path& build_path() const { return work.empty() ? index_path : work; }
};

// Chooses where the index `index_path` of `index_bytes` bytes is built: in the FASTDRIVE work file
// when the setting names a directory with room for it (looked up now, which traces the lookup at
// trace level 2), else in place. A dictionary in a directory that may not be written (a read-only
// medium, another user's files) stays usable: its index is built in the work file or, without
// one, in a new temporary file, and serves this run only. Puts the messages about the work file
// and the private index; aborts when no temporary file can be made.
BuildTarget choose_target(const Path& index_path, std::uint64_t index_bytes) {
  BuildTarget target;
  target.index_path = index_path;
  choose_work_file(target.work, index_bytes);
  if (!target.work.empty())
    put_wide_message(output::kSystemClass, wide_text("作業ファイル（%s）を使用します。\n", target.work.c_str()));
  target.private_index = !platform::directory_writable(index_path.c_str());
  if (target.private_index) {
    if (target.work.empty() && !temporary_index_file(target.work))
      fail_build(wide_text("作業ファイル（%s）を新規作成できませんでした。\n", index_path.c_str()).c_str());
    put_wide_message(output::kErrorClass,
                     wide_text("索引ファイル（%s）に書き込めないので、この実行の間だけ一時ファイルの索引を使います。\n",
                               index_path.c_str()));
  }
  return target;
}

// Creates the target's build file in `inx` (the planned stream when plan.planned, else the
// dictionary's index stream) and fills it: the provisional header and the whole table, from the
// kept first words when the counting pass kept all of them and the table is planned, else by an
// indexing pass over the text. Sets record_count; the header keeps a record count of 0 and no
// magic. Ends with the line end after the progress line. Aborts when the file cannot be created,
// when a record finds no slot, and when the disk refuses the header, the empty table or a planned
// table; returns false when it refused a slot of the indexing pass (the build is then sealed as
// usual before it fails).
bool build_table(const DictionaryState& d, const BuildTarget& target, TablePlan& plan, platform::Stream& inx) {
  const bool all_kept = plan.planned && plan.keep && plan.kept.size() == plan.count;
  if (!all_kept) std::vector<Placement>().swap(plan.kept);
  const char* path = target.build_path().c_str();
  if (!(plan.planned ? inx.open(path, "w+") : open_index_stream(path, "w+")))
    fail_build(wide_text("作業ファイル（%s）を新規作成できませんでした。\n", target.build_path().c_str()).c_str());
  bool built = true;
  if (all_kept) {
    write_header(inx, d);
    output::hide_cursor();
    // A table the disk refused ends the build at once, as an empty table refused does below.
    require_written(index_kept_records(d, inx, plan.kept));
    std::vector<Placement>().swap(plan.kept);
  } else {
    require_written(write_empty_index(inx, d));
    output::hide_cursor();
    built = index_records(d, inx, plan.planned, plan.count, plan.progress_shown);
  }
  output::put_message(output::kEditClass, "\n");
  return built;
}

// Writes the record count, then the magic last, after everything else is on disk, so that an
// interrupted build never leaves a valid-looking index. Aborts with the disk-full message when
// `built` is false or the disk refused any of it.
void seal_index(const DictionaryState& d, platform::Stream& inx, bool built) {
  inx.seek(kInxRecordCountOffset, SEEK_SET);
  putlong(d.record_count, inx);
  built = inx.flush() && built;  // apart from the fingerprint: one dirty range would span the table
  built = write_text_fingerprint(inx, d.slot_count) && built;
  built = inx.flush() && built;
  inx.seek(0, SEEK_SET);
  inx.write(kInxMagic, kInxMagicLength);
  inx.putc(' ');
  require_written(inx.flush() && !inx.error() && built);
}

// Copies the sealed work file `inx` to the index and removes it; when the index cannot take it
// all, says so, leaves the work file for the user to copy, and aborts. Closes `inx`.
void install_work_file(const BuildTarget& target, platform::Stream& inx) {
  output::put_message(output::kSystemClass, "作業ファイルから索引ファイルへ転写します。しばらく、待ってください。\n");
  if (!copy_work_file(inx, target.index_path.c_str())) {
    output::put_message(output::kErrorClass, "索引ファイルを収納するためのディスク容量が不足しています。\n");
    put_wide_message(output::kSystemClass,
                     wide_text("作業ファイル（%s）が残っていますから、\nディスクを整理してから、索引ファイル（%s）に"
                               "コピーしてください。\n",
                               target.work.c_str(), target.index_path.c_str()));
    inx.close();
    fail_build(nullptr);
  }
  inx.close();
  platform::remove_file(target.work.c_str());
}

// Opens `path` as the dictionary's index stream for read/update; aborts when it cannot be opened.
void open_built_index(const Path& path) {
  if (!open_index_stream(path.c_str(), "r+"))
    fail_build(wide_text("索引ファイル（%s）の作成に失敗しました。\n", path.c_str()).c_str());
}

// Commits the table built in `inx` (see build_table for `built`): seals it, makes it the
// dictionary's index stream, open for read/update, and announces the end of the build. A private
// index is the built file itself: it goes from the directory at once and lives on in the open
// stream until the dictionary is closed. A work file is copied to the index path and removed; a
// table built in place is closed (a close the disk refused aborts with the disk-full message) and
// opened again.
void commit_index(const DictionaryState& d, const BuildTarget& target, platform::Stream& inx, bool built) {
  seal_index(d, inx, built);
  if (target.private_index) {
    inx.close();
    open_built_index(target.work);
    platform::remove_file(target.work.c_str());
  } else {
    if (!target.work.empty())
      install_work_file(target, inx);
    else
      require_written(inx.close());
    open_built_index(target.index_path);
  }
  output::put_message(output::kSystemClass, "\n索引の作成が終了しました。\n");
}

}  // namespace

void makeinx() {
  const DictionaryState& d = current_dictionary();
  Path index_path(d.base_path.view());
  index_path.append(".inx");
  TablePlan plan = count_and_size(d, index_path);
  const BuildTarget target = choose_target(index_path, d.probe_limit);
  platform::Stream planned_stream(plan.planned ? kBuildBuffer : 16);
  platform::Stream& inx = plan.planned ? planned_stream : index_stream();
  commit_index(d, target, inx, build_table(d, target, plan, inx));
}

}  // namespace dictionary
